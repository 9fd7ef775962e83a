#pragma once

#include "gui/toolkit/FrameSliderAttachment.h"
#include "gui/toolkit/SettingsRow.h"
#include "gui/toolkit/ThemeColours.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vandrelith
{
/** A settings row with a small pill-shaped value slider that reads "N ms". The owner binds the
    slider (attachment) or wires its callbacks. */
class SliderChipRow : public SettingsRow
{
public:
    /** Draws the slider as a pill filled up to the value, with the value in milliseconds on it. */
    class ChipLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                               float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
        int getSliderThumbRadius (juce::Slider&) override;

        ThemeColours colours;
        juce::Font font;
        juce::Colour fillColour;
    };

    SliderChipRow (const juce::String& label, LookAndFeel& lookAndFeel);
    ~SliderChipRow() override;

    void enablementChanged() override;
    void updateColours (const ThemeColours& colours) override;
    void layoutContent (juce::Rectangle<int> area) override;

    /** The chip's text for a value: the value rounded to a whole number, then " ms". */
    static juce::String chipText (double value);

    ChipLookAndFeel chipLookAndFeel;
    juce::Slider slider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    std::unique_ptr<FrameSliderAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderChipRow)
};
} // namespace vandrelith
