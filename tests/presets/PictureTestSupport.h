#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstring>
#include <functional>
#include <vector>

/** Pack pictures for tests: whole PNG and JPEG files of one colour, and the damaged, oversized and
    false ones a user or an archive may bring, made by editing whole files byte by byte. */
namespace picture_test
{
using Bytes = juce::MemoryBlock;

inline Bytes encode (juce::ImageFileFormat&& format, const juce::Image& image)
{
    juce::MemoryOutputStream out;
    format.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

inline juce::Image plainImage (int width, int height, juce::Colour colour)
{
    juce::Image image (colour.isOpaque() ? juce::Image::RGB : juce::Image::ARGB, width, height, false);
    image.clear (image.getBounds(), colour);
    return image;
}

inline Bytes png (int width, int height, juce::Colour colour) { return encode (juce::PNGImageFormat(), plainImage (width, height, colour)); }

inline Bytes jpeg (int width, int height, juce::Colour colour)
{
    juce::JPEGImageFormat format;
    format.setQuality (1.0f);
    return encode (std::move (format), plainImage (width, height, colour));
}

inline void write (const juce::File& file, const Bytes& bytes)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.getData(), bytes.getSize());
    if (bytes.isEmpty())
        file.create(); // the framework deletes a file it is asked to replace with nothing
}

inline juce::uint8* at (Bytes& bytes, size_t offset) { return static_cast<juce::uint8*> (bytes.getData()) + offset; }

inline juce::uint32 crc32 (const juce::uint8* data, size_t size)
{
    juce::uint32 crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void writeBigEndian32 (juce::uint8* to, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        to[i] = (juce::uint8) (value >> (24 - 8 * i));
}

/** The offset of a PNG chunk's length field (its type follows, then its data). */
inline size_t findPngChunk (const Bytes& bytes, const char* type)
{
    for (size_t offset = 8; offset + 12 <= bytes.getSize();)
    {
        const auto* chunk = static_cast<const juce::uint8*> (bytes.getData()) + offset;
        const auto length = juce::ByteOrder::bigEndianInt (chunk);
        if (std::memcmp (chunk + 4, type, 4) == 0)
            return offset;
        offset += 12 + length;
    }
    return bytes.getSize();
}

/** Recomputes a chunk's CRC after its data was changed, so only the data is wrong. */
inline void resealPngChunk (Bytes& bytes, size_t offset)
{
    const auto length = juce::ByteOrder::bigEndianInt (at (bytes, offset));
    writeBigEndian32 (at (bytes, offset + 8 + length), crc32 (at (bytes, offset + 4), 4 + length));
}

/** A whole PNG whose header declares another size (with a correct CRC, so only the size is wrong). */
inline Bytes pngDeclaring (int width, int height)
{
    auto bytes = png (64, 48, juce::Colours::teal);
    const auto header = findPngChunk (bytes, "IHDR");
    writeBigEndian32 (at (bytes, header + 8), (juce::uint32) width);
    writeBigEndian32 (at (bytes, header + 12), (juce::uint32) height);
    resealPngChunk (bytes, header);
    return bytes;
}

/** A PNG whose compressed pixel data is garbage, in a chunk with a correct CRC. */
inline Bytes pngWithCorruptPixelData()
{
    auto bytes = png (64, 48, juce::Colours::teal);
    const auto data = findPngChunk (bytes, "IDAT");
    const auto length = juce::ByteOrder::bigEndianInt (at (bytes, data));
    for (juce::uint32 i = 2; i < length; ++i)
        *at (bytes, data + 8 + i) = (juce::uint8) (0x5a ^ (i * 31));
    resealPngChunk (bytes, data);
    return bytes;
}

/** A PNG whose header chunk no longer matches its CRC. */
inline Bytes pngWithBadHeaderCrc()
{
    auto bytes = png (64, 48, juce::Colours::teal);
    *at (bytes, findPngChunk (bytes, "IHDR") + 16) ^= 0x01;
    return bytes;
}

/** The offset of the first JPEG marker of that kind (0xff then the code). */
inline size_t findJpegMarker (const Bytes& bytes, juce::uint8 code)
{
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    for (size_t i = 2; i + 1 < bytes.getSize(); ++i)
        if (data[i] == 0xff && data[i + 1] == code)
            return i;
    return bytes.getSize();
}

/** A JPEG whose frame header declares another size. */
inline Bytes jpegDeclaring (int width, int height)
{
    auto bytes = jpeg (64, 48, juce::Colours::teal);
    auto frame = findJpegMarker (bytes, 0xc0);
    if (frame == bytes.getSize())
        frame = findJpegMarker (bytes, 0xc2);
    *at (bytes, frame + 5) = (juce::uint8) (height >> 8);
    *at (bytes, frame + 6) = (juce::uint8) height;
    *at (bytes, frame + 7) = (juce::uint8) (width >> 8);
    *at (bytes, frame + 8) = (juce::uint8) width;
    return bytes;
}

/** A JPEG whose headers are whole and whose picture data is junk (and never ends). */
inline Bytes jpegWithJunkAfterHeader()
{
    auto bytes = jpeg (256, 192, juce::Colours::teal);
    const auto scan = findJpegMarker (bytes, 0xda);
    const auto scanHeaderLength = (size_t) ((*at (bytes, scan + 2) << 8) | *at (bytes, scan + 3));
    const auto dataStart = scan + 2 + scanHeaderLength;
    juce::Random random (29);
    for (auto i = dataStart; i < bytes.getSize(); ++i)
        *at (bytes, i) = (juce::uint8) random.nextInt (256);
    return bytes;
}

inline Bytes truncated (const Bytes& bytes, double keptShare)
{
    return Bytes (bytes.getData(), (size_t) ((double) bytes.getSize() * keptShare));
}

inline Bytes text (const char* content) { return Bytes (content, std::strlen (content)); }

/** A file a pack may be given as its picture that must never give one. */
struct BadPicture
{
    const char* name;      // what the case is
    const char* extension; // the file's extension, as the library sees it
    std::function<Bytes()> make;
};

inline std::vector<BadPicture> badPictures()
{
    return {
        { "a truncated PNG", ".png", [] { return truncated (png (256, 192, juce::Colours::teal), 0.6); } },
        { "a PNG cut inside its header", ".png", [] { return truncated (png (64, 48, juce::Colours::teal), 0.05); } },
        { "a PNG with garbage pixel data", ".png", [] { return pngWithCorruptPixelData(); } },
        { "a PNG whose header fails its CRC", ".png", [] { return pngWithBadHeaderCrc(); } },
        { "a PNG declaring 100000 x 100000 pixels", ".png", [] { return pngDeclaring (100000, 100000); } },
        { "a PNG wider than 4096 pixels", ".png", [] { return pngDeclaring (4097, 16); } },
        { "a truncated JPEG", ".jpg", [] { return truncated (jpeg (256, 192, juce::Colours::teal), 0.6); } },
        { "a JPEG with junk after its header", ".jpeg", [] { return jpegWithJunkAfterHeader(); } },
        { "a JPEG taller than 4096 pixels", ".jpg", [] { return jpegDeclaring (16, 5000); } },
        { "a JPEG declaring 65535 x 65535 pixels", ".jpg", [] { return jpegDeclaring (65535, 65535); } },
        { "an empty file", ".png", [] { return Bytes(); } },
        { "a text file named like a PNG", ".png", [] { return text ("these are the notes of the pack, not a picture\n"); } },
        { "a PNG signature and nothing else", ".png", [] { return Bytes ("\x89PNG\r\n\x1a\n", 8); } },
    };
}
} // namespace picture_test
