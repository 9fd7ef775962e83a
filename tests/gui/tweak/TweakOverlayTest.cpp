/*
 * Drives the calibration overlay through the settings source in the UI state, where 0 means closed
 * and 1 to 7 name a page. Writing an id changes the overlay's source within the call, while fades
 * and slides need the harness to advance time. Closing differs: the old source stays until the
 * animation has ended, then the overlay clears it and reports itself hidden. The tests follow that
 * cycle, the header's arrows and close box, the layout at two scales, the scroll bars and the
 * passing on of the theme.
 */
#include "gui/support/EditorHarness.h"
#include "gui/support/Pointer.h"
#include "gui/toolkit/Icons.h"
#include "gui/tweak/TweakOverlay.h"
#include "processor/UIState.h"

#include <gtest/gtest.h>

using namespace vandrelith;
using namespace vandrelith::test;

namespace
{
/** An overlay at its place in the editor for the harness's UI scale, its hooks recording their calls
    (with the source each one saw). */
struct OverlayRig
{
    // The same scale goes to the harness and into the overlay's size, so layout and context agree.
    // At scale one this gives 390 x 262.
    explicit OverlayRig (float scale = 1.0f) : h (scale)
    {
        overlay = std::make_unique<TweakOverlay> (h.context);
        overlay->setSize (juce::roundToInt (TweakOverlay::designWidth * scale), juce::roundToInt (TweakOverlay::designHeight * scale));
        // Each hook reads the source when it is called, so the recorded number shows whether the
        // source changed before or after the hook ran.
        overlay->onShowStart = [this] { calls.add ("show " + juce::String (source())); };
        overlay->onHideStart = [this] { calls.add ("hide " + juce::String (source())); };
        overlay->onHidden = [this] { calls.add ("hidden " + juce::String (source())); };
    }

    // Members are destroyed in reverse order, which would take the call list away before the
    // overlay whose hooks write to it. Resetting the overlay here lets it go while everything it
    // refers to still exists.
    ~OverlayRig() { overlay.reset(); }

    // Goes through the shared property instead of calling the overlay, so the tests also cover the
    // overlay's listening to it.
    void write (int id) { h.getUiState().set (UIState::ACTIVE_SETTINGS_SOURCE, id); }
    int property() { return (int) h.getUiState().get (UIState::ACTIVE_SETTINGS_SOURCE); }

    // Empties the list as it returns it, so each check sees just the calls made since the last
    // one.
    juce::StringArray takeCalls()
    {
        auto taken = calls;
        calls.clear();
        return taken;
    }

    /** The overlay's source as the number written into "activeSettingsSource". */
    int source() const { return static_cast<int> (overlay->source); }

    EditorHarness h;
    Icons::ScopedCacheLifetime iconCaches;
    std::unique_ptr<TweakOverlay> overlay;
    juce::StringArray calls;
};
} // namespace

TEST (TweakOverlay, opensSwitchesInstantlyAndClosesAfterItsAnimation)
{
    OverlayRig rig;
    auto& overlay = *rig.overlay;
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (rig.source(), 0);

    rig.write (3);
    EXPECT_EQ (rig.source(), 3);
    EXPECT_EQ (overlay.header.title, "ROOT BOOST CALIBRATION");
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_TRUE (overlay.bellBoostPitch.isVisible());
    EXPECT_TRUE (overlay.fineTuneHolder.rootBoostFineTune.isVisible());
    EXPECT_EQ (rig.takeCalls(), juce::StringArray ({ "show 3" }));
    // The page and its title are in place at once, but the panel is still transparent because no
    // time has passed.
    EXPECT_FLOAT_EQ (overlay.getAlpha(), 0.0f);

    rig.h.advance (125.0);
    EXPECT_GT (overlay.getAlpha(), 0.5f); // eased out: more than half way at half time
    EXPECT_GT (overlay.getTransform().getTranslationX(), 0.0f);
    // 125 + 150 = 275 ms in all, past the end of the opening animation.
    rig.h.advance (150.0);
    EXPECT_FALSE (overlay.isAnimating());
    EXPECT_FLOAT_EQ (overlay.getAlpha(), 1.0f);
    EXPECT_TRUE (overlay.getTransform().isIdentity());

    // With the panel already open, another id swaps the pages on the spot: no animation, and
    // neither the show nor the hide hook runs.
    rig.write (6);
    EXPECT_EQ (rig.source(), 6);
    EXPECT_EQ (overlay.header.title, "COMPRESSION CALIBRATION");
    EXPECT_FALSE (overlay.isAnimating());
    EXPECT_FALSE (overlay.bellBoostPitch.isVisible());
    EXPECT_TRUE (overlay.fineTuneHolder.compressionFineTune.isVisible());
    EXPECT_FALSE (overlay.fineTuneHolder.rootBoostFineTune.isVisible());
    EXPECT_TRUE (rig.takeCalls().isEmpty());

    rig.write (0);
    EXPECT_EQ (rig.takeCalls(), juce::StringArray ({ "hide 6" }));
    EXPECT_TRUE (overlay.isClosing);
    rig.h.advance (200.0);
    EXPECT_EQ (rig.source(), 6); // the pages stay until the panel has gone
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_LT (overlay.getAlpha(), 0.5f);
    // 300 ms after the close began the animation has ended, and the source is cleared along with
    // the visibility.
    rig.h.advance (100.0);
    EXPECT_EQ (rig.source(), 0);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (overlay.isClosing);
    // Alpha and transform are back at their resting values even though the panel is hidden, so
    // nothing of the fade is left over for the next opening.
    EXPECT_FLOAT_EQ (overlay.getAlpha(), 1.0f);
    EXPECT_TRUE (overlay.getTransform().isIdentity());
    EXPECT_FALSE (overlay.fineTuneHolder.isVisible());
    EXPECT_FALSE (overlay.fineTuneHolder.compressionFineTune.isVisible());
    // The recorded 0 shows that the source was cleared before onHidden ran.
    EXPECT_EQ (rig.takeCalls(), juce::StringArray ({ "hidden 0" }));

    // Closing a closed panel does nothing.
    overlay.setSource (SourceId::None);
    // Waits longer than a whole close, so a hook that fired late would be caught too.
    rig.h.advance (300.0);
    EXPECT_TRUE (rig.takeCalls().isEmpty());
}

TEST (TweakOverlay, aPageIdDuringTheCloseOpensAgainAndThePanelAndThePropertyAgree)
{
    struct Case { const char* what; int reopenWith; };
    // Reopening with the page that is closing is a case of its own, because the overlay's source
    // still equals the new id and a plain comparison of the two would see no change.
    for (const auto& c : { Case { "another page", 5 }, Case { "the closing page again (a quick second gear click)", 2 } })
    {
        OverlayRig rig;
        auto& overlay = *rig.overlay;
        rig.write (2);
        rig.h.advance (300.0);
        rig.write (0);
        // Stops part way through the close, while the old source is still in place. The calls so
        // far are then dropped, so the checks start at the reopening.
        rig.h.advance (100.0);
        rig.takeCalls();

        rig.write (c.reopenWith);
        EXPECT_EQ (rig.source(), c.reopenWith) << c.what;
        EXPECT_FALSE (overlay.isClosing) << c.what;
        EXPECT_EQ (rig.takeCalls(), juce::StringArray ({ "show " + juce::String (c.reopenWith) })) << c.what;

        // Long enough for the abandoned close and the new opening to have run out, so a leftover
        // hide would show up in the checks below.
        rig.h.advance (400.0);
        EXPECT_TRUE (overlay.isVisible()) << c.what;
        EXPECT_FLOAT_EQ (overlay.getAlpha(), 1.0f) << c.what;
        EXPECT_EQ (rig.source(), rig.property()) << c.what;
        EXPECT_TRUE (rig.takeCalls().isEmpty()) << c.what; // no onHidden from the cancelled close
    }
}

TEST (TweakOverlay, theArrowsWalkThePagesInOrderAndWrapBothWays)
{
    // The walk follows this list and not the numeric ids. std::equal takes its length from here,
    // so the overlay's own list must hold at least these seven entries.
    const int order[] { 1, 3, 2, 5, 6, 7, 4 };
    EXPECT_TRUE (std::equal (std::begin (order), std::end (order), TweakOverlay::kTweakNavOrder.begin(),
                             [] (int a, SourceId b) { return a == static_cast<int> (b); }));

    OverlayRig rig;
    auto& header = rig.overlay->header;

    // Before a page is shown there are no arrows to click.
    EXPECT_TRUE (header.prevHitbox.getBounds().isEmpty());
    EXPECT_TRUE (header.nextHitbox.getBounds().isEmpty());

    rig.write (1);
    for (const auto next : { true, false })
    {
        std::vector<int> visited;
        // Eight steps over seven pages go once round and one further. Forwards from 1 that is 3,
        // 2, 5, 6, 7, 4, then the wrap to 1, then 3 again.
        for (int step = 0; step < 8; ++step)
        {
            auto& box = next ? header.nextHitbox : header.prevHitbox;
            box.mouseDown (mouseEventOn (box, { 2.0f, 2.0f }));
            visited.push_back (rig.source());
            // An arrow click must move the property along with the overlay, or the two would
            // disagree about the open page.
            EXPECT_EQ (rig.property(), rig.source());
            EXPECT_EQ (header.navIndex, TweakOverlay::navIndexOf (rig.overlay->source));
        }

        // Backwards from 3 the walk reaches 1 and wraps to 4 on its second step.
        const auto expected = next ? std::vector<int> { 3, 2, 5, 6, 7, 4, 1, 3 } : std::vector<int> { 1, 4, 7, 6, 5, 2, 3, 1 };
        EXPECT_EQ (visited, expected) << (next ? "next" : "previous");
        if (next)
            rig.write (3); // the previous walk starts from the root boost
    }

    EXPECT_TRUE (header.isPreviousEnabled());
    EXPECT_TRUE (header.isNextEnabled());

    // The close box works through the property as well: it becomes 0 at once, while the panel is
    // still running its closing animation.
    header.closeHitbox.mouseDown (mouseEventOn (header.closeHitbox, { 2.0f, 2.0f }));
    EXPECT_EQ (rig.property(), 0);
    EXPECT_TRUE (rig.overlay->isClosing);
}

TEST (TweakOverlay, titlesAndPagesFollowTheSource)
{
    // The flags say which areas a page uses. Pages 1 to 3 pair a pitch page with a fine-tune page,
    // 6 and 7 use the fine-tune holder by itself, and 4 and 5 each have a scrolled page of their
    // own.
    struct Case { int id; const char* title; bool pitch, holder, detect, tune; };
    const Case cases[] {
        { 1, "SUB LAYER CALIBRATION", true, true, false, false },
        { 2, "RESONANCE CALIBRATION", true, true, false, false },
        { 3, "ROOT BOOST CALIBRATION", true, true, false, false },
        { 4, "AUTO PITCH CALIBRATION", false, false, true, false },
        { 5, "SATURATION CALIBRATION", false, false, false, true },
        { 6, "COMPRESSION CALIBRATION", false, true, false, false },
        { 7, "OUTPUT CALIBRATION", false, true, false, false },
    };

    OverlayRig rig;
    auto& o = *rig.overlay;
    for (const auto& c : cases)
    {
        // After the first write these are switches between open pages, so the visibilities can be
        // checked without advancing time.
        rig.write (c.id);
        EXPECT_EQ (o.header.title, c.title);
        EXPECT_EQ (o.subLayerPitch.isVisible() || o.resonancePitch.isVisible() || o.bellBoostPitch.isVisible(), c.pitch) << c.id;
        EXPECT_EQ (o.fineTuneHolder.isVisible(), c.holder) << c.id;
        EXPECT_EQ (o.detectScroll.isVisible(), c.detect) << c.id;
        EXPECT_EQ (o.tuneScroll.isVisible(), c.tune) << c.id;
        if (c.holder)
        {
            EXPECT_EQ (static_cast<int> (o.fineTuneHolder.source), c.id);
            // Asks for the five sources that use the holder and expects exactly the current one to
            // be visible. Sources 4 and 5 are left out because they do not use it.
            for (const auto id : { 1, 2, 3, 6, 7 })
                EXPECT_EQ (o.fineTuneHolder.pageFor (static_cast<SourceId> (id))->isVisible(), id == c.id) << c.id << " page " << id;
        }
    }
    EXPECT_EQ (TweakOverlay::titleFor (SourceId::None), "");
}

TEST (TweakOverlay, placesItsPartsAtUiScaleOne)
{
    OverlayRig rig;
    auto& o = *rig.overlay;
    EXPECT_EQ (o.getBounds(), juce::Rectangle<int> (0, 0, 390, 262));

    rig.write (1);
    EXPECT_EQ (o.background.getBounds(), juce::Rectangle<int> (0, 0, 390, 262));
    EXPECT_EQ (o.header.getBounds(), juce::Rectangle<int> (0, 0, 390, 28));
    // The parts stack without a gap: the header ends at 28, the pitch page at 28 + 87 = 115, and
    // the fine-tune area at 115 + 147 = 262, the overlay's full height.
    EXPECT_EQ (o.subLayerPitch.getBounds(), juce::Rectangle<int> (0, 28, 390, 87));
    EXPECT_EQ (o.fineTuneHolder.getBounds(), juce::Rectangle<int> (0, 115, 390, 147));
    EXPECT_EQ (o.fineTuneHolder.subLayerFineTune.getBounds(), juce::Rectangle<int> (0, 0, 390, 147));

    EXPECT_EQ (o.header.closeHitbox.getBounds(), juce::Rectangle<int> (349, 0, 28, 28));
    // The two arrow boxes share one pixel column: the first covers 14 up to 29 and the second
    // starts at 28.
    EXPECT_EQ (o.header.prevHitbox.getBounds(), juce::Rectangle<int> (14, 0, 15, 28));
    EXPECT_EQ (o.header.nextHitbox.getBounds(), juce::Rectangle<int> (28, 0, 15, 28));

    rig.write (6);
    // Compression has no pitch page, so the holder gets everything below the header: 262 - 28 =
    // 234.
    EXPECT_EQ (o.fineTuneHolder.getBounds(), juce::Rectangle<int> (0, 28, 390, 234));
    EXPECT_EQ (o.fineTuneHolder.compressionFineTune.getBounds(), juce::Rectangle<int> (0, 0, 390, 234));

    // The auto pitch page is taller than the page area: it scrolls, with the bar at the right.
    rig.write (4);
    EXPECT_EQ (o.detectScroll.getBounds(), juce::Rectangle<int> (0, 28, 390, 234));
    EXPECT_EQ (o.detectPage.getHeight(), 303);
    EXPECT_TRUE (o.detectScroll.bar.isVisible());
    EXPECT_EQ (o.detectScroll.bar.getBounds(), juce::Rectangle<int> (377, 8, 7, 215));

    // The saturation page fills the page area exactly: no bar.
    rig.write (5);
    EXPECT_EQ (o.tunePage.getBounds(), juce::Rectangle<int> (0, 0, 390, 234));
    EXPECT_FALSE (o.tuneScroll.bar.isVisible());
}

TEST (TweakOverlay, theScrollBarPutsTheThumbCentreUnderThePointerAndPagesOpenAtTheTop)
{
    OverlayRig rig;
    auto& o = *rig.overlay;
    rig.write (4);
    auto& bar = o.detectScroll.bar;
    // The number of pixels the content can scroll: 303 - 234 = 69.
    const auto range = o.detectPage.getHeight() - o.detectScroll.getViewHeight(); // 303 - 234

    const auto thumb = bar.thumbBounds();
    EXPECT_FLOAT_EQ (thumb.getY(), 1.0f);
    // The thumb takes the visible share of the track: 234 / 303 of 213 is about 164.5.
    EXPECT_NEAR (thumb.getHeight(), 234.0f / 303.0f * 213.0f, 1.0e-3f);

    struct Case { float pointerY; int viewY; };
    // What the thumb can move: 213 - 164.5, about 48.5.
    const auto travel = bar.trackBounds().getHeight() - thumb.getHeight();
    // A pointer at the top clamps to 0 and one far below the bar clamps to 69. A quarter of the
    // travel gives 0.25 x 69 = 17.25, which becomes 17 whole pixels.
    for (const auto& c : { Case { 0.0f, 0 }, Case { 1.0f + thumb.getHeight() * 0.5f + travel * 0.25f, 17 },
                           Case { 500.0f, range } })
    {
        bar.mouseDown (mouseEventOn (bar, { 3.0f, c.pointerY }));
        EXPECT_EQ (o.detectScroll.getViewPositionY(), c.viewY) << c.pointerY;
        // The tolerance is needed because the view moves in whole pixels, so the thumb cannot land
        // exactly under every pointer position.
        EXPECT_NEAR (bar.thumbBounds().getCentreY(), juce::jlimit (1.0f + thumb.getHeight() * 0.5f,
                                                                   1.0f + travel + thumb.getHeight() * 0.5f, c.pointerY), 0.6f);
    }

    // Leaving and coming back starts at the top again, with the drop-down closed.
    o.detectPage.toggleDropdown();
    rig.write (1);
    rig.write (4);
    EXPECT_EQ (o.detectScroll.getViewPositionY(), 0);
    EXPECT_FALSE (o.detectPage.isDropdownOpen());

    // Content exactly as tall as the view: no bar, and a click on it changes nothing.
    rig.write (5);
    auto& tuneBar = o.tuneScroll.bar;
    // Gives the bar a real area by hand, so that the click lands inside it and the result depends
    // on there being nothing to scroll.
    tuneBar.setBounds (0, 0, 7, 200);
    tuneBar.mouseDown (mouseEventOn (tuneBar, { 3.0f, 150.0f }));
    EXPECT_EQ (o.tuneScroll.getViewPositionY(), 0);
    EXPECT_TRUE (tuneBar.thumbBounds().isEmpty());
}

TEST (TweakOverlay, staysInProportionAtUiScaleOneAndAHalf)
{
    OverlayRig rig (1.5f);
    auto& o = *rig.overlay;
    rig.write (2);
    EXPECT_EQ (o.header.getBounds(), juce::Rectangle<int> (0, 0, 585, 42));
    // 87 x 1.5 = 130.5 becomes 131. The next part starts at 42 + 131 = 173 and ends at 173 + 220 =
    // 393, so rounding leaves neither a gap nor an overlap.
    EXPECT_EQ (o.resonancePitch.getBounds(), juce::Rectangle<int> (0, 42, 585, 131));
    EXPECT_EQ (o.fineTuneHolder.getBounds(), juce::Rectangle<int> (0, 173, 585, 220));

    rig.write (4);
    // 303 x 1.5 = 454.5 becomes 455.
    EXPECT_EQ (o.detectPage.getHeight(), 455);
    EXPECT_EQ (o.detectScroll.bar.getBounds().getWidth(), 11); // round (7 x 585 / 389.94)
}

TEST (TweakOverlay, takesEveryClickAndCarriesTheThemeIntoItsScrolledPages)
{
    OverlayRig rig;
    auto& o = *rig.overlay;
    bool self = false, children = false;
    o.getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self);
    EXPECT_TRUE (children);
    // The background must let clicks through, while the overlay itself takes them and so keeps
    // them from whatever lies beneath.
    o.background.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);

    // The preferences go in before the theme is set, so the scroll colours compared below are
    // those the look-and-feel holds after the change.
    rig.h.lookAndFeel.applyPrefs ({ 1, 0xFFB3E0EC });
    o.setTheme (Theme::light);
    EXPECT_EQ (o.detectPage.getTheme(), Theme::light);
    EXPECT_EQ (o.tunePage.getTheme(), Theme::light);
    EXPECT_EQ (o.detectScroll.thumbColour, rig.h.lookAndFeel.getColours().scrollThumb);
    EXPECT_EQ (o.tuneScroll.trackColour, rig.h.lookAndFeel.getColours().scrollTrack);
}
