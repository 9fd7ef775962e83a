/*
 * Turns a pointer's frequency and level into text and places the read-out box, keeping no state
 * between calls.
 */
#include "gui/spectrum/SpectrumReadout.h"

#include "gui/spectrum/InputSpectrum.h"
#include "processor/Strings.h"

#include <cmath>

namespace vandrelith::SpectrumReadout
{
juce::String frequencyText (float hz)
{
    return Strings::formatHzReadout (hz);
}

juce::String levelText (float db)
{
    // Values that would print as zero become 0 first, so -0.04 reads "+0.0 dB" and not "-0.0 dB".
    const auto shown = std::abs (db) < 0.05f ? 0.0f : db;
    return (shown >= 0.0f ? "+" : "") + juce::String (shown, 1) + " dB";
}

float levelAt (float y, float plotHeight) noexcept
{
    if (plotHeight <= 0.0f)
        return -70.0f;

    return InputSpectrum::levelForFraction (juce::jlimit (0.0f, 1.0f, y / plotHeight));
}

juce::Rectangle<float> placeBox (juce::Point<float> size, const Placement& p) noexcept
{
    if (size.x >= p.plotWidth || size.y >= p.plotHeight)
        return {};

    const auto s = p.scale;
    const auto marginTop = p.topInset > 0.0f ? 4.0f * s + p.topInset : 8.0f * s;
    juce::Point<float> origin;

    if (p.pinned)
    {
        origin = { 8.0f * s, marginTop };
    }
    else
    {
        origin = { p.pointer.x + 18.0f * s, p.pointer.y + 8.0f * s };
        // Flips to the pointer's other side: at scale 1, with a plot 300 wide, a box 100 wide and
        // the pointer at 250, 268 + 100 passes the edge, so x becomes 132.
        if (origin.x + size.x > p.plotWidth)
            origin.x = p.pointer.x - 18.0f * s - size.x;
        if (origin.y + size.y > p.plotHeight)
            origin.y = p.pointer.y - 8.0f * s - size.y;
        if (p.topInset > 0.0f && origin.y < marginTop)
            origin.y = marginTop;
    }

    // Clamping comes last, so staying inside the plot wins over the margins.
    origin.x = juce::jlimit (0.0f, juce::jmax (0.0f, p.plotWidth - size.x), origin.x);
    origin.y = juce::jlimit (0.0f, juce::jmax (0.0f, p.plotHeight - size.y), origin.y);
    return { origin.x, origin.y, size.x, size.y };
}
} // namespace vandrelith::SpectrumReadout
