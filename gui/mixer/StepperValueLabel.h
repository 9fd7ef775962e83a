#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace vandrelith
{
class LookAndFeel;
class MixerStepper;
struct ThemeColours;

/** The value between the stepper's triangles: shows the offset or the frequency, lets the frequency
    be dragged (260 pixels span its range) and any value be typed after a double-click ("-1 oct",
    "7 st", "1.2k", "65 hz"). */
class StepperValueLabel : public juce::Component
{
public:
    StepperValueLabel (LookAndFeel& lookAndFeel, MixerStepper& stepper);
    ~StepperValueLabel() override;

    void updateColours (const ThemeColours& colours);

    /** Applies the typed text (the argument is not used) and hides the editor; nothing while hidden. */
    void closeEditor (bool);

    /** The value of a typed entry in the stepper's current mode: its leading number, times 1000
        for "khz" or a trailing "k", else times 12 for "oct" in offset mode. None without a leading
        number ("", "c2", "oct"). */
    static std::optional<float> parseEntry (const juce::String& text, bool frequencyMode);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    LookAndFeel& lookAndFeel;
    MixerStepper& stepper;
    juce::TextEditor editor;
    std::function<void()> onEditStart; // the plot cell opens its undo step here
    float lastShownOffset = 0.0f;
    bool dragging = false;

private:
    void endDrag();
    void hideEditor();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepperValueLabel)
};
} // namespace vandrelith
