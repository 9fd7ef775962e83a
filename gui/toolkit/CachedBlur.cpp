#include "gui/toolkit/CachedBlur.h"

#include <cstdint>
#include <vector>

namespace melatonin
{
namespace
{
constexpr int channels = 4;
constexpr int maxRadius = 254;
static_assert (256ull * (maxRadius + 1) * (maxRadius + 1) * (maxRadius + 1) * (maxRadius + 1) < (1ull << 40));

/** The tent over a line is two boxes of r + 1 taps in a row. The first box runs over the line extended
    by r edge pixels at each end, so the second box sees exactly what the tent would at the edges. All
    sums are integers, so each result is the exactly rounded weighted mean. */
class LineBlur
{
public:
    explicit LineBlur (int radiusToUse)
        : r (radiusToUse),
          divisor ((uint32_t) (r + 1) * (uint32_t) (r + 1)),
          // (sum + divisor / 2) * reciprocal >> 40 equals (sum + divisor / 2) / divisor while that
          // numerator, at most 256 * divisor, stays below 2^40 / divisor: radius up to maxRadius
          reciprocal (((uint64_t) 1 << 40) / divisor + 1)
    {
    }

    void run (uint8_t* line, size_t step, int length)
    {
        const auto extended = length + 2 * r;
        const auto firstBox = length + r;
        extendedLine.resize ((size_t) extended * channels);
        boxed.resize ((size_t) firstBox * channels);

        for (int t = 0; t < extended; ++t)
        {
            const auto* pixel = line + (size_t) juce::jlimit (0, length - 1, t - r) * step;

            for (int c = 0; c < channels; ++c)
                extendedLine[(size_t) t * channels + (size_t) c] = pixel[c];
        }

        runningBox (extendedLine.data(), boxed.data(), firstBox);

        uint32_t sum[channels] = {};

        for (int n = 0; n <= r; ++n)
            for (int c = 0; c < channels; ++c)
                sum[c] += boxed[(size_t) n * channels + (size_t) c];

        for (int i = 0;; ++i)
        {
            auto* out = line + (size_t) i * step;

            for (int c = 0; c < channels; ++c)
                out[c] = (uint8_t) (((uint64_t) (sum[c] + divisor / 2) * reciprocal) >> 40);

            if (i + 1 == length)
                break;

            const auto* entering = boxed.data() + (size_t) (i + r + 1) * channels;
            const auto* leaving = boxed.data() + (size_t) i * channels;

            for (int c = 0; c < channels; ++c)
                sum[c] += entering[c] - leaving[c];
        }
    }

private:
    /** out[j] = in[j] + ... + in[j + r], for j from 0 to count - 1. */
    void runningBox (const uint32_t* in, uint32_t* out, int count) const
    {
        uint32_t sum[channels] = {};

        for (int m = 0; m <= r; ++m)
            for (int c = 0; c < channels; ++c)
                sum[c] += in[(size_t) m * channels + (size_t) c];

        for (int j = 0;; ++j)
        {
            for (int c = 0; c < channels; ++c)
                out[(size_t) j * channels + (size_t) c] = sum[c];

            if (j + 1 == count)
                break;

            for (int c = 0; c < channels; ++c)
                sum[c] += in[(size_t) (j + r + 1) * channels + (size_t) c] - in[(size_t) j * channels + (size_t) c];
        }
    }

    const int r;
    const uint32_t divisor;
    const uint64_t reciprocal;
    std::vector<uint32_t> extendedLine, boxed;
};
} // namespace

CachedBlur::CachedBlur (size_t radiusToUse)
    : radius ((int) juce::jmin (radiusToUse, (size_t) maxRadius))
{
}

const juce::Image& CachedBlur::render (const juce::Image& newSource)
{
    if (newSource == source && (blurred.isValid() || ! newSource.isValid()))
        return blurred;

    source = newSource;

    if (! source.isValid())
    {
        blurred = {};
        return blurred;
    }

    blurred = source.getFormat() == juce::Image::ARGB ? source.createCopy()
                                                      : source.convertedToFormat (juce::Image::ARGB);
    tentBlur (blurred, radius);
    return blurred;
}

void CachedBlur::tentBlur (juce::Image& image, int radius)
{
    jassert (image.getFormat() == juce::Image::ARGB);

    radius = juce::jmin (radius, maxRadius);

    if (radius <= 0 || ! image.isValid())
        return;

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    const auto pixelStep = (size_t) pixels.pixelStride;
    const auto lineStep = (size_t) pixels.lineStride;
    LineBlur blur (radius);

    for (int y = 0; y < pixels.height; ++y)
        blur.run (pixels.getLinePointer (y), pixelStep, pixels.width);

    for (int x = 0; x < pixels.width; ++x)
        blur.run (pixels.getPixelPointer (x, 0), lineStep, pixels.height);
}
} // namespace melatonin
