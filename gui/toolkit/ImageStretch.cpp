/*
 * Resamples one ARGB image to the size of another with integer arithmetic. Two tables, one for
 * columns and one for rows, are computed first and name the source pixels and blend weight for
 * each destination position. Each needed source row is then widened into a 16-bit buffer, and
 * pairs of those buffers are mixed into destination rows from top to bottom. That order lets the
 * lower buffer of one pair serve as the upper buffer of the next.
 */
#include "gui/toolkit/ImageStretch.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vandrelith
{
namespace
{
// Each pass adds 8 fractional bits. A widened channel is at most 255 * 256 = 65280, which fits
// uint16_t, and the second pass stays within uint32_t.
constexpr int weightBits = 8;
constexpr int weightOne = 1 << weightBits;

/** Where a destination pixel's centre falls between two source pixels, with the second one's weight. */
struct Tap
{
    int first, second, weight;
};

std::vector<Tap> tapsFor (int sourceSize, int destinationSize)
{
    std::vector<Tap> taps ((size_t) destinationSize);
    const auto step = (double) sourceSize / (double) destinationSize;
    for (int i = 0; i < destinationSize; ++i)
    {
        // Halves align pixel centres, and the clamp repeats edge pixels. Stretching 2 pixels to 4
        // gives positions 0, 0.25, 0.75 and 1, so the weights are 0, 64, 192 and 0.
        const auto at = std::clamp (((double) i + 0.5) * step - 0.5, 0.0, (double) (sourceSize - 1));
        const auto first = (int) at;
        const auto weight = (int) ((at - first) * weightOne + 0.5);
        taps[(size_t) i] = { first, std::min (first + 1, sourceSize - 1), weight };
    }
    return taps;
}

/** One source row stretched across: four channels per pixel, scaled by weightOne. */
void stretchRow (const uint8_t* row, const std::vector<Tap>& taps, std::vector<uint16_t>& out)
{
    auto* o = out.data();
    for (const auto& tap : taps)
    {
        const auto* a = row + 4 * tap.first;
        const auto* b = row + 4 * tap.second;
        for (int c = 0; c < 4; ++c)
            *o++ = (uint16_t) (a[c] * (weightOne - tap.weight) + b[c] * tap.weight);
    }
}
} // namespace

void stretchImage (const juce::Image& source, juce::Image& destination)
{
    if (! source.isValid() || ! destination.isValid() || source.getFormat() != juce::Image::ARGB
        || destination.getFormat() != juce::Image::ARGB)
        return;

    const auto width = destination.getWidth(), height = destination.getHeight();
    const auto columns = tapsFor (source.getWidth(), width);
    const auto rows = tapsFor (source.getHeight(), height);

    const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (destination, juce::Image::BitmapData::writeOnly);

    // The two source rows around the current destination row, stretched across: each source row is
    // stretched once however many destination rows it serves.
    std::vector<uint16_t> upper ((size_t) width * 4), lower ((size_t) width * 4);
    // No row has index -1, so the first pass fills both buffers.
    int upperRow = -1, lowerRow = -1;

    for (int y = 0; y < height; ++y)
    {
        const auto& tap = rows[(size_t) y];
        if (tap.first != upperRow)
        {
            // When the pair moves down one source row, the old lower row becomes the upper one,
            // and swapping saves stretching it again.
            if (tap.first == lowerRow)
            {
                std::swap (upper, lower);
                std::swap (upperRow, lowerRow);
            }
            else
            {
                stretchRow (from.getLinePointer (tap.first), columns, upper);
                upperRow = tap.first;
            }
        }
        if (tap.second != lowerRow)
        {
            stretchRow (from.getLinePointer (tap.second), columns, lower);
            lowerRow = tap.second;
        }

        auto* out = to.getLinePointer (y);
        const auto w1 = (uint32_t) tap.weight, w0 = (uint32_t) (weightOne - tap.weight);
        // Half of the final divisor, 65536, makes the shift round to nearest instead of down.
        constexpr uint32_t half = 1u << (2 * weightBits - 1);
        for (size_t i = 0; i < (size_t) width * 4; ++i)
            out[i] = (uint8_t) ((upper[i] * w0 + lower[i] * w1 + half) >> (2 * weightBits));
    }
}
} // namespace vandrelith
