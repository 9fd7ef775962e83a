/*
 * Shows the stepper's value and lets the user change it by dragging or typing. A drag works only
 * in frequency mode: mouseDown records the start value, the first mouseDrag opens the host gesture
 * and endDrag closes it, with the start value and the gesture flag kept in the stepper. A
 * double-click opens the text editor on the active parameter in either mode; Return or losing
 * focus applies the text through closeEditor, and Escape only hides it. onEditStart runs before
 * either route changes a value.
 */
#include "gui/mixer/StepperValueLabel.h"

#include "gui/mixer/MixerEdits.h"
#include "gui/mixer/MixerStepper.h"
#include "gui/toolkit/Layout.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Tokens.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vandrelith
{
namespace
{
    constexpr float stepperDragPixelsForWholeRange = 260.0f;

    /** The number a text starts with: an optional sign, then digits with at most one point. */
    std::optional<float> leadingNumber (const juce::String& text)
    {
        // Reads until the first character that cannot continue the number: "1.2k" gives 1.2,
        // "1.2.3" also 1.2, and "-.5" gives -0.5.
        auto p = text.getCharPointer();
        juce::String number;

        if (*p == '+' || *p == '-')
            number << *p++;

        bool anyDigit = false, point = false;
        for (;; ++p)
        {
            const auto c = *p;
            if (c >= '0' && c <= '9')
                anyDigit = true;
            else if (c == '.' && ! point)
                point = true;
            else
                break;
            number << c;
        }

        // A sign or a point alone is not a number; without this test "-" would come back as 0.
        if (! anyDigit)
            return std::nullopt;
        return number.getFloatValue();
    }
}

StepperValueLabel::StepperValueLabel (LookAndFeel& lnf, MixerStepper& s) : lookAndFeel (lnf), stepper (s)
{
    editor.setInputRestrictions (18, "0123456789.-+ kKhHzZoOcCtTsSeEmMiI");
    editor.setSelectAllWhenFocused (true);
    editor.setJustification (juce::Justification::centred);
    editor.setIndents (2, 0);
    editor.onReturnKey = [this] { closeEditor (true); };
    editor.onFocusLost = [this] { closeEditor (true); };
    // Escape skips closeEditor, so the typed text is dropped.
    editor.onEscapeKey = [this] { hideEditor(); };
    addChildComponent (editor);
}

StepperValueLabel::~StepperValueLabel()
{
    // Ends a gesture still open when the label is destroyed in mid-drag. This reads the stepper,
    // which therefore has to outlive the label.
    endDrag();
}

std::optional<float> StepperValueLabel::parseEntry (const juce::String& text, bool frequencyMode)
{
    const auto entry = text.trim().toLowerCase();
    if (entry.isEmpty())
        return std::nullopt;

    auto value = leadingNumber (entry);
    if (! value.has_value())
        return std::nullopt;

    // Thousands are tested first and apply in both modes: "1.2k" and "1.2 kHz" give 1200. Octaves
    // count as 12 only in offset mode, so "-1 oct" gives -12 there but -1 in frequency mode. Other
    // units leave the number as it is.
    if (entry.contains ("khz") || entry.endsWith ("k"))
        *value *= 1000.0f;
    else if (! frequencyMode && entry.contains ("oct"))
        *value *= 12.0f;
    return value;
}

void StepperValueLabel::closeEditor (bool)
{
    // Hiding a focused editor makes it lose focus, which calls this method again. The test stops
    // that second call from applying the text twice, or from applying it after Escape.
    if (! editor.isVisible())
        return;

    if (onEditStart)
        onEditStart();

    const auto value = parseEntry (editor.getText(), stepper.frequencyMode);
    // Text without a leading number leaves the parameter alone, and the editor closes all the
    // same.
    if (auto* parameter = stepper.activeParameter(); parameter != nullptr && value.has_value())
        writePlainInGesture (*parameter, *value);

    hideEditor();
}

void StepperValueLabel::hideEditor()
{
    editor.setVisible (false);
    repaint();
}

void StepperValueLabel::updateColours (const ThemeColours& colours)
{
    const auto light = lookAndFeel.getTheme() == 1;
    const auto text = light ? Tokens::Mixer::cellHeadlineColourLight : colours.signature[29].withAlpha (0.95f);

    editor.setFont (lookAndFeel.cachedFontForSpec (Tokens::Mixer::SubLayer::kSublayerValue));
    // In a TextEditor, a new font or text colour affects only text inserted later, so the text
    // already there is restyled separately, here and at the end.
    editor.applyFontToAllText (editor.getFont());
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::textColourId, text);
    editor.setColour (juce::TextEditor::highlightColourId, colours.valueTextMuted.withAlpha (0.45f));
    editor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    editor.setColour (juce::CaretComponent::caretColourId, colours.valueTextMuted);
    editor.applyColourToAllText (text);
    repaint();
}

void StepperValueLabel::mouseEnter (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::IBeamCursor);
}

void StepperValueLabel::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void StepperValueLabel::mouseDown (const juce::MouseEvent&)
{
    if (editor.isVisible())
        return;

    dragging = false;
    if (! stepper.frequencyMode)
        return;

    if (onEditStart)
        onEditStart();

    if (stepper.frequencyMode && stepper.freqParam != nullptr)
    {
        // The normalised value, 0 to 1, which mouseDrag measures from. The gesture is not opened
        // yet, so a plain click sends the host none.
        stepper.dragStartValue = stepper.freqParam->getValue();
        stepper.gestureOpen = false;
        dragging = true;
    }
}

void StepperValueLabel::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging || stepper.freqParam == nullptr)
        return;

    if (! stepper.gestureOpen)
    {
        stepper.freqParam->beginChangeGesture();
        stepper.gestureOpen = true;
    }

    const auto dy = static_cast<float> (e.getDistanceFromDragStartY());
    // Up raises the value because y grows downwards: from 0.5, moving up 65 pixels adds 65 / 260
    // and gives 0.75. Measuring from the start of the drag, not from the last event, keeps
    // rounding from adding up.
    stepper.freqParam->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, stepper.dragStartValue - dy / stepperDragPixelsForWholeRange));
}

// May be called repeatedly: the flags are cleared, so a second call ends no gesture twice.
void StepperValueLabel::endDrag()
{
    if (dragging && stepper.gestureOpen && stepper.freqParam != nullptr)
        stepper.freqParam->endChangeGesture();

    stepper.gestureOpen = false;
    dragging = false;
}

void StepperValueLabel::mouseUp (const juce::MouseEvent&)
{
    endDrag();
}

void StepperValueLabel::mouseDoubleClick (const juce::MouseEvent&)
{
    auto* parameter = stepper.activeParameter();
    if (parameter == nullptr)
        return;

    endDrag();
    // Filled in before the editor is shown, and without a change message.
    editor.setText (juce::String (plainValueOf (*parameter), 2), false);
    // Has to precede grabKeyboardFocus, because a hidden component cannot take the focus.
    editor.setVisible (true);
    editor.toFront (false);
    editor.grabKeyboardFocus();
    editor.selectAll();
}

void StepperValueLabel::paint (juce::Graphics& g)
{
    // The editor's background is transparent, so the value would show through behind the typed
    // text.
    if (editor.isVisible())
        return;

    const auto light = lookAndFeel.getTheme() == 1;
    g.setFont (lookAndFeel.cachedFontForSpec (Tokens::Mixer::SubLayer::kSublayerValue));
    g.setColour (light ? Tokens::Mixer::cellHeadlineColourLight : lookAndFeel.getColours().signature[29].withAlpha (0.85f));
    g.drawText (stepper.valueText (lastShownOffset), getLocalBounds().toFloat(), juce::Justification::centred, false);
}

void StepperValueLabel::resized()
{
    const auto inset = Layout::toPixels (1.0f, lookAndFeel.getUiScale());
    const auto area = getLocalBounds();
    // The limits keep the size from going negative: a label 1 pixel wide with an inset of 1 would
    // otherwise give -1.
    editor.setBounds (area.getX() + inset, area.getY() + inset, juce::jmax (0, area.getWidth() - 2 * inset),
                      juce::jmax (0, area.getHeight() - 2 * inset));
}
} // namespace vandrelith
