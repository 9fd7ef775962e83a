/*
 * Checks a cached image blur against a slow reference kernel and checks when it blurs again. Each
 * case renders a generated image, blurs a copy with the reference, and compares the two channel by
 * channel. The cache is keyed on the pixel buffer, so the tests tell apart equal images and equal
 * handles.
 */
#include "gui/toolkit/CachedBlur.h"
#include "support/NaiveTentBlur.h"

#include <gtest/gtest.h>

namespace
{
// Reads four bytes per pixel and takes its loop bounds from the first image alone, so both images
// need a four-byte format and the second must be at least as large.
int largestChannelDifference (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    int largest = 0;

    for (int y = 0; y < pa.height; ++y)
        for (int x = 0; x < pa.width; ++x)
            for (int c = 0; c < 4; ++c)
                largest = std::max (largest, std::abs ((int) pa.getPixelPointer (x, y)[c] - (int) pb.getPixelPointer (x, y)[c]));

    return largest;
}
} // namespace

TEST (CachedBlur, agreesWithTheNaiveTentKernelWithinOneStepPerChannel)
{
    struct Case { int width, height, radius; };
    const Case cases[] = {
        { 31, 49, 10 },  // the backdrop's radius on a small snapshot
        { 78, 124, 40 }, // the modal layer's radius
        { 5, 3, 40 },    // radius far beyond the image: every tap past the edge is the edge pixel
        { 64, 1, 5 },    // a single row
        { 1, 1, 3 },
        { 17, 23, 1 },
        { 17, 23, 0 },   // radius 0 leaves the image as it is
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height) + " r " + juce::String (c.radius));
        const auto source = blurTestImage (c.width, c.height, c.width * 31 + c.radius);

        auto expected = source.createCopy();
        naiveTentBlur (expected, c.radius);

        melatonin::CachedBlur blur ((size_t) c.radius);
        const auto& blurred = blur.render (source);

        // These two asserts come before the pixel comparison because it would otherwise read the
        // wrong bytes or run past the smaller image.
        ASSERT_EQ (blurred.getFormat(), juce::Image::ARGB);
        ASSERT_EQ (blurred.getBounds(), source.getBounds());
        EXPECT_LE (largestChannelDifference (blurred, expected), 1);

        if (c.radius == 0)
        {
            EXPECT_EQ (largestChannelDifference (blurred, source), 0);
        }
    }
}

TEST (CachedBlur, blursAgainOnlyForADifferentPixelBuffer)
{
    melatonin::CachedBlur blur (4);
    const auto source = blurTestImage (20, 10, 1);

    // Comparing juce::Image objects with == compares the shared pixel buffer, not the contents.
    // The copied handle keeps this first result alive for the later comparison.
    const auto first = blur.render (source); // shares the blurred pixels
    EXPECT_TRUE (blur.render (source) == first);
    EXPECT_NE (first, source);

    const auto lookalike = source.createCopy(); // equal contents, another buffer
    const auto second = blur.render (lookalike);
    EXPECT_FALSE (second == first);
    EXPECT_EQ (largestChannelDifference (second, first), 0);
}

TEST (CachedBlur, takesRgbImagesAndGivesNothingForNothing)
{
    melatonin::CachedBlur blur (3);
    EXPECT_FALSE (blur.render ({}).isValid());

    juce::Image rgb (juce::Image::RGB, 12, 8, false);
    // An opaque colour has the same channels once premultiplied, so the RGB to ARGB conversion
    // must be exact.
    rgb.clear (rgb.getBounds(), juce::Colour (0xFF3060C0));
    const auto& blurred = blur.render (rgb);

    ASSERT_EQ (blurred.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (blurred.getPixelAt (0, 0), juce::Colour (0xFF3060C0)); // a flat image stays flat, edges too
    EXPECT_EQ (blurred.getPixelAt (11, 7), juce::Colour (0xFF3060C0));
}
