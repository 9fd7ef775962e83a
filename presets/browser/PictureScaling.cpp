#include "presets/browser/PictureScaling.h"

#include <cmath>
#include <vector>

namespace plain_preset_manager::gui::presets::picture_scaling
{
namespace
{
bool isEmpty (juce::Point<int> size)
{
    return size.x <= 0 || size.y <= 0;
}

/** How much the placement scales the picture to draw it into the area. */
double drawnScale (juce::Point<int> pictureSize, juce::Point<int> areaSize, Placement placement)
{
    const auto sx = (double) areaSize.x / pictureSize.x;
    const auto sy = (double) areaSize.y / pictureSize.y;
    return placement == Placement::fit ? juce::jmin (sx, sy) : juce::jmax (sx, sy);
}

// Rounded up, less a hair of floating-point noise: a whole number of pixels stays that number.
int pixelsCovering (double length)
{
    return juce::jmax (1, (int) std::ceil (length - 1.0e-6));
}

/** For each pixel of a line scaled from `from` to `to` pixels (to <= from): the source pixels it
    covers and how much of each, a box filter that sums to one. */
struct Coverage
{
    int first = 0;
    std::vector<float> weights;
};

std::vector<Coverage> coverageOf (int from, int to)
{
    std::vector<Coverage> pixels ((size_t) to);
    const auto ratio = (double) from / to;
    for (int i = 0; i < to; ++i)
    {
        const auto start = i * ratio;
        const auto end = (i + 1) * ratio;
        auto& pixel = pixels[(size_t) i];
        pixel.first = (int) start;
        for (auto source = pixel.first; source < from && source < end; ++source)
        {
            const auto covered = juce::jmin (end, source + 1.0) - juce::jmax (start, (double) source);
            pixel.weights.push_back ((float) (covered / ratio));
        }
    }
    return pixels;
}

/** The picture resampled to size with a box filter, on pixels of its own. It only reads and writes
    pixel memory: the decoder thread may still run it while the framework shuts down, so it must not
    reach the framework's renderer (which brings in its font cache). */
juce::Image resample (const juce::Image& picture, juce::Point<int> size)
{
    const auto columns = coverageOf (picture.getWidth(), size.x);
    const auto rows = coverageOf (picture.getHeight(), size.y);

    juce::Image scaled (picture.getFormat(), size.x, size.y, false);
    const juce::Image::BitmapData from (picture, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (scaled, juce::Image::BitmapData::writeOnly);
    const auto stride = from.pixelStride;

    // Across first, into one line of sums per source row, then down.
    std::vector<float> across ((size_t) (picture.getHeight() * size.x * stride));
    for (int y = 0; y < picture.getHeight(); ++y)
    {
        const auto* line = from.getLinePointer (y);
        auto* sums = across.data() + (size_t) (y * size.x * stride);
        for (const auto& column : columns)
        {
            for (size_t k = 0; k < column.weights.size(); ++k)
                for (int c = 0; c < stride; ++c)
                    sums[c] += column.weights[k] * line[(column.first + (int) k) * stride + c];
            sums += stride;
        }
    }

    for (int y = 0; y < size.y; ++y)
    {
        const auto& row = rows[(size_t) y];
        auto* out = to.getLinePointer (y);
        for (int i = 0; i < size.x * stride; ++i)
        {
            auto sum = 0.0f;
            for (size_t k = 0; k < row.weights.size(); ++k)
                sum += row.weights[k] * across[(size_t) ((row.first + (int) k) * size.x * stride + i)];
            out[i] = (juce::uint8) juce::jlimit (0, 255, (int) std::lround (sum));
        }
    }
    return scaled;
}
} // namespace

juce::Rectangle<int> visiblePart (juce::Point<int> pictureSize, juce::Point<int> areaSize, Placement placement)
{
    const juce::Rectangle<int> whole (pictureSize.x, pictureSize.y);
    if (placement == Placement::fit || isEmpty (pictureSize) || isEmpty (areaSize))
        return whole;

    const auto scale = drawnScale (pictureSize, areaSize, placement);
    const auto width = juce::jlimit (1, pictureSize.x, juce::roundToInt (areaSize.x / scale));
    const auto height = juce::jlimit (1, pictureSize.y, juce::roundToInt (areaSize.y / scale));
    return whole.withSizeKeepingCentre (width, height);
}

juce::Point<int> keptSize (juce::Point<int> pictureSize, juce::Point<int> areaSize, Placement placement)
{
    if (isEmpty (pictureSize))
        return {};

    const auto part = visiblePart (pictureSize, areaSize, placement);
    if (isEmpty (areaSize))
        return { part.getWidth(), part.getHeight() };

    const auto scale = juce::jmin (1.0, drawnScale (pictureSize, areaSize, placement));
    return { juce::jmin (part.getWidth(), pixelsCovering (part.getWidth() * scale)),
             juce::jmin (part.getHeight(), pixelsCovering (part.getHeight() * scale)) };
}

juce::Image scaleDown (const juce::Image& picture, juce::Rectangle<int> part, juce::Point<int> size)
{
    part = part.getIntersection (picture.getBounds());
    if (! picture.isValid() || part.isEmpty() || isEmpty (size))
        return {};

    size = { juce::jmin (size.x, part.getWidth()), juce::jmin (size.y, part.getHeight()) };

    // One step from the picture's own pixels: steps before it (halvings, say) would widen the
    // filter by up to half as much again and blur what is kept. The result has pixels of its own,
    // never holding on to the whole decoded picture.
    return resample (picture.getClippedImage (part), size);
}
} // namespace plain_preset_manager::gui::presets::picture_scaling
