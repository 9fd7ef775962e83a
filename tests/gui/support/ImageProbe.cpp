/*
 * Renders components or drawing code into images and measures the result, so tests can compare
 * pixels without a screen. The measuring functions read an image through read-only bitmap data and
 * leave it unchanged. Counting and averaging share one rule for the area they look at, and
 * comparing images builds on the distance between two colours.
 */
#include "ImageProbe.h"

#include <cstdlib>

namespace vandrelith::test
{
namespace
{
    juce::Rectangle<int> clipTo (const juce::Image& image, juce::Rectangle<int> area)
    {
        // An empty area stands for the whole image. An area that lies entirely outside gives an
        // empty result, so the loops over it do nothing.
        return area.isEmpty() ? image.getBounds() : area.getIntersection (image.getBounds());
    }
}

juce::Image paintToImage (juce::Component& component)
{
    // A component without a size still gets an image of one pixel, because an image needs at least
    // that. It starts out cleared to transparent.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

juce::Image paintWith (int width, int height, const std::function<void (juce::Graphics&)>& paint, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    juce::Graphics g (image);
    if (! background.isTransparent())
        g.fillAll (background);
    paint (g);
    return image;
}

int channelDistance (juce::Colour a, juce::Colour b) noexcept
{
    // The largest difference of the four channels, not their sum: if red differs by 2 and blue by
    // 5, the distance is 5.
    return juce::jmax (std::abs ((int) a.getAlpha() - (int) b.getAlpha()), std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()), std::abs ((int) a.getBlue() - (int) b.getBlue()));
}

int channelDistance (const juce::Image& a, const juce::Image& b)
{
    return channelDistanceOutside (a, b, {});
}

int channelDistanceOutside (const juce::Image& a, const juce::Image& b, const juce::RectangleList<int>& region)
{
    // Images of different size count as entirely different, 255 being the largest distance a
    // channel can have.
    if (a.getBounds() != b.getBounds())
        return 255;

    const juce::Image::BitmapData pixelsA (a, juce::Image::BitmapData::readOnly), pixelsB (b, juce::Image::BitmapData::readOnly);
    int distance = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (! region.containsPoint ({ x, y }))
                distance = juce::jmax (distance, channelDistance (pixelsA.getPixelColour (x, y), pixelsB.getPixelColour (x, y)));
    return distance;
}

int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& test, juce::Rectangle<int> area)
{
    const auto region = clipTo (image, area);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    int count = 0;

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (test (pixels.getPixelColour (x, y)))
                ++count;

    return count;
}

int countPixelsNear (const juce::Image& image, juce::Colour colour, int tolerance, juce::Rectangle<int> area)
{
    return countPixels (image, [&] (juce::Colour c) { return channelDistance (c, colour) <= tolerance; }, area);
}

juce::Rectangle<int> boundsOfOpaquePixels (const juce::Image& image, int alphaThreshold)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // The edges start inside out, so the first matching pixel sets all four; right stays at -1
    // when none is found.
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if ((int) pixels.getPixelColour (x, y).getAlpha() > alphaThreshold)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }

    // The edges are the last matching pixels, so one is added: a single pixel at (3, 5) gives a
    // rectangle at (3, 5) of size 1 by 1.
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

juce::Colour averageColour (const juce::Image& image, juce::Rectangle<int> area)
{
    const auto region = clipTo (image, area);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    double a = 0, r = 0, g = 0, b = 0;

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
        {
            const auto c = pixels.getPixelColour (x, y);
            a += c.getAlpha();
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
        }

    // At least 1, so an empty region gives transparent black and no division by zero. Channels are
    // averaged separately, without weighting by alpha: one opaque pixel with red 200 and one clear
    // pixel average to red 100.
    const auto n = juce::jmax (1.0, (double) region.getWidth() * region.getHeight());
    return juce::Colour ((juce::uint8) juce::roundToInt (r / n), (juce::uint8) juce::roundToInt (g / n),
                         (juce::uint8) juce::roundToInt (b / n), (juce::uint8) juce::roundToInt (a / n));
}
} // namespace vandrelith::test
