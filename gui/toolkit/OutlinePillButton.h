#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrelith
{
class LookAndFeel;

/** An outlined pill button of the settings popup, alone or as one half of a pair (the halves meet
    with square corners). */
class OutlinePillButton : public juce::Button
{
public:
    enum SegmentPosition
    {
        alone = 0,
        leftOfPair = 1,
        rightOfPair = 2
    };

    OutlinePillButton (const juce::String& text, LookAndFeel& lookAndFeel);
    ~OutlinePillButton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    LookAndFeel& lookAndFeel;
    int segmentPosition = alone;
    juce::Colour textColour { juce::Colours::white };
    juce::Colour outlineColour { 0xFF808080 };
    juce::Colour accentColour { juce::Colours::transparentBlack };
    bool accented = false; // text and outline in the accent colour
    juce::Colour hoverFillColour { juce::Colours::white };
    float fontScale = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutlinePillButton)
};
} // namespace vandrelith
