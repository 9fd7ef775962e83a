/*
 * Turns colours into pixel values through the channel masks of several visuals and compares them
 * with values worked out by hand.
 */
#include "gui/shell/NativeWindow.h"

#include <gtest/gtest.h>

TEST (NativeWindow, aBackgroundColourBecomesThePixelOfAnyTrueColourVisualByItsMasks)
{
    struct Case
    {
        const char* visual;
        unsigned long redMask, greenMask, blueMask;
        int depth;
        juce::uint32 argb;
        unsigned long pixel;
    };
    // A level is scaled to the width of its mask: 128 of 255 is 15.6 of 31, so 16, and 31.6 of 63,
    // so 32. Cutting off instead of rounding would give 15 and 31.
    const Case cases[] = {
        { "24 bits, red highest", 0xff0000, 0x00ff00, 0x0000ff, 24, 0xff252528, 0x252528 },
        { "24 bits, blue highest", 0x0000ff, 0x00ff00, 0xff0000, 24, 0xff252528, 0x282525 },
        { "32 bits: the alpha bits opaque", 0xff0000, 0x00ff00, 0x0000ff, 32, 0xff252528, 0xff252528 },
        { "16 bits, 5-6-5, white", 0xf800, 0x07e0, 0x001f, 16, 0xffffffff, 0xffff },
        { "16 bits, 5-6-5, levels rounded to the nearest", 0xf800, 0x07e0, 0x001f, 16, 0xff808080, 16ul << 11 | 32ul << 5 | 16ul },
        { "30 bits, ten a channel", 0x3ff00000, 0x000ffc00, 0x000003ff, 30, 0xffff0000, 0x3ff00000 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vandrelith::NativeWindow::pixelFor (juce::Colour (c.argb), c.redMask, c.greenMask, c.blueMask, c.depth), c.pixel)
            << c.visual;
}
