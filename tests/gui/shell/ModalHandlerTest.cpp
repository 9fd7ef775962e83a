/*
 * Drives the layer that shows popups and questions over a painted source, and reads back what it
 * did to the bypass parameter, the UI flags and its own children. The fixture owns the harness,
 * the source and the layer. A test shows a popup, sends it presses or keys, then checks the active
 * modal, the z-order and the pictures taken of the source. Questions are counted through
 * callbacks, so that an answer given twice or to the wrong question shows up. Frames pass when a
 * test advances the harness, so fades and new pictures need that step before they are checked.
 */
#include "gui/shell/ModalHandler.h"
#include "gui/toolkit/WebLinks.h"
#include "gui/support/EditorHarness.h"
#include "gui/support/ImageProbe.h"
#include "gui/support/Pointer.h"
#include "gui/toolkit/LinkOpener.h"
#include "gui/toolkit/LookAndFeel.h"
#include "processor/PluginProcessor.h"
#include "processor/UIState.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vandrelith;
using vandrelith::test::EditorHarness;
using vandrelith::test::mouseEventOn;

namespace
{
using Rect = juce::Rectangle<int>;

/** The main view's stand-in: a painted source with the layer as its hidden child. */
class ModalLayerTest : public ::testing::Test
{
protected:
    // The layer starts hidden and without bounds, so a test sees whether show() gives it both. The
    // 1000 by 681 source is the size that the expected bounds below are worked out from.
    ModalLayerTest()
    {
        source.setBounds (0, 0, 1000, 681);
        source.addChildComponent (layer);
    }

    // The modifiers are global to the process. A test may end with the left button still held in
    // them, and the next one would then start with a pressed button.
    ~ModalLayerTest() override { juce::ModifierKeys::currentModifiers = {}; }

    float bypass() { return h.getProcessor().parameters.getRawParameterValue ("out_bypass")->load(); }

    // A switch parameter in its normalised range: 1 is on and 0 is off. The write goes the way a
    // host's automation would, so listeners hear of it.
    void setBypass (bool on)
    {
        auto* parameter = h.getProcessor().parameters.getParameter ("out_bypass");
        parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }

    bool flag (const UIProperty& property) { return static_cast<bool> (h.getUiState().get (property)); }

    // Sends the press alone, with no release, straight to the given component. The answer must
    // therefore come from mouseDown, and no hit test picks the target.
    void click (juce::Component& target, juce::Point<float> where) { target.mouseDown (mouseEventOn (target, where)); }

    struct Source : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            // The edges of the orange square at 100 to 400 lie partly under the settings popup,
            // which gives a blur something to change.
            g.fillAll (juce::Colours::darkblue);
            g.setColour (juce::Colours::orange);
            g.fillRect (100, 100, 300, 300);
        }
    };

    // Order matters: the layer takes the harness's context when it is built and sits in the
    // source, so both are declared before it and outlive it.
    EditorHarness h;
    Source source;
    ModalHandler layer { h.context, false };
};

struct Answers
{
    // The callbacks hold this object's address. Assigning {} to the object resets the counters and
    // leaves callbacks handed out earlier pointing at the right place.
    std::function<void()> confirm() { return [this] { ++confirmed; }; }
    std::function<void()> cancel() { return [this] { ++cancelled; }; }
    int confirmed = 0, cancelled = 0;
};

TEST_F (ModalLayerTest, theBypassPopupSwitchesTheBypassOnAndAClickAnywhereButTheLinkSwitchesItOff)
{
    juce::StringArray links;
    // While the recorder lives, an opened link lands in the list instead of leaving the test.
    const LinkOpener::ScopedReplacement recorder ([&links] (const juce::URL& url) { links.add (url.toString (false)); });

    h.getUiState().set (UIState::BYPASS_MODAL_OPEN, true);
    layer.show (ModalId::bypass, source, true);

    EXPECT_EQ (bypass(), 1.0f);
    EXPECT_TRUE (layer.isVisible());
    // Nobody set the layer's bounds before, so they come from the source given to show().
    EXPECT_EQ (layer.getBounds(), Rect (0, 0, 1000, 681));
    EXPECT_TRUE (layer.bypassPopup.isVisible());
    EXPECT_EQ (layer.bypassPopup.getBounds(), Rect (0, 0, 1000, 681));
    EXPECT_TRUE (layer.backdrop.isVisible());
    EXPECT_TRUE (layer.backdrop.wantsOpen());
    // A higher child index is nearer the front: the popup has to lie over its backdrop to be seen
    // and to get the clicks.
    EXPECT_GT (layer.getIndexOfChildComponent (&layer.bypassPopup), layer.getIndexOfChildComponent (&layer.backdrop));

    // This point is on the link. The next click, 40 units higher at the same x, misses it and
    // closes the popup.
    click (layer.bypassPopup, { 500, 640 });
    EXPECT_EQ (links, juce::StringArray ({ WebLinks::downloads }));
    EXPECT_EQ (bypass(), 1.0f) << "the version link leaves the plug-in bypassed";
    EXPECT_EQ (layer.activeModal, ModalId::bypass);

    click (layer.bypassPopup, { 500, 600 });
    EXPECT_EQ (bypass(), 0.0f);
    EXPECT_EQ (layer.activeModal, ModalId::none);
    EXPECT_FALSE (layer.isVisible());
    EXPECT_FALSE (layer.bypassPopup.isVisible());
    EXPECT_FALSE (layer.backdrop.wantsOpen()) << "the backdrop fades out";
    EXPECT_FALSE (flag (UIState::BYPASS_MODAL_OPEN));
}

TEST_F (ModalLayerTest, theBypassPopupShownAgainWithinMomentsBlursTheEditorAsItIsNow)
{
    // The layer's own showing, hiding and fading change nothing beneath; a view of the editor that
    // changed between two showings does, and the next blur shows it.
    struct Page : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (colour); }
        juce::Colour colour { juce::Colours::green };
    } page;
    page.setBounds (600, 40, 390, 260);
    source.addChildComponent (page);
    // The layer is a child of the same source. The page has to lie behind it to be part of what
    // the backdrop blurs.
    page.toBack();
    // A new JUCE component is invisible, and a repaint from a child does not travel up through an
    // invisible parent.
    source.setVisible (true);

    struct Case { const char* what; std::function<void()> change; bool reused; };
    // The order counts: the second case leaves the page visible, and the third can only change the
    // picture because of that.
    const Case cases[] = {
        { "nothing beneath changed", [] {}, true },
        { "a page opened beneath", [&page] { page.setVisible (true); }, false },
        { "a view beneath drawn anew", [&page] { page.colour = juce::Colours::white; page.repaint(); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        layer.show (ModalId::bypass, source, true);
        h.advance (200.0); // blurred once it stayed a frame, and faded in
        // Comparing JUCE images with == asks whether they share the same pixels in memory, not
        // whether they look alike. Keeping this copy also keeps the old pixels alive, so a new
        // blur cannot turn up at the same address.
        const auto blur = layer.backdrop.getCurrentBlur();
        ASSERT_TRUE (blur.isValid());
        layer.dismiss (true);
        h.advance (200.0);

        c.change();
        layer.show (ModalId::bypass, source, true);
        EXPECT_EQ (layer.backdrop.getCurrentBlur() == blur, c.reused);
        h.advance (200.0);

        const auto shown = layer.backdrop.getCurrentBlur();
        // Closing at once and opening again gives a second blur to measure the shown one against.
        // A difference of one level in a channel is accepted.
        layer.backdrop.closeNow();
        layer.backdrop.open (&layer.bypassPopup, &source);
        EXPECT_LE (vandrelith::test::channelDistance (shown, layer.backdrop.getCurrentBlur()), 1) << "the blur shows the editor as it is";
        layer.dismiss (true);
        h.advance (3000.0); // what follows starts without a blur to show again
    }
}

TEST_F (ModalLayerTest, theBypassPopupClosesFromItsBackdropAndWhenAutomationAlreadySwitchedTheBypassOff)
{
    layer.show (ModalId::bypass, source, true);
    // The press goes to the backdrop itself, though the popup lies in front of it, because no hit
    // test is involved.
    layer.backdrop.mouseDown (mouseEventOn (layer.backdrop, { 10, 10 }));
    EXPECT_EQ (bypass(), 0.0f);
    EXPECT_FALSE (layer.isVisible());

    // The parameter is already on (the host switched it): showing does not write it again, and a
    // dismissal that follows the parameter does not touch it.
    setBypass (true);
    layer.show (ModalId::bypass, source, false);
    setBypass (false);
    setBypass (true);
    // The value has to differ from what a closing click would leave: a click writes 0, so a 1 that
    // survives shows that this dismissal wrote nothing.
    layer.dismiss (false);
    EXPECT_EQ (bypass(), 1.0f);
    EXPECT_FALSE (layer.isVisible());
}

TEST_F (ModalLayerTest, theSettingsPopupFloatsUnderTheHeaderAndOnlyAClickBesideItClosesIt)
{
    h.getUiState().set (UIState::SETTINGS_MODAL_OPEN, true);
    layer.show (ModalId::settings, source, true);

    EXPECT_EQ (bypass(), 0.0f) << "only the bypass popup switches the bypass";
    EXPECT_TRUE (layer.settingsPopup.isVisible());
    EXPECT_EQ (layer.settingsPopup.getBounds(), Rect (3, 43, 266, 414));
    EXPECT_FALSE (layer.backdrop.isVisible()) << "the settings popup has its frosted panel instead";

    // The inset is the popup's top edge. A negative one brings back the usual 43.
    layer.setModalInset (71);
    EXPECT_EQ (layer.settingsPopup.getBounds(), Rect (3, 71, 266, 414));
    layer.setModalInset (-1);
    EXPECT_EQ (layer.settingsPopup.getY(), 43);

    // The popup covers x 3 to 269 and y 43 to 457. The press is given to the layer, which must
    // compare it with those bounds itself; 600 is to the right of them.
    click (layer, { 100, 200 }); // inside the popup's bounds
    EXPECT_EQ (layer.activeModal, ModalId::settings);

    click (layer, { 600, 200 });
    EXPECT_EQ (layer.activeModal, ModalId::none);
    EXPECT_FALSE (layer.isVisible());
    EXPECT_FALSE (flag (UIState::SETTINGS_MODAL_OPEN));
    EXPECT_FALSE (layer.settingsSnapshot.isValid()) << "the snapshot goes with the popup";
}

TEST_F (ModalLayerTest, theFrostedPanelKeepsItsPictureUntilThePopupMovesAndTakesANewOneOnceTheButtonIsUp)
{
    layer.show (ModalId::settings, source, false);
    ASSERT_TRUE (layer.settingsSnapshot.isValid());
    // Grown by 40 on each side, the popup at (3, 43, 266, 414) becomes (-37, 3, 346, 494). Cutting
    // off what lies left of the source leaves a width of 309.
    EXPECT_EQ (layer.captureArea, Rect (0, 3, 309, 494)) << "the popup and 40 units around it, within the source";

    // The frosted panel is the blurred picture under a translucent panel colour.
    const auto image = vandrelith::test::paintToImage (layer);
    EXPECT_GT (image.getPixelAt (200, 200).getAlpha(), 200);
    EXPECT_EQ (image.getPixelAt (600, 200).getAlpha(), 0) << "nothing beside the popup";

    // The copy shares its pixels with the layer's picture, so == below is true until the layer
    // takes another one, even if that one looked the same.
    auto snapshot = layer.settingsSnapshot;
    h.advance (1000);
    EXPECT_TRUE (layer.settingsSnapshot == snapshot) << "no new picture while the popup only stays open";

    // Moved under a held button: the new picture waits for the button.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    // Moves the popup down by 28, from 43 to 71. The area to capture follows later, from y 3 to y
    // 31.
    layer.setModalInset (71);
    h.advance (200);
    EXPECT_TRUE (layer.settingsSnapshot == snapshot) << "no new picture while a button is down";

    juce::ModifierKeys::currentModifiers = {};
    h.advance (40);
    EXPECT_FALSE (layer.settingsSnapshot == snapshot) << "taken once the button is up";
    EXPECT_EQ (layer.captureArea.getY(), 31) << "around the popup where it is now";

    snapshot = layer.settingsSnapshot;
    h.advance (1000);
    EXPECT_TRUE (layer.settingsSnapshot == snapshot) << "and kept again";

    layer.captureSuspended = true;
    // The argument asks for a picture regardless of the usual conditions; the suspension has to
    // win over it.
    layer.captureSettingsBackdrop (true);
    EXPECT_TRUE (layer.settingsSnapshot == snapshot) << "suspended even when forced";
    layer.captureSuspended = false;

    layer.dismiss (true);
    h.advance (100);
    EXPECT_FALSE (layer.settingsSnapshot.isValid()) << "the picture goes with the popup";
}

TEST_F (ModalLayerTest, theBypassPopupOverOpenSettingsClearsTheSettingsFlag)
{
    h.getUiState().set (UIState::SETTINGS_MODAL_OPEN, true);
    layer.show (ModalId::settings, source, false);
    // The bypass popup takes the place of the settings popup without a dismiss() in between, so
    // show() must clear up after the old one: flag, visibility and picture.
    layer.show (ModalId::bypass, source, true);

    EXPECT_FALSE (flag (UIState::SETTINGS_MODAL_OPEN));
    EXPECT_FALSE (layer.settingsPopup.isVisible());
    EXPECT_TRUE (layer.bypassPopup.isVisible());
    EXPECT_FALSE (layer.settingsSnapshot.isValid());
}

TEST_F (ModalLayerTest, eachAnswerRunsOnceAndReturnConfirmsEscapeCancels)
{
    Answers answers;
    // No popup is shown here, so the steps that show() would have done are done by hand: bounds,
    // the source of the backdrop, visibility.
    layer.setBounds (source.getLocalBounds());
    layer.backdropSource = &source;
    layer.setVisible (true);

    const struct
    {
        const char* how;
        // Runs twice for each case. For the keys this also means that Return and Escape are
        // reported as taken when the question has already gone.
        std::function<void (ConfirmPopup&)> answer;
        int confirmed, cancelled;
    } cases[] = {
        { "Return", [] (ConfirmPopup& d) { EXPECT_TRUE (d.keyPressed (juce::KeyPress (juce::KeyPress::returnKey))); }, 1, 0 },
        { "Escape", [] (ConfirmPopup& d) { EXPECT_TRUE (d.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); }, 0, 1 },
        { "confirm button", [] (ConfirmPopup& d) { d.mouseDown (mouseEventOn (d, d.computeLayout().confirmButton.getCentre())); }, 1, 0 },
        { "cancel button", [] (ConfirmPopup& d) { d.mouseDown (mouseEventOn (d, d.computeLayout().cancelButton.getCentre())); }, 0, 1 },
        { "beside the card", [] (ConfirmPopup& d) { d.mouseDown (mouseEventOn (d, { 20, 20 })); }, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        answers = {};
        layer.showConfirm ("Switch?", "Enable", "Cancel", answers.confirm(), answers.cancel());
        EXPECT_TRUE (layer.confirmPopup.isVisible());

        c.answer (layer.confirmPopup);
        c.answer (layer.confirmPopup); // a second answer finds nothing to run
        EXPECT_EQ (answers.confirmed, c.confirmed);
        EXPECT_EQ (answers.cancelled, c.cancelled);
        EXPECT_FALSE (layer.confirmPopup.isVisible());
        EXPECT_FALSE (layer.isVisible()) << "with no popup shown the layer goes with the dialog";
        // The answer hid the layer, and the next case again needs it visible before it asks.
        layer.setVisible (true);
    }

    // A click on the card between the buttons answers nothing; other keys are not taken.
    answers = {};
    layer.showConfirm ("Switch?", "Enable", "Cancel", answers.confirm(), answers.cancel());
    const auto card = layer.confirmPopup.computeLayout().card;
    layer.confirmPopup.mouseDown (mouseEventOn (layer.confirmPopup, { card.getCentreX(), card.getY() + 5 }));
    // Returning false lets the key travel on to the component's parents, as JUCE passes on a key
    // nobody took.
    EXPECT_FALSE (layer.confirmPopup.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (layer.confirmPopup.isVisible());
}

TEST_F (ModalLayerTest, aQuestionReplacedByANewOneIsDeclinedOnceAndTheNewOneShows)
{
    const struct
    {
        const char* under;
        int popup;
    } cases[] = {
        { "no popup", ModalId::none },
        { "the settings popup", ModalId::settings },
        { "the bypass popup", ModalId::bypass },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.under);
        // Clears what the round before left open. In the first round nothing is open, and the call
        // must cope with that.
        layer.dismiss (false);
        if (c.popup == ModalId::none)
        {
            layer.setBounds (source.getLocalBounds());
            layer.backdropSource = &source;
            layer.setVisible (true);
        }
        else
        {
            layer.show (c.popup, source, true);
        }

        Answers replaced, current;
        layer.showConfirm ("Switch?", "Enable", "Cancel", replaced.confirm(), replaced.cancel());
        // An empty cancel label makes this a question with a single button.
        layer.showConfirm ("Polyphonic Signal Detected\n\nText", "Proceed", "", current.confirm(), current.cancel());
        EXPECT_EQ (replaced.cancelled, 1);
        EXPECT_EQ (replaced.confirmed, 0);

        // The new question stands on its backdrop, over whatever popup was shown.
        EXPECT_TRUE (layer.isVisible());
        EXPECT_TRUE (layer.confirmPopup.isVisible());
        EXPECT_TRUE (layer.confirmPopup.singleButton);
        EXPECT_TRUE (layer.backdrop.wantsOpen());
        EXPECT_EQ (layer.activeModal, c.popup);

        // 1 confirms and 0 cancels, the same way the buttons and keys end a question.
        layer.confirmPopup.resolve (1);
        EXPECT_EQ (current.confirmed, 1);
        EXPECT_EQ (replaced.cancelled + replaced.confirmed, 1) << "the replaced question is never answered again";
        // After the answer the layer stays for the popup beneath, and goes if there is none.
        EXPECT_EQ (layer.isVisible(), c.popup != ModalId::none);
    }
}

TEST_F (ModalLayerTest, answeringAQuestionOverTheBypassPopupLeavesItsBackdrop)
{
    layer.show (ModalId::bypass, source, true);
    Answers answers;
    layer.showConfirm ("Polyphonic Signal Detected\n\nUse MIDI mode.", "Proceed", "", answers.confirm(), answers.cancel());
    // Popup and question share one backdrop. It lies under the question now, and must be back
    // under the popup once the question is answered.
    EXPECT_GT (layer.getIndexOfChildComponent (&layer.confirmPopup), layer.getIndexOfChildComponent (&layer.backdrop));

    layer.confirmPopup.resolve (1);
    EXPECT_EQ (answers.confirmed, 1);
    EXPECT_TRUE (layer.isVisible());
    EXPECT_TRUE (layer.backdrop.wantsOpen());
    EXPECT_TRUE (layer.bypassPopup.isVisible());
    EXPECT_GT (layer.getIndexOfChildComponent (&layer.bypassPopup), layer.getIndexOfChildComponent (&layer.backdrop));
    EXPECT_EQ (bypass(), 1.0f);

    // Over the settings popup the backdrop fades and the popup stays.
    layer.show (ModalId::settings, source, false);
    // The same counters serve again. The confirmation from before stays in them, so just the
    // cancellation is checked.
    layer.showConfirm ("Switch?", "Enable", "Cancel", answers.confirm(), answers.cancel());
    layer.confirmPopup.resolve (0);
    EXPECT_EQ (answers.cancelled, 1);
    EXPECT_FALSE (layer.backdrop.wantsOpen());
    EXPECT_TRUE (layer.isVisible());
    EXPECT_TRUE (layer.settingsPopup.isVisible());
}

TEST_F (ModalLayerTest, withdrawingAQuestionCancelsOnlyThatQuestionAndLeavesEverythingElse)
{
    layer.show (ModalId::bypass, source, true);
    Answers first, second;
    // showConfirm() returns a number for its question, and withdrawConfirm() acts if that question
    // is still the one shown. Whoever asked can thus withdraw late without closing someone else's
    // question.
    const auto warning = layer.showConfirm ("Polyphonic Signal Detected\n\nText", "Proceed", "", first.confirm(), first.cancel());
    const auto other = layer.showConfirm ("Switch?", "Enable", "Cancel", second.confirm(), second.cancel());

    EXPECT_FALSE (layer.withdrawConfirm (warning)) << "an older question is no longer shown";
    EXPECT_TRUE (layer.confirmPopup.isVisible());

    // Withdrawing counts as a cancel and runs that callback once; a second try with the same
    // number returns false and runs nothing.
    EXPECT_TRUE (layer.withdrawConfirm (other));
    EXPECT_EQ (second.cancelled, 1);
    EXPECT_FALSE (layer.withdrawConfirm (other));
    EXPECT_EQ (second.cancelled, 1);
    EXPECT_EQ (layer.activeModal, ModalId::bypass) << "the bypass popup stays";
    EXPECT_EQ (bypass(), 1.0f);
    EXPECT_EQ (first.cancelled, 1) << "declined once, when the newer question replaced it";
    EXPECT_EQ (first.confirmed, 0);
}

TEST_F (ModalLayerTest, closingThePopupUnderAnOpenQuestionDeclinesIt)
{
    layer.show (ModalId::settings, source, false);
    Answers answers;
    layer.settingsPopup.confirmRequest ("Switch?", "Enable", "Cancel", answers.confirm(), answers.cancel());
    EXPECT_TRUE (layer.confirmPopup.isVisible()) << "the settings popup asks through the layer";

    // The question belongs to the popup it was asked over, so it must be answered with a cancel
    // before both go, or the asker would wait for good.
    layer.dismiss (true);
    EXPECT_EQ (answers.cancelled, 1);
    EXPECT_EQ (answers.confirmed, 0);
    EXPECT_FALSE (layer.confirmPopup.isVisible());
    EXPECT_FALSE (layer.isVisible());
}

TEST_F (ModalLayerTest, aThemeChangeRetintsTheBypassBackdropAndRecapturesTheSettingsPanel)
{
    layer.show (ModalId::bypass, source, true);
    // The colours change first and setTheme() follows, so that what the layer draws anew is drawn
    // in the new ones.
    h.lookAndFeel.applyPrefs ({ 1, 0xFFB3E0EC });
    layer.setTheme (Theme::light);
    EXPECT_TRUE (layer.bypassPopup.isVisible());

    layer.show (ModalId::settings, source, false);
    const auto before = layer.settingsSnapshot;
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    layer.setTheme (Theme::dark);
    // Lets posted work run before the check. A moved popup waits for the button, but a picture in
    // the old theme's colours cannot.
    h.dispatchMessages();
    EXPECT_FALSE (layer.settingsSnapshot == before) << "recaptured after the change, even with a button down";
}
} // namespace
