#pragma once

#include "gui/toolkit/UiTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrelith
{
class HorizontalSliderBase;
class LookAndFeel;
struct ThemeColours;

/** The value read-out beside a slider of the calibration pages: it polls the slider's display text
    24 times a second while it shows and turns into a text editor on double-click (return or leaving
    the editor applies the text, escape drops it). Must not outlive its slider. Message thread only. */
class EditableSliderValueLabel : public juce::Component,
                                 private UiTimer
{
public:
    EditableSliderValueLabel (LookAndFeel& lookAndFeel, HorizontalSliderBase& slider);
    ~EditableSliderValueLabel() override;

    /** The accent, and the editor's font and colours. */
    void updateColours (const ThemeColours& colours);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    bool isEditing() const noexcept { return editor.isVisible(); }
    bool isPolling() const noexcept { return isTimerRunning(); }
    juce::TextEditor& getEditor() noexcept { return editor; }

    /** Characters the editor takes (at most maxEntryLength of them). */
    static constexpr const char* allowedCharacters = "0123456789.-+,;:/ %dDbBhHzZkKmMsSoOfFiInNtT";
    static constexpr int maxEntryLength = 24;
    static constexpr int pollRateHz = 24;

private:
    void timerCallback() override;
    void applyEditorFont();
    void commit();
    void cancel();
    void showEditor (bool show);

    LookAndFeel& lookAndFeel;
    HorizontalSliderBase& slider;
    juce::TextEditor editor;
    juce::String lastText;
    juce::Colour accentColour { juce::Colours::white };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditableSliderValueLabel)
};
} // namespace vandrelith
