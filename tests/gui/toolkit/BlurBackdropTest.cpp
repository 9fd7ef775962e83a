/*
 * Checks the blurred, darkened layer between an editor and its popup, using a blue editor and a
 * red popup so that a colour in a picture tells where it came from. An opening takes a
 * quarter-size snapshot and blurs it, then timer steps raise the opacity by thirds; a new size
 * while open cross-fades to a second blur, and closing lowers the opacity until the backdrop
 * hides. Tests either call the timer callback themselves, one call per step, or create a
 * ManualUiClock before opening and let it fire the timer.
 */
#include "gui/toolkit/BlurBackdrop.h"
#include "gui/toolkit/RepaintCount.h"
#include "gui/toolkit/UiClock.h"
#include "gui/support/ImageProbe.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// The two colours share no channel: red in a snapshot can only be the popup, and blue only the
// editor.
const juce::Colour contentColour { 0xFF0000FF };
const juce::Colour popupColour { 0xFFFF0000 };

struct Filled : juce::Component
{
    explicit Filled (juce::Colour c) : colour (c) {}
    void paint (juce::Graphics& g) override { g.fillAll (colour); }
    juce::Colour colour;
};

// Counts visibility changes, since hiding the popup for the snapshot and showing it again would
// leave no other trace once open() returns.
struct Popup : Filled
{
    Popup() : Filled (popupColour) {}
    void visibilityChanged() override { ++visibilityChanges; }
    int visibilityChanges = 0;
};

/** Counts its paints: what lies beneath the backdrop. */
struct CountingFilled : Filled
{
    using Filled::Filled;
    void paint (juce::Graphics& g) override
    {
        ++paints;
        Filled::paint (g);
    }
    int paints = 0;
};

// Counts a pixel with even the slightest red, so a popup mixed faintly into the snapshot is found
// as well.
int redPixels (const juce::Image& image)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y).getRed() > 0 ? 1 : 0;

    return count;
}

// A blue editor, the backdrop over all of it, a red popup on top: what a popup opening looks like.
class BlurBackdropTest : public ::testing::Test
{
protected:
    // The order of adding is the painting order: the popup must come after the backdrop to lie on
    // top of it. Making the popup visible counts as a change, so the counter goes back to zero at
    // the end.
    BlurBackdropTest()
    {
        editor.setBounds (0, 0, 320, 200);
        editor.addAndMakeVisible (backdrop);
        editor.addAndMakeVisible (popup);
        backdrop.setBounds (editor.getLocalBounds());
        popup.setBounds (100, 50, 120, 100);
        popup.visibilityChanges = 0;
    }

    // Steps the fades without a clock. It calls the callback even when the timer has stopped, so
    // tests check isTimerRunning() separately.
    void tick (int times)
    {
        for (int i = 0; i < times; ++i)
            backdrop.timerCallback();
    }

    CountingFilled editor { contentColour };
    vandrelith::BlurBackdrop backdrop;
    Popup popup;
};

TEST_F (BlurBackdropTest, opensOnAQuarterSizeSnapshotThatLeavesThePopupOutWithoutHidingIt)
{
    backdrop.open (&popup, nullptr);

    EXPECT_TRUE (backdrop.isVisible());
    EXPECT_TRUE (backdrop.wantsOpen());
    EXPECT_TRUE (backdrop.isTimerRunning());
    // 320 x 200 divided by four.
    EXPECT_EQ (backdrop.getSnapshot().getBounds(), juce::Rectangle<int> (0, 0, 80, 50));
    EXPECT_TRUE (backdrop.getCurrentBlur().isValid());
    // A first opening has no older blur to fade from, so the cross-fade starts out finished.
    EXPECT_FALSE (backdrop.getPreviousBlur().isValid());
    EXPECT_EQ (backdrop.getCrossFade(), 1.0f);

    EXPECT_EQ (redPixels (backdrop.getSnapshot()), 0);
    EXPECT_EQ (popup.visibilityChanges, 0); // never hidden, so a text field in it keeps the focus
    EXPECT_TRUE (popup.isVisible());
    EXPECT_EQ (popup.getAlpha(), 1.0f);
}

TEST_F (BlurBackdropTest, fadesInOverThreeTicksAndPaintsTheBlurUnderItsTint)
{
    backdrop.open (&popup, nullptr);
    EXPECT_EQ (backdrop.getOpacity(), 0.0f);
    EXPECT_FALSE (backdrop.createComponentSnapshot (backdrop.getLocalBounds()).getPixelAt (10, 10).getAlpha() > 0);

    // The fourth tick shows that the opacity stays at 1 instead of running past it.
    const float expected[] = { 1.0f / 3.0f, 2.0f / 3.0f, 1.0f, 1.0f };

    for (auto opacity : expected)
    {
        tick (1);
        EXPECT_NEAR (backdrop.getOpacity(), opacity, 1.0e-6f);
    }

    // Blue under black at 0.3.
    const auto painted = backdrop.createComponentSnapshot (backdrop.getLocalBounds()).getPixelAt (160, 100);
    // The pixel lies inside the popup's bounds, so a popup caught in the blur would show as red
    // here. Blue is 0.7 * 255 = 178.5, give or take rounding.
    EXPECT_EQ (painted.getAlpha(), 255);
    EXPECT_NEAR (painted.getBlue(), 0.7 * 255, 2.0);
    EXPECT_EQ (painted.getRed(), 0);
}

TEST_F (BlurBackdropTest, keepsItsBlurWhileOpenAndItsTimerStopsOnceFadedIn)
{
    backdrop.open (&popup, nullptr);
    // Comparing two juce::Image objects asks whether they share the same pixel data, not whether
    // they look alike, so the checks below would notice a new capture of an unchanged editor.
    const auto snapshot = backdrop.getSnapshot();
    const auto blur = backdrop.getCurrentBlur();

    tick (2);
    EXPECT_TRUE (backdrop.isTimerRunning());
    tick (1);
    EXPECT_EQ (backdrop.getOpacity(), 1.0f);
    EXPECT_TRUE (backdrop.isSettled());
    EXPECT_FALSE (backdrop.isTimerRunning()) << "nothing moves while the popup just stays open";

    tick (12); // as many steps as took two snapshots before
    EXPECT_TRUE (backdrop.getSnapshot() == snapshot) << "no snapshot is taken again while open";
    EXPECT_TRUE (backdrop.getCurrentBlur() == blur);
    EXPECT_FALSE (backdrop.getPreviousBlur().isValid());
}

TEST_F (BlurBackdropTest, aNewSizeWhileOpenTakesANewBlurAndCrossFadesToIt)
{
    backdrop.open (&popup, nullptr);
    tick (3);
    const auto first = backdrop.getCurrentBlur();

    backdrop.setBounds (editor.getLocalBounds()); // the same size: nothing to take again
    EXPECT_TRUE (backdrop.getCurrentBlur() == first);

    // A quarter of 200 x 120 is 50 x 30. The old blur moves to the previous slot and the new one
    // starts at a cross-fade of 0.
    backdrop.setBounds (0, 0, 200, 120);
    EXPECT_EQ (backdrop.getSnapshot().getBounds(), juce::Rectangle<int> (0, 0, 50, 30));
    EXPECT_TRUE (backdrop.getPreviousBlur() == first);
    EXPECT_FALSE (backdrop.getCurrentBlur() == first);
    EXPECT_EQ (backdrop.getCrossFade(), 0.0f);
    EXPECT_TRUE (backdrop.isTimerRunning());
    EXPECT_FALSE (backdrop.isOpaque()) << "the two blurs show through each other while they cross-fade";

    // The new snapshot sees the editor, not the backdrop's own darkening over it, nor the popup.
    EXPECT_EQ (backdrop.getSnapshot().getPixelAt (20, 15), contentColour);
    EXPECT_EQ (redPixels (backdrop.getSnapshot()), 0);
    EXPECT_EQ (popup.visibilityChanges, 0);

    // The cross-fade takes six ticks, twice as many as the fade in.
    tick (5);
    EXPECT_NEAR (backdrop.getCrossFade(), 5.0f / 6.0f, 1.0e-5f);
    tick (1);
    EXPECT_EQ (backdrop.getCrossFade(), 1.0f);
    EXPECT_FALSE (backdrop.isTimerRunning());

    // A backdrop that is closed or fading out takes none.
    const auto shown = backdrop.getCurrentBlur();
    backdrop.close();
    // close() has only begun the fade out, so the backdrop is still visible here; wanting to be
    // open, not being visible, is what allows a new capture.
    backdrop.setBounds (0, 0, 160, 100);
    EXPECT_TRUE (backdrop.getCurrentBlur() == shown);
}

TEST_F (BlurBackdropTest, onceShownInFullItHidesWhatLiesBeneathFromPaintingAndDrawsTheSame)
{
    // Paints the editor with its children into a clear image and returns how often the editor's
    // own paint() ran, with the picture. JUCE leaves out a component's paint when opaque children
    // cover all of it.
    const auto paintsOfTheEditor = [this]
    {
        editor.paints = 0;
        juce::Image frame (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (frame);
        editor.paintEntireComponent (g, true);
        return std::make_pair (editor.paints, frame);
    };

    backdrop.open (&popup, nullptr);
    // Opacity is 2/3 here, one tick short of settled.
    tick (2);
    const auto [paintsWhileFading, fading] = paintsOfTheEditor();
    EXPECT_EQ (paintsWhileFading, 1) << "the editor shows through while the backdrop fades in";
    EXPECT_FALSE (backdrop.isOpaque());

    // What the backdrop draws once settled, painted the direct way for comparison.
    juce::Image expected (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    {
        juce::Graphics g (expected);
        g.fillAll (contentColour);
        // The quarter-size blur is stretched back to the editor's full size, then darkened and
        // covered by the popup, in the order in which the components paint.
        g.drawImage (backdrop.getCurrentBlur(), editor.getLocalBounds().toFloat(),
                     juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit));
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.fillAll();
        g.setColour (popupColour);
        g.fillRect (popup.getBounds());
    }

    tick (1);
    EXPECT_TRUE (backdrop.isOpaque());
    const auto [paintsWhenSettled, settled] = paintsOfTheEditor();
    EXPECT_EQ (paintsWhenSettled, 0) << "nothing beneath an opaque backdrop is painted";
    // The kept picture is what it drew before; only the last column and row, which the stretched blur
    // leaves a trace open, no longer let a hundredth of what lies beneath through.
    const auto inner = settled.getBounds().withTrimmedRight (1).withTrimmedBottom (1);
    EXPECT_EQ (vandrelith::test::channelDistance (settled.getClippedImage (inner), expected.getClippedImage (inner)), 0);
    EXPECT_LE (vandrelith::test::channelDistance (settled, expected), 2);

    backdrop.close();
    EXPECT_FALSE (backdrop.isOpaque()) << "the editor shows through again from the first step of the fade";
    // No tick has run since close(), so the opacity is still full: closing itself must end the
    // opaque state, or the first fading frame would have nothing painted beneath it.
    EXPECT_EQ (paintsOfTheEditor().first, 1);
}

TEST_F (BlurBackdropTest, overContentThatIsNotOpaqueItNeverClaimsToBe)
{
    // Half transparent content gives a blur that is half transparent too, so even at full opacity
    // the backdrop doesn't cover every pixel.
    editor.colour = contentColour.withAlpha (0.5f);
    backdrop.open (&popup, nullptr);
    tick (3);

    EXPECT_TRUE (backdrop.isSettled());
    EXPECT_FALSE (backdrop.isOpaque()) << "what lies beneath shows through the blur";
}

TEST_F (BlurBackdropTest, closingFadesOutFromTheCurrentOpacityThenHidesAndStops)
{
    struct Case { int ticksOpen; int ticksToHide; };
    // Fading out takes as many ticks as the fade in had got through, at most three and at least
    // one. After two ticks open the opacity is 2/3, so one tick leaves 1/3 and the second hides
    // it; closed at once, at 0, it still needs a tick to hide.
    const Case cases[] = { { 0, 1 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 10, 3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ticksOpen);
        // The same backdrop is opened again for each case, so a case also relies on the one before
        // having ended hidden.
        backdrop.open (&popup, nullptr);
        tick (c.ticksOpen);
        backdrop.close();
        EXPECT_TRUE (backdrop.isTimerRunning());

        tick (c.ticksToHide - 1);
        EXPECT_TRUE (backdrop.isVisible());

        tick (1);
        EXPECT_EQ (backdrop.getOpacity(), 0.0f);
        EXPECT_FALSE (backdrop.isVisible());
        EXPECT_FALSE (backdrop.isTimerRunning());
    }
}

TEST_F (BlurBackdropTest, theEditorsClockDrivesTheFadesAndClosingNowSkipsTheFadeOut)
{
    vandrelith::ManualUiClock clock;
    const auto tickMs = 1000.0 / vandrelith::BlurBackdrop::timerHz;

    for (const bool fadeFirst : { false, true })
    {
        SCOPED_TRACE (fadeFirst ? "closed now while fading out" : "closed now while open");
        backdrop.open (&popup, nullptr);
        // The extra millisecond keeps rounding of the timer's interval from leaving the third tick
        // out.
        clock.advance (3 * tickMs + 1.0);
        EXPECT_EQ (backdrop.getOpacity(), 1.0f);

        if (fadeFirst)
        {
            backdrop.close();
            clock.advance (tickMs);
            // Makes sure that the fade out is still under way, since closing a hidden backdrop
            // would prove nothing.
            ASSERT_GT (backdrop.getOpacity(), 0.0f);
        }

        backdrop.closeNow();
        EXPECT_FALSE (backdrop.isVisible());
        EXPECT_FALSE (backdrop.wantsOpen());
        EXPECT_FALSE (backdrop.isTimerRunning());
        EXPECT_EQ (backdrop.getOpacity(), 0.0f);
        // Both blurs are let go, so a later opening can't show them again.
        EXPECT_FALSE (backdrop.getCurrentBlur().isValid());
        EXPECT_FALSE (backdrop.getPreviousBlur().isValid());

        clock.advance (10 * tickMs); // nothing left to fade, nothing to show
        EXPECT_FALSE (backdrop.isVisible());
    }
}

TEST_F (BlurBackdropTest, aSecondOpenStartsFromAFreshCaptureWithoutCrossFade)
{
    backdrop.open (&popup, nullptr);
    backdrop.setBounds (0, 0, 200, 120); // a new size cross-fades from the first blur
    ASSERT_TRUE (backdrop.getPreviousBlur().isValid());

    // Opened again without closing, in the middle of a cross-fade: the new capture replaces both
    // blurs rather than fading from either.
    backdrop.open (&popup, nullptr);
    EXPECT_FALSE (backdrop.getPreviousBlur().isValid());
    EXPECT_TRUE (backdrop.getCurrentBlur().isValid());
    EXPECT_EQ (backdrop.getCrossFade(), 1.0f);
}

TEST_F (BlurBackdropTest, aNewOpeningDrawsItsOwnBlurIntoThePictureItKeeps)
{
    // Three ticks bring a fresh opening to full opacity, where the backdrop draws from its kept
    // picture.
    const auto settledPixel = [this]
    {
        tick (3);
        return backdrop.createComponentSnapshot (backdrop.getLocalBounds()).getPixelAt (10, 10);
    };

    backdrop.open (&popup, nullptr);
    EXPECT_GT (settledPixel().getBlue(), 150);
    backdrop.close();
    tick (3);

    // The colour changes without a repaint request, so the green can only come from the capture
    // that open() takes.
    editor.colour = juce::Colour (0xFF00FF00);
    backdrop.open (&popup, nullptr);
    const auto second = settledPixel();
    EXPECT_GT (second.getGreen(), 150);
    EXPECT_LT (second.getBlue(), 10) << "the last opening's picture shows";
}

TEST_F (BlurBackdropTest, switchedOnAgainWithinMomentsItShowsTheBlurItTookInsteadOfTakingAnother)
{
    // Host automation may switch a popup on and off many times a second: each opening would take a
    // snapshot of the whole editor and blur it again.
    vandrelith::ManualUiClock clock;
    const auto tickMs = 1000.0 / vandrelith::BlurBackdrop::timerHz;
    backdrop.openAfterAFrame (&popup, nullptr);
    // openAfterAFrame() puts the capture off until the timer's first tick, so one period has to
    // pass before there is a blur to look at.
    clock.advance (tickMs + 1.0);
    ASSERT_FALSE (backdrop.isCapturePending());
    const auto blur = backdrop.getCurrentBlur();
    ASSERT_TRUE (blur.isValid());
    backdrop.close();
    // One period into the fade out, well within the time in which a blur may be reused.
    clock.advance (tickMs);

    backdrop.openAfterAFrame (&popup, nullptr);
    EXPECT_FALSE (backdrop.isCapturePending());
    EXPECT_TRUE (backdrop.getCurrentBlur() == blur);
    EXPECT_EQ (popup.getAlpha(), 1.0f) << "the popup shows over the blur at once";
    clock.advance (3 * tickMs + 1.0);
    EXPECT_TRUE (backdrop.isSettled());

    // Later, what lies beneath may have changed: a new blur, once the popup stays for a frame.
    backdrop.close();
    // Reaching the limit is enough: a blur of exactly this age or more is taken again.
    clock.advance (vandrelith::BlurBackdrop::blurReuseMs);
    backdrop.openAfterAFrame (&popup, nullptr);
    EXPECT_TRUE (backdrop.isCapturePending());
}

TEST_F (BlurBackdropTest, switchedOnAgainItShowsItsLastBlurOnlyWhileNothingBeneathChanged)
{
    // Whatever changed beneath since the blur was taken, while the popup was open or after it closed,
    // shows when it opens again within moments: the blur then equals one taken afresh.
    vandrelith::ManualUiClock clock;
    const auto tickMs = 1000.0 / vandrelith::BlurBackdrop::timerHz;
    editor.setVisible (true); // what is hidden asks for no repaint
    Filled page { juce::Colour (0xFF00FF00) }; // a calibration page, say, beneath the backdrop
    page.setBounds (0, 0, 160, 200);
    // Added hidden, then sent behind the backdrop and the popup, so that showing it changes only
    // what the blur is made of.
    editor.addChildComponent (page);
    page.toBack();

    // Each case makes one change, either while the popup is open or once the backdrop has faded
    // out, and says whether the next opening may reuse the blur.
    struct Case { const char* what; bool whileOpen; std::function<void()> change; bool reused; };
    const Case cases[] = {
        { "nothing", false, [] {}, true },
        { "the editor drawn anew while the popup was open", true, [this] { editor.colour = juce::Colours::yellow; editor.repaint(); }, false },
        { "a page shown after it closed", false, [&page] { page.setVisible (true); }, false },
        { "a live view left its repaint out under it", true, [&page] { vandrelith::RepaintCount::noteChange (page); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Drops the last case's blur before the page and colour are put back, so that neither the
        // old blur nor this clean-up counts towards the case.
        backdrop.closeNow();
        page.setVisible (false);
        editor.colour = contentColour;

        backdrop.openAfterAFrame (&popup, nullptr);
        // One tick for the delayed capture and three for the fade in.
        clock.advance (4 * tickMs + 1.0); // blurred and faded in
        const auto blur = backdrop.getCurrentBlur();
        ASSERT_TRUE (blur.isValid());
        if (c.whileOpen)
            c.change();
        backdrop.close();
        // Long enough for the three ticks of the fade out, so a change made after it meets a
        // hidden backdrop.
        clock.advance (4 * tickMs);
        if (! c.whileOpen)
            c.change();

        backdrop.openAfterAFrame (&popup, nullptr);
        EXPECT_EQ (backdrop.getCurrentBlur() == blur, c.reused);
        EXPECT_EQ (backdrop.isCapturePending(), ! c.reused) << "a new blur once the popup stays for a frame";
        // Lets a pending capture happen; a reused blur simply stays.
        clock.advance (tickMs + 1.0);

        const auto shown = backdrop.getCurrentBlur();
        backdrop.closeNow();
        // open() captures at once, which gives a fresh blur to measure the shown one against,
        // whether that was reused or new.
        backdrop.open (&popup, nullptr);
        EXPECT_LE (vandrelith::test::channelDistance (shown, backdrop.getCurrentBlur()), 1);
    }
}

TEST_F (BlurBackdropTest, blursTheGivenContentInsteadOfTheParent)
{
    Filled content (juce::Colour (0xFF00FF00));
    content.setBounds (0, 0, 320, 200);
    // The content is not a child of the editor, and the backdrop's parent is blue, so green at the
    // snapshot's centre proves which of the two was captured.
    backdrop.open (nullptr, &content);

    EXPECT_EQ (backdrop.getSnapshot().getPixelAt (40, 25), juce::Colour (0xFF00FF00));
}

// Uses no fixture, because there the backdrop always has a parent with a size.
TEST (BlurBackdrop, doesNotOpenWithoutSomethingToCapture)
{
    Filled editor { contentColour };
    editor.setBounds (0, 0, 100, 100);
    // Never given bounds, so its size stays zero.
    Filled emptyContent { contentColour };

    struct Case { const char* what; bool inEditor; juce::Rectangle<int> bounds; juce::Component* content; };
    const Case cases[] = {
        { "no parent and no content", false, { 0, 0, 50, 50 }, nullptr },
        { "zero size", true, { 10, 10, 0, 0 }, nullptr },
        { "content of zero size", false, { 0, 0, 50, 50 }, &emptyContent },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        vandrelith::BlurBackdrop backdrop;

        if (c.inEditor)
            editor.addChildComponent (backdrop);

        backdrop.setBounds (c.bounds);
        backdrop.open (nullptr, c.content);

        // A refused opening must leave nothing half done: no visible layer, no running timer and
        // no blur.
        EXPECT_FALSE (backdrop.isVisible());
        EXPECT_FALSE (backdrop.wantsOpen());
        EXPECT_FALSE (backdrop.isTimerRunning());
        EXPECT_FALSE (backdrop.getCurrentBlur().isValid());
    }
}

TEST_F (BlurBackdropTest, aPressOnTheBackdropReachesItsOwner)
{
    int presses = 0;
    backdrop.onMouseDown = [&presses] { ++presses; };
    backdrop.open (&popup, nullptr);

    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    // Built by hand, since no window delivers events here.
    const juce::MouseEvent press (mouse, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier,
                                  juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                  juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                  juce::MouseInputSource::defaultTiltY, &backdrop, &backdrop, now, { 5.0f, 5.0f },
                                  now, 1, false);
    backdrop.mouseDown (press);
    backdrop.mouseDown (press);

    EXPECT_EQ (presses, 2);
    // The handler was called directly, so this checks separately that a press at that place,
    // outside the popup, would find the backdrop.
    EXPECT_EQ (backdrop.getComponentAt (5, 5), &backdrop);
}
} // namespace
