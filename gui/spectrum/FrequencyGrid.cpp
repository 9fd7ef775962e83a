#include "gui/spectrum/FrequencyGrid.h"

#include "gui/spectrum/SpectrumFreqAxis.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Tokens.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vandrelith
{
namespace
{
    std::vector<SpectrumFreqAxis*>& registeredAxes()
    {
        static std::vector<SpectrumFreqAxis*> axes;
        return axes;
    }

    void updateUtilitiesAxis()
    {
        const auto& axes = registeredAxes();
        FrequencyGrid::sUtilitiesAxis = axes.empty() ? nullptr : axes.back();
    }

    void removeRegisteredAxis (SpectrumFreqAxis* axis)
    {
        auto& axes = registeredAxes();
        axes.erase (std::remove (axes.begin(), axes.end(), axis), axes.end());
    }
}

FrequencyGrid::FrequencyGrid (Context& c) : Component (c)
{
    setInterceptsMouseClicks (false, false);
}

FrequencyGrid::~FrequencyGrid()
{
    releaseAxis();
}

void FrequencyGrid::setAxis (SpectrumFreqAxis* panelAxis)
{
    if (axis != nullptr)
        removeRegisteredAxis (axis);

    axis = panelAxis;

    if (axis != nullptr)
    {
        removeRegisteredAxis (axis);
        registeredAxes().push_back (axis);
    }

    updateUtilitiesAxis();
}

void FrequencyGrid::releaseAxis()
{
    if (axis == nullptr)
        return;

    removeRegisteredAxis (axis);
    axis = nullptr;
    updateUtilitiesAxis();
}

bool FrequencyGrid::usesZoomedTable (const SpectrumFreqAxis* a) noexcept
{
    if (a == nullptr)
        return false;

    const auto mid = (a->logLo + a->logHi) * 0.5f;
    return std::abs (mid - zoomedMidpoint) < std::abs (mid - normalMidpoint);
}

void FrequencyGrid::paint (juce::Graphics& g)
{
    const auto s = lookAndFeel.getUiScale();
    const auto& colours = lookAndFeel.getColours();
    const auto bounds = getLocalBounds().toFloat();
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    const auto zoomedTable = usesZoomedTable (axis);
    const auto& freqs = zoomedTable ? K_ZOOM_FREQS : K_FREQS;
    const auto& labels = zoomedTable ? kZoomLabels : kLabels;

    std::array<float, numLines> xs {};
    for (size_t i = 0; i < (size_t) numLines; ++i)
        xs[i] = SpectrumFreqAxis::xForFrequency (axis, freqs[i], w);

    lines.clear();
    for (size_t i = 0; i < (size_t) lineCount (pageOpen); ++i)
    {
        lines.startNewSubPath (bounds.getX() + xs[i], bounds.getY());
        lines.lineTo (bounds.getX() + xs[i], bounds.getY() + h);
    }

    g.setColour (colours.frequencyGridLine);
    g.strokePath (lines, juce::PathStrokeType (0.94f * s, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));

    const auto font = lookAndFeel.cachedFontForSpec (Tokens::Spectrum::kFreqLabel);
    g.setFont (font);
    g.setColour (colours.frequencyLabel());

    const auto boxTop = bounds.getY() + h - 16.0f * s;
    const auto boxHeight = 14.0f * s;
    for (size_t i = 0; i < (size_t) labelCount (zoomedTable, pageOpen); ++i)
    {
        const juce::String text (labels[i]);
        const auto textWidth = font.getStringWidthFloat (text);
        const auto lineX = bounds.getX() + xs[i];
        const auto last = i == (size_t) numLines - 1;
        const juce::Rectangle<float> box (last ? lineX - 4.0f * s - textWidth : lineX + 4.0f * s, boxTop, textWidth, boxHeight);
        g.drawText (text, box, (last ? juce::Justification::centredRight : juce::Justification::centredLeft), false);
    }
}
} // namespace vandrelith
