/*
 * Drives a slider's value label through text entry, scaling, hover and polling, without a real
 * window. Mouse handlers and the editor's callbacks are called directly, so no keyboard focus is
 * needed. Committed text is read back from the parameter tree, which shows that it went through
 * the slider to the parameter, and a manual clock stands in for time.
 */
#include "WidgetTestSupport.h"

#include "gui/support/ImageProbe.h"
#include "gui/support/Pointer.h"
#include "gui/toolkit/EditableSliderValueLabel.h"
#include "gui/toolkit/HorizontalSlider.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/UiClock.h"
#include "gui/toolkit/Tokens.h"

#include <gtest/gtest.h>

using namespace vandrelith;
using namespace vandrelith::test;

namespace
{
// Members are built in this order and destroyed in reverse: the label holds on to the slider and
// needs the clock, so it has to come last.
struct LabelledSlider
{
    LabelledSlider()
    {
        slider.attachToParameter (tree.tree, "gain");
        slider.setBounds (0, 0, 300, 20);
        label.setBounds (0, 0, 80, 20);
    }

    ManualUiClock clock; // drives the label's polling
    LookAndFeel lookAndFeel;
    WidgetTestTree tree;
    HorizontalSlider slider { lookAndFeel, "Gain" };
    EditableSliderValueLabel label { lookAndFeel, slider };
};
} // namespace

TEST (EditableSliderValueLabel, aDoubleClickEditsTheEntryStringAndReturnAppliesItWhileEscapeDropsIt)
{
    LabelledSlider f;
    // The one editor is reused for each edit, so this reference stays good after an edit closes.
    auto& editor = f.label.getEditor();

    f.label.mouseDoubleClick (mouseEventOn (f.label, { 40.0f, 10.0f }));
    ASSERT_TRUE (f.label.isEditing());
    EXPECT_EQ (editor.getText(), "0.0 dB");

    editor.setText ("-4.5", juce::dontSendNotification);
    editor.onReturnKey();
    EXPECT_FALSE (f.label.isEditing());
    EXPECT_FLOAT_EQ (f.tree.valueOf ("gain"), -4.5f);

    f.label.mouseDoubleClick (mouseEventOn (f.label, { 40.0f, 10.0f }));
    editor.setText ("9", juce::dontSendNotification);
    editor.onEscapeKey();
    EXPECT_FALSE (f.label.isEditing());
    // The dropped 9 leaves the -4.5 applied before it.
    EXPECT_FLOAT_EQ (f.tree.valueOf ("gain"), -4.5f);

    // Leaving the editor applies it too.
    f.label.mouseDoubleClick (mouseEventOn (f.label, { 40.0f, 10.0f }));
    editor.setText ("3", juce::dontSendNotification);
    editor.onFocusLost();
    EXPECT_FLOAT_EQ (f.tree.valueOf ("gain"), 3.0f);

    f.slider.setEnabled (false);
    f.label.mouseDoubleClick (mouseEventOn (f.label, { 40.0f, 10.0f }));
    EXPECT_FALSE (f.label.isEditing()) << "a disabled slider takes no text";
}

TEST (EditableSliderValueLabel, theEditorTakesAtMostTwentyFourCharactersOfTheAllowedSet)
{
    LabelledSlider f;
    auto& editor = f.label.getEditor();
    f.label.mouseDoubleClick (mouseEventOn (f.label, { 40.0f, 10.0f }));

    editor.setText ({}, juce::dontSendNotification);
    // The entry goes in through insertTextAtCaret because that is the path on which a JUCE text
    // editor applies its input filter. 40 characters are offered, more than the limit.
    editor.insertTextAtCaret ("12 kHz; -3 dB, 5 ms / 100 % off and more");
    EXPECT_EQ (editor.getText().length(), EditableSliderValueLabel::maxEntryLength);

    editor.setText ({}, juce::dontSendNotification);
    editor.insertTextAtCaret ("a1=x2_y3!");
    // Characters outside the set are dropped one by one; the rest of the insert is kept.
    EXPECT_EQ (editor.getText(), "123");
}

TEST (EditableSliderValueLabel, itsEditorFontFollowsTheUiScaleAtEveryResize)
{
    LabelledSlider f;
    const auto size = Tokens::Tweak::RowLabel::kLabel.size;
    EXPECT_NEAR (f.label.getEditor().getFont().getHeight(), size, 0.01f);

    // The scale is set before the bounds, since the resize is what picks up the new font height.
    f.lookAndFeel.setUiScale (2.0f);
    f.label.setBounds (0, 0, 160, 40);
    EXPECT_NEAR (f.label.getEditor().getFont().getHeight(), size * 2.0f, 0.01f);

    // The editor: the bounds widened by round(4 s) on each side, then reduced by round(s).
    EXPECT_EQ (f.label.getEditor().getBounds(), juce::Rectangle<int> (-8 + 2, 2, 160 + 16 - 4, 40 - 4));
}

TEST (EditableSliderValueLabel, thePointerOverTheLabelHighlightsItsSlider)
{
    LabelledSlider f;
    f.label.mouseEnter (mouseEventOn (f.label, { 4.0f, 4.0f }));
    EXPECT_TRUE (f.slider.highlighted);
    f.label.mouseExit (mouseEventOn (f.label, { 4.0f, 4.0f }));
    EXPECT_FALSE (f.slider.highlighted);
}

TEST (EditableSliderValueLabel, pollsOnlyWhileItShows)
{
    LabelledSlider f;
    EXPECT_TRUE (f.label.isPolling());

    // Not on screen: the first tick stops the polling; being painted starts it again.
    f.clock.advance (100.0);
    EXPECT_FALSE (f.label.isPolling());
    // Painting is the sign that the label shows again.
    paintToImage (f.label);
    EXPECT_TRUE (f.label.isPolling());
}
