#pragma once

#include <juce_graphics/juce_graphics.h>

namespace melatonin
{
/** Blurs an image with a tent filter of a fixed radius and keeps the result until it is handed a
    different image (a different pixel buffer: contents are not compared). Runs in time independent
    of the radius: two running sums per pass. Message thread only. */
class CachedBlur
{
public:
    /** Radii above 254 pixels blur as 254. */
    explicit CachedBlur (size_t radius);

    /** The blurred copy of source, as an ARGB image; valid until the next call. An invalid source gives
        an invalid image. */
    const juce::Image& render (const juce::Image& source);

    /** Blurs an ARGB image in place: rows, then columns, each with offsets -r..r weighted
        (r + 1 - |k|) / (r + 1)^2, the pixels beyond an edge equal to the edge pixel. All four channels
        alike, each result rounded to the nearest integer. */
    static void tentBlur (juce::Image& argbImage, int radius);

private:
    int radius;
    juce::Image source, blurred;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CachedBlur)
};
} // namespace melatonin
