/*
 * Shows a slider's value as text and lets the user type a new one. A timer compares the slider's
 * display text with the last one seen and repaints on a difference. A double click opens a text
 * editor over the label; Return or loss of focus hands the entry to the slider through commit,
 * while Escape drops it through cancel. The timer stops itself while the label is hidden, and
 * paint starts it again.
 */
#include "gui/toolkit/EditableSliderValueLabel.h"

#include "gui/toolkit/HorizontalSliderBase.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Tokens.h"

#include <cmath>

namespace vandrelith
{
EditableSliderValueLabel::EditableSliderValueLabel (LookAndFeel& lnf, HorizontalSliderBase& sliderToShow)
    : lookAndFeel (lnf), slider (sliderToShow)
{
    // The label takes clicks but its children do not, until showEditor opens the editor to them.
    setInterceptsMouseClicks (true, false);

    editor.setSelectAllWhenFocused (true);
    editor.setJustification (juce::Justification::centredRight);
    editor.setIndents (2, 0);
    editor.setInputRestrictions (maxEntryLength, allowedCharacters);
    editor.onReturnKey = [this] { commit(); };
    editor.onFocusLost = [this] { commit(); };
    editor.onEscapeKey = [this] { cancel(); };
    addChildComponent (editor);

    updateColours (lookAndFeel.getColours());
    lastText = slider.getDisplayText();
    startTimerHz (pollRateHz);
}

EditableSliderValueLabel::~EditableSliderValueLabel()
{
    stopTimer();
    // The editor is a member and outlives this body; without its callbacks, losing focus while
    // being destroyed cannot call commit on a half-destroyed label.
    editor.onReturnKey = editor.onFocusLost = editor.onEscapeKey = nullptr;
}

void EditableSliderValueLabel::applyEditorFont()
{
    // Follows the UI scale, so it is set again at every resize, not only with the colours.
    auto font = lookAndFeel.cachedFontForSpec (Tokens::Tweak::RowLabel::kLabel);
    // The height has a floor of 7.5 units times the UI scale: at scale 2, a 12-pixel font is
    // raised to 15.
    font = font.withHeight (juce::jmax (font.getHeight(), 7.5f * lookAndFeel.getUiScale()));
    editor.setFont (font);
    // setFont affects only text added later, so text already in the editor is restyled separately.
    editor.applyFontToAllText (font);
}

void EditableSliderValueLabel::updateColours (const ThemeColours& colours)
{
    accentColour = colours.valueTextMuted;
    applyEditorFont();

    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::textColourId, Tokens::Tweak::RowLabel::colour);
    editor.setColour (juce::TextEditor::highlightColourId, accentColour.withAlpha (0.45f));
    editor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    editor.setColour (juce::CaretComponent::caretColourId, accentColour);
    editor.applyColourToAllText (Tokens::Tweak::RowLabel::colour);
    repaint();
}

void EditableSliderValueLabel::mouseEnter (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::IBeamCursor);
    slider.highlighted = true;
    slider.repaint();
}

void EditableSliderValueLabel::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
    slider.highlighted = false;
    slider.repaint();
}

void EditableSliderValueLabel::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! slider.isEnabled())
        return;

    editor.setText (slider.getTextEntryString(), juce::dontSendNotification);
    // The editor has to be visible before it can take keyboard focus, so this comes ahead of
    // grabKeyboardFocus.
    showEditor (true);
    editor.toFront (false);
    editor.grabKeyboardFocus();
    editor.selectAll();
}

void EditableSliderValueLabel::showEditor (bool show)
{
    editor.setVisible (show);
    // While the editor is open, clicks inside it place the caret.
    setInterceptsMouseClicks (true, show);
    repaint();
}

void EditableSliderValueLabel::commit()
{
    // Hiding the focused editor makes it lose focus, which leads back here. It is already
    // invisible by then, so an entry is not applied twice, nor applied after cancel.
    if (! editor.isVisible())
        return;

    slider.applyTextEntry (editor.getText());
    showEditor (false);
}

void EditableSliderValueLabel::cancel()
{
    if (editor.isVisible())
        showEditor (false);
}

void EditableSliderValueLabel::paint (juce::Graphics& g)
{
    // Polling stops while the label is hidden (a calibration page not shown); being painted means
    // it shows again.
    if (! isTimerRunning())
        startTimerHz (pollRateHz);

    if (editor.isVisible())
        return;

    g.setFont (lookAndFeel.cachedFontForSpec (Tokens::Tweak::RowLabel::kLabel));
    g.setColour (lookAndFeel.getColours().rowLabel.withAlpha (slider.isEnabled() ? 1.0f : 0.4f));
    g.drawText (slider.getDisplayText(), getLocalBounds(), juce::Justification::centredRight, true);
}

void EditableSliderValueLabel::resized()
{
    const auto s = lookAndFeel.getUiScale();
    const auto widen = (int) std::nearbyint (4.0f * s);
    const auto inset = (int) std::nearbyint (s);

    // At scale 2, widen is 8 and inset 2, so a 40 by 20 label gets an editor at (-6, 2) measuring
    // 52 by 16. The jmax calls keep a tiny label from giving negative sizes.
    const auto bounds = getLocalBounds().expanded (widen, 0);
    editor.setBounds (bounds.getX() + inset, bounds.getY() + inset, juce::jmax (0, bounds.getWidth() - 2 * inset),
                      juce::jmax (0, bounds.getHeight() - 2 * inset));
    applyEditorFont();
}

void EditableSliderValueLabel::timerCallback()
{
    // Asked of the views, not of the window system: isShowing() also asks the X server whether the
    // window is minimised, a round trip on every tick of every label.
    auto shown = getPeer() != nullptr;
    for (const juce::Component* view = this; view != nullptr && shown; view = view->getParentComponent())
        shown = view->isVisible();
    if (! shown)
    {
        stopTimer();
        return;
    }

    const auto text = slider.getDisplayText();
    if (text == lastText)
        return;

    // paint reads the slider directly, so lastText serves only to detect changes and may be stale
    // after a hidden spell; the first tick then costs one extra repaint.
    lastText = text;
    repaint();
}
} // namespace vandrelith
