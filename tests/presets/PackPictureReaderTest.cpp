/*
 * Tests the reader that turns PNG and JPEG data into images, with pictures made in memory and with
 * files on disk. Data passes through a header check, which gives format and size or nothing, and
 * through decoding, which gives an image or an invalid one. Limits apply at both stages: 4096
 * pixels a side is accepted and 4097 is not, and a file over the byte limit gives no picture.
 */
#include "PictureTestSupport.h"
#include "PresetTestSupport.h"
#include "presets/PackPictureReader.h"

#include <gtest/gtest.h>

#include <unistd.h>

using preset_test::TemporaryFolder;
using Reader = plain_preset_manager::presets::PackPictureReader;

namespace
{
/** The colour at a pixel, within the rounding a lossy encoder allows. */
void expectColourNear (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance)
{
    // Compares the channels one by one, alpha included. A tolerance of 0 asks for the exact
    // colour, as a lossless PNG must give.
    const auto c = image.getPixelAt (x, y);
    EXPECT_NEAR (c.getRed(), expected.getRed(), tolerance);
    EXPECT_NEAR (c.getGreen(), expected.getGreen(), tolerance);
    EXPECT_NEAR (c.getBlue(), expected.getBlue(), tolerance);
    EXPECT_NEAR (c.getAlpha(), expected.getAlpha(), tolerance);
}
} // namespace

TEST (PackPictureReader, wholePngAndJpegFilesDecodeWithTheirSizeAndColours)
{
    const juce::Colour amber (0xFFF2A03D);
    // Images with transparency are held with their colours multiplied by alpha, so reading a pixel
    // back can be slightly off even from a PNG; hence the tolerance of 2 below.
    const auto halfRed = juce::Colours::red.withAlpha (0.5f);

    // The pictures of the largest size are 4096 long on one side and very narrow on the other,
    // which reaches the limit for width and for height with few pixels.
    const struct
    {
        const char* name;
        picture_test::Bytes bytes;
        Reader::Format format;
        int width, height;
        juce::Colour colour;
        int tolerance;
        bool transparent;
    } cases[] = {
        { "an opaque PNG", picture_test::png (300, 200, amber), Reader::Format::png, 300, 200, amber, 0, false },
        { "a PNG with transparency", picture_test::png (40, 30, halfRed), Reader::Format::png, 40, 30, halfRed, 2, true },
        { "a JPEG", picture_test::jpeg (320, 240, amber), Reader::Format::jpeg, 320, 240, amber, 4, false },
        { "a PNG of the largest size", picture_test::png (4096, 1, amber), Reader::Format::png, 4096, 1, amber, 0, false },
        { "a JPEG of the largest size", picture_test::jpeg (8, 4096, amber), Reader::Format::jpeg, 8, 4096, amber, 4, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto header = Reader::readHeader (c.bytes.getData(), c.bytes.getSize());
        // Stops the test here on failure, because the lines below read from the header.
        ASSERT_TRUE (header.has_value());
        EXPECT_EQ (header->format, c.format);
        EXPECT_EQ (header->width, c.width);
        EXPECT_EQ (header->height, c.height);

        const auto image = Reader::decode (c.bytes.getData(), c.bytes.getSize());
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
        // An opaque picture must come without an alpha channel, not merely with full alpha.
        EXPECT_EQ (image.hasAlphaChannel(), c.transparent);
        expectColourNear (image, c.width / 2, c.height / 2, c.colour, c.tolerance);
    }
}

// The last argument asks for a picture reduced by that factor. It is a permission, not a promise:
// a JPEG follows it for 1, 2, 4 and 8, a PNG ignores it, so callers must look at the size they
// get.
TEST (PackPictureReader, aJpegMayComeSmallerWhileAPngAlwaysComesWhole)
{
    const juce::Colour amber (0xFFF2A03D);
    // Odd sizes, so that halving leaves a remainder and the rounding shows.
    const auto jpeg = picture_test::jpeg (321, 241, amber);
    const auto png = picture_test::png (321, 241, amber);

    for (const auto shrink : { 1, 2, 4, 8 })
    {
        SCOPED_TRACE (shrink);
        const auto smaller = Reader::decode (jpeg.getData(), jpeg.getSize(), shrink);
        ASSERT_TRUE (smaller.isValid());
        // Sizes are rounded up: by 2 the picture is 161 by 121, by 8 it is 41 by 31. Rounding down
        // would give 160 by 120 and 40 by 30.
        EXPECT_EQ (smaller.getWidth(), (321 + shrink - 1) / shrink);
        EXPECT_EQ (smaller.getHeight(), (241 + shrink - 1) / shrink);
        expectColourNear (smaller, smaller.getWidth() / 2, smaller.getHeight() / 2, amber, 4);
        EXPECT_EQ (Reader::decode (png.getData(), png.getSize(), shrink).getWidth(), 321);
    }

    // A factor of 3 is ignored and the whole picture comes back, not one 107 pixels wide.
    EXPECT_EQ (Reader::decode (jpeg.getData(), jpeg.getSize(), 3).getWidth(), 321) << "only halvings";
}

// Bad input has one outcome, an invalid image, whatever is wrong with it.
TEST (PackPictureReader, damagedOversizedAndFalsePicturesGiveNoPicture)
{
    for (const auto& bad : picture_test::badPictures())
    {
        SCOPED_TRACE (bad.name);
        const auto bytes = bad.make();
        EXPECT_FALSE (Reader::decode (bytes.getData(), bytes.getSize()).isValid());
    }

    // Where the header already says no, the pixels are never looked at.
    for (const auto& declared : { picture_test::pngDeclaring (100000, 100000), picture_test::pngDeclaring (4097, 16),
                                  picture_test::jpegDeclaring (16, 5000) })
        EXPECT_FALSE (Reader::readHeader (declared.getData(), declared.getSize()).has_value());
}

TEST (PackPictureReader, filesAreReadOnlyUpToTheirLimit)
{
    const TemporaryFolder folder;
    const auto picture = folder.root.getChildFile ("cover.png");
    picture_test::write (picture, picture_test::png (16, 16, juce::Colours::teal));
    // Shows that the small picture is accepted, so the refusal of its enlarged copy must come from
    // the size.
    EXPECT_TRUE (Reader::isReadable (picture));

    // The same picture with a tail beyond the file limit (sparse: nothing is written).
    const auto huge = folder.root.getChildFile ("huge.png");
    ASSERT_TRUE (picture.copyFileTo (huge));
    // Growing a file this way fills the new part with zeros that take no disk space. It ends one
    // byte over the limit, while the picture at its front is still whole.
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), (off_t) Reader::largestFileBytes + 1), 0);
    EXPECT_FALSE (Reader::read (huge).isValid());

    EXPECT_FALSE (Reader::isReadable (folder.root.getChildFile ("missing.png")));
    // A folder is refused just like a missing file.
    EXPECT_FALSE (Reader::isReadable (folder.root));
}
