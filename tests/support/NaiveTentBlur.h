#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <vector>

/** The tent blur written straight from its definition, 2r + 1 taps per pixel, for the blur's tests and
    benchmark to compare against: rows, then columns, offsets -r..r weighted (r + 1 - |k|) / (r + 1)^2,
    pixels beyond an edge equal to the edge pixel, every channel rounded to 8 bits after each pass. */
inline void naiveTentBlur (juce::Image& argb, int r)
{
    const juce::Image::BitmapData pixels (argb, juce::Image::BitmapData::readWrite);
    const auto norm = 1.0 / ((r + 1.0) * (r + 1.0));

    auto pass = [&] (int lines, int length, auto&& at)
    {
        std::vector<uint8_t> copy ((size_t) length * 4);

        for (int line = 0; line < lines; ++line)
        {
            for (int i = 0; i < length; ++i)
                for (int c = 0; c < 4; ++c)
                    copy[(size_t) i * 4 + (size_t) c] = at (line, i)[c];

            for (int i = 0; i < length; ++i)
                for (int c = 0; c < 4; ++c)
                {
                    double sum = 0.0;

                    for (int k = -r; k <= r; ++k)
                        sum += (r + 1 - std::abs (k)) * norm * copy[(size_t) juce::jlimit (0, length - 1, i + k) * 4 + (size_t) c];

                    at (line, i)[c] = (uint8_t) std::lround (sum);
                }
        }
    };

    pass (pixels.height, pixels.width, [&] (int y, int x) { return pixels.getPixelPointer (x, y); });
    pass (pixels.width, pixels.height, [&] (int x, int y) { return pixels.getPixelPointer (x, y); });
}

/** Premultiplied noise with smooth and sharp parts, so that both rounding and edges are exercised. */
inline juce::Image blurTestImage (int width, int height, int seed)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Random random (seed);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto alpha = (uint8_t) ((x * 7 + y * 3) % 5 == 0 ? 255 : random.nextInt (256));
            image.setPixelAt (x, y, juce::Colour ((uint8_t) random.nextInt (256), (uint8_t) random.nextInt (256),
                                                  (uint8_t) ((x / 4 + y / 4) % 2 * 255), alpha));
        }

    return image;
}
