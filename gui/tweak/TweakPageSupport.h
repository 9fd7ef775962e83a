#pragma once

#include <juce_core/juce_core.h>

#include <functional>

struct ParameterStruct;

namespace vandrelith
{
class HorizontalSliderBase;

/** Puts a slider of a calibration page into the page's column look (the page draws the row label,
    a value label beside it shows the value) and makes its value changes call onChange: the plain
    slider's onValueChange or the range slider's onRangeChange; other kinds keep their callbacks. */
void styleTweakColumnSlider (HorizontalSliderBase& slider, std::function<void()> onChange);

/** A parameter record's help text, the tooltip of the control bound to it; empty when it has none. */
juce::String parameterDescription (const ParameterStruct& record);
} // namespace vandrelith
