/*
 * Helpers shared by the calibration pages: one restyles a slider and hooks up its change callback,
 * the other turns a nullable help text into a string.
 */
#include "gui/tweak/TweakPageSupport.h"

#include "gui/toolkit/HorizontalSlider.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/RangeSlider.h"
#include "processor/ParameterStruct.h"

namespace vandrelith
{
void styleTweakColumnSlider (HorizontalSliderBase& slider, std::function<void()> onChange)
{
    slider.rowLabelStyle = true;
    slider.columnStyle = true;
    slider.getSlider().setColour (LookAndFeel::insetColourId, juce::Colours::white);
    // Called by hand because the size stays the same, so nothing else would trigger a new layout
    // for the changed style.
    slider.resized();
    slider.repaint();

    if (auto* single = dynamic_cast<HorizontalSlider*> (&slider))
        single->onValueChange = [onChange] (float) { if (onChange) onChange(); };
    else if (auto* range = dynamic_cast<RangeSlider*> (&slider))
        range->onRangeChange = [onChange] (float, float) { if (onChange) onChange(); };
}

juce::String parameterDescription (const ParameterStruct& record)
{
    return record.description != nullptr ? juce::String (record.description) : juce::String();
}
} // namespace vandrelith
