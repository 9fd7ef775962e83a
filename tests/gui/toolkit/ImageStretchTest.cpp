/*
 * Compares stretchImage with what juce::Graphics draws for the same stretch, on random pictures
 * scaled up, down and not at all. A second test uses a tiny picture with known colours to pin down
 * the edges, where the two differ on purpose, and the handling of a target that is not ARGB.
 */
#include "gui/toolkit/ImageStretch.h"
#include "gui/support/ImageProbe.h"

#include <gtest/gtest.h>

namespace
{
/** A picture with detail in every channel: bands of colour and alpha, premultiplied as drawn. */
juce::Image patterned (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    // The fixed seed gives the same picture on every run, so a failure can be repeated. Alpha is
    // drawn from 128 to 255, which leaves no pixel fully transparent.
    juce::Random random (7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                                  (juce::uint8) random.nextInt (256), (juce::uint8) (128 + random.nextInt (128))));
    return image;
}
} // namespace

TEST (ImageStretch, drawsWhatTheRendererDrawsForAPlainStretch)
{
    struct Case
    {
        const char* what;
        int fromWidth, fromHeight, toWidth, toHeight;
    };
    const Case cases[] = {
        { "a quarter-size blur over its backdrop", 40, 25, 160, 100 },
        { "a scale that is no whole number", 33, 17, 100, 61 },
        { "one row and one column", 1, 1, 30, 20 },
        { "the same size", 24, 16, 24, 16 },
        { "smaller", 50, 40, 20, 16 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto source = patterned (c.fromWidth, c.fromHeight);

        juce::Image expected (juce::Image::ARGB, c.toWidth, c.toHeight, true);
        {
            juce::Graphics g (expected);
            g.drawImage (source, expected.getBounds().toFloat(), juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit));
        }

        juce::Image stretched (juce::Image::ARGB, c.toWidth, c.toHeight, true);
        vandrelith::stretchImage (source, stretched);

        // The renderer's fixed point rounds a little differently, and it fades the outermost pixels of
        // an upscale towards transparent where ours holds the edge: compare inside those.
        const auto inner = stretched.getBounds().reduced (c.toWidth > c.fromWidth ? 2 : 0, c.toHeight > c.fromHeight ? 2 : 0);
        // Enlarging 40 x 25 to 160 x 100 compares the inner 156 x 96 pixels; the same-size and
        // smaller cases are compared whole.
        EXPECT_LE (vandrelith::test::channelDistance (stretched.getClippedImage (inner), expected.getClippedImage (inner)), 3);
    }
}

TEST (ImageStretch, holdsTheEdgesAndLeavesOtherFormatsAlone)
{
    juce::Image source (juce::Image::ARGB, 2, 1, true);
    source.setPixelAt (0, 0, juce::Colours::red);
    source.setPixelAt (1, 0, juce::Colours::blue);
    juce::Image stretched (juce::Image::ARGB, 8, 3, true);
    vandrelith::stretchImage (source, stretched);
    // Two source pixels spread over eight columns: the outermost columns must keep pure red and
    // blue, with no fading.
    for (int y = 0; y < 3; ++y)
    {
        EXPECT_EQ (stretched.getPixelAt (0, y), juce::Colours::red) << "row " << y;
        EXPECT_EQ (stretched.getPixelAt (7, y), juce::Colours::blue) << "row " << y;
    }

    juce::Image rgb (juce::Image::RGB, 4, 4, true);
    vandrelith::stretchImage (source, rgb);
    // A cleared RGB image reads as black, so a pixel that is still black shows that nothing was
    // drawn into it.
    EXPECT_EQ (rgb.getPixelAt (1, 1), juce::Colours::black);
}
