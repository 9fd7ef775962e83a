#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vandrelith
{
/** The spectrum panel's pointer read-out ("Freq:" and "Gain:"): its texts and where its box goes. */
namespace SpectrumReadout
{
    /** "999 Hz" below 1000 Hz (rounded), "1.0 kHz" from there (one decimal). */
    juce::String frequencyText (float hz);

    /** One decimal with a sign for 0 and above; |dB| below 0.05 reads "+0.0 dB". */
    juce::String levelText (float db);

    /** The level under a y in a plot of the height: 0 dB at the top, -15 at one third, -30 at two
        thirds, -70 at the bottom (as the spectra are drawn); -70 when the plot has no height. */
    float levelAt (float y, float plotHeight) noexcept;

    struct Placement
    {
        juce::Point<float> pointer;  // panel coordinates
        bool pinned = false;         // top-left corner instead of following the pointer
        float topInset = 0.0f;       // pixels covered by the tooltip bar
        float plotWidth = 0.0f;
        float plotHeight = 0.0f;     // above the bottom strip
        float scale = 1.0f;
    };

    /** Where a box of the size goes; empty when it does not fit into the plot. */
    juce::Rectangle<float> placeBox (juce::Point<float> boxSize, const Placement&) noexcept;
}
} // namespace vandrelith
