#include "presets/PackPictureReader.h"

#include "presets/RegularFile.h"

#include <png.h>

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstring>
#include <jerror.h>
#include <jpeglib.h>

namespace plain_preset_manager::presets
{
namespace
{
constexpr unsigned char pngSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
constexpr unsigned char jpegSignature[] = { 0xff, 0xd8, 0xff };

// A progressive JPEG may announce scan after scan, each a pass over the whole picture; a hundred
// is many times what any real encoder writes.
constexpr int largestJpegScanCount = 100;
// What libjpeg may allocate for one picture (a progressive one keeps every coefficient).
constexpr long largestJpegWorkingBytes = 192L * 1024 * 1024;

template <size_t n>
bool startsWith (const void* data, size_t size, const unsigned char (&signature)[n])
{
    return size >= n && std::memcmp (data, signature, n) == 0;
}

bool isAcceptedSize (juce::int64 width, juce::int64 height)
{
    return width > 0 && height > 0 && width <= PackPictureReader::largestSide && height <= PackPictureReader::largestSide;
}

/** Straight alpha (what libpng gives) to the framework's premultiplied pixels. */
void premultiply (juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < pixels.height; ++y)
    {
        auto* p = pixels.getLinePointer (y);
        for (int x = 0; x < pixels.width; ++x, p += pixels.pixelStride)
        {
            const auto alpha = (unsigned) p[3];
            for (int c = 0; c < 3; ++c)
                p[c] = (juce::uint8) ((p[c] * alpha + 127) / 255);
        }
    }
}

//==============================================================================
// PNG through libpng's simplified interface, which catches every libpng error itself.
struct PngImage
{
    PngImage (const void* data, size_t size)
    {
        image.version = PNG_IMAGE_VERSION;
        begun = png_image_begin_read_from_memory (&image, data, size) != 0;
    }

    ~PngImage() { png_image_free (&image); }

    png_image image {};
    bool begun = false;
};

std::optional<PackPictureReader::Header> readPngHeader (const void* data, size_t size)
{
    PngImage png (data, size);
    if (! png.begun || ! isAcceptedSize (png.image.width, png.image.height))
        return std::nullopt;
    return PackPictureReader::Header { PackPictureReader::Format::png, (int) png.image.width, (int) png.image.height };
}

juce::Image decodePng (const void* data, size_t size)
{
    PngImage png (data, size);
    if (! png.begun || ! isAcceptedSize (png.image.width, png.image.height))
        return {};

    // The framework's pixels in memory: blue, green, red (and alpha) on this little-endian machine.
    const auto hasAlpha = (png.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.image.format = hasAlpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;

    juce::Image picture (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, (int) png.image.width, (int) png.image.height, false);
    {
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
        if (png_image_finish_read (&png.image, nullptr, pixels.data, (png_int_32) pixels.lineStride, nullptr) == 0)
            return {};
    }

    if (hasAlpha)
        premultiply (picture);
    return picture;
}

//==============================================================================
// JPEG through libjpeg, whose errors leave the library by a long jump back into decodeJpeg. Every
// value that changes after the jump point lives in JpegRead, outside the jumping frame.
struct JpegRead
{
    struct Errors
    {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
        bool damaged = false;
    };

    jpeg_decompress_struct info {};
    Errors errors {};
    jpeg_progress_mgr progress {};
    bool created = false;
    bool headerOnly = false;
    unsigned int shrink = 1;
    PackPictureReader::Header header { PackPictureReader::Format::jpeg };
    juce::Image picture;
    juce::uint8* pixels = nullptr;
    size_t lineStride = 0;
    juce::HeapBlock<JSAMPLE> cmykLine;

    ~JpegRead()
    {
        if (created)
            jpeg_destroy_decompress (&info);
    }
};

[[noreturn]] void leaveOnJpegError (j_common_ptr info)
{
    std::longjmp (reinterpret_cast<JpegRead::Errors*> (info->err)->jump, 1);
}

void keepJpegMessagesQuiet (j_common_ptr) {}

void noteJpegWarning (j_common_ptr info, int level)
{
    if (level >= 0)
        return; // a trace message

    // Data the decoder had to guess at (a picture cut short, a lost marker, bad codes) would show
    // as grey or smeared parts; such a file counts as damaged, and decoding the rest of it would
    // only cost time.
    switch (info->err->msg_code)
    {
        case JWRN_HIT_MARKER:
        case JWRN_JPEG_EOF:
        case JWRN_MUST_RESYNC:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_NOT_SEQUENTIAL:
        case JWRN_BOGUS_PROGRESSION:
            reinterpret_cast<JpegRead::Errors*> (info->err)->damaged = true;
            leaveOnJpegError (info);
        default:
            break;
    }
}

void limitJpegScans (j_common_ptr common)
{
    const auto* info = reinterpret_cast<j_decompress_ptr> (common);
    if (info->input_scan_number > largestJpegScanCount)
        leaveOnJpegError (common);
}

/** Adobe's CMYK (stored inverted, as every common encoder writes it) or plain CMYK to BGR. */
void cmykToBgr (const JSAMPLE* cmyk, juce::uint8* bgr, int width, bool inverted)
{
    for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3)
    {
        const auto ink = [inverted] (JSAMPLE v) { return inverted ? (unsigned) v : 255u - v; };
        const auto k = ink (cmyk[3]);
        bgr[0] = (juce::uint8) ((ink (cmyk[2]) * k + 127) / 255);
        bgr[1] = (juce::uint8) ((ink (cmyk[1]) * k + 127) / 255);
        bgr[2] = (juce::uint8) ((ink (cmyk[0]) * k + 127) / 255);
    }
}

/** Runs libjpeg over the bytes; false on any error. Only JpegRead changes across the jump. */
bool runJpeg (JpegRead& read, const void* data, size_t size)
{
    read.info.err = jpeg_std_error (&read.errors.manager);
    read.errors.manager.error_exit = leaveOnJpegError;
    read.errors.manager.output_message = keepJpegMessagesQuiet;
    read.errors.manager.emit_message = noteJpegWarning;

    if (setjmp (read.errors.jump) != 0)
        return false;

    jpeg_create_decompress (&read.info);
    read.created = true;
    read.info.mem->max_memory_to_use = largestJpegWorkingBytes;
    read.progress.progress_monitor = limitJpegScans;
    read.info.progress = &read.progress;

    jpeg_mem_src (&read.info, static_cast<const unsigned char*> (data), (unsigned long) size);
    if (jpeg_read_header (&read.info, TRUE) != JPEG_HEADER_OK || ! isAcceptedSize (read.info.image_width, read.info.image_height))
        return false;

    read.header.width = (int) read.info.image_width;
    read.header.height = (int) read.info.image_height;
    if (read.headerOnly)
        return true;

    const auto cmyk = read.info.jpeg_color_space == JCS_CMYK || read.info.jpeg_color_space == JCS_YCCK;
    read.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    read.info.scale_num = 1;
    read.info.scale_denom = read.shrink;
    jpeg_start_decompress (&read.info);

    const auto width = (int) read.info.output_width;
    const auto height = (int) read.info.output_height;
    if (width != (read.header.width + (int) read.shrink - 1) / (int) read.shrink
        || height != (read.header.height + (int) read.shrink - 1) / (int) read.shrink)
        return false;

    read.picture = juce::Image (juce::Image::RGB, width, height, false);
    {
        const juce::Image::BitmapData pixels (read.picture, juce::Image::BitmapData::writeOnly);
        read.pixels = pixels.data;
        read.lineStride = (size_t) pixels.lineStride;
    }
    if (cmyk)
        read.cmykLine.malloc ((size_t) width * 4);

    while (read.info.output_scanline < read.info.output_height)
    {
        auto* line = read.pixels + read.info.output_scanline * read.lineStride;
        JSAMPROW row = cmyk ? read.cmykLine.get() : line;
        if (jpeg_read_scanlines (&read.info, &row, 1) != 1)
            return false;
        if (cmyk)
            cmykToBgr (read.cmykLine.get(), line, width, read.info.saw_Adobe_marker != 0);
    }

    jpeg_finish_decompress (&read.info);
    return ! read.errors.damaged;
}

std::optional<PackPictureReader::Header> readJpegHeader (const void* data, size_t size)
{
    JpegRead read;
    read.headerOnly = true;
    if (! runJpeg (read, data, size))
        return std::nullopt;
    return read.header;
}

juce::Image decodeJpeg (const void* data, size_t size, int shrink)
{
    JpegRead read;
    read.shrink = (unsigned int) (shrink == 2 || shrink == 4 || shrink == 8 ? shrink : 1);
    if (! runJpeg (read, data, size))
        return {};
    return read.picture;
}
} // namespace

//==============================================================================
std::optional<PackPictureReader::Header> PackPictureReader::readHeader (const void* data, size_t size)
{
    if (data == nullptr || (juce::int64) size > largestFileBytes)
        return std::nullopt;
    if (startsWith (data, size, pngSignature))
        return readPngHeader (data, size);
    if (startsWith (data, size, jpegSignature))
        return readJpegHeader (data, size);
    return std::nullopt;
}

juce::Image PackPictureReader::decode (const void* data, size_t size, int shrink)
{
    if (data == nullptr || (juce::int64) size > largestFileBytes)
        return {};
    if (startsWith (data, size, pngSignature))
        return decodePng (data, size);
    if (startsWith (data, size, jpegSignature))
        return decodeJpeg (data, size, shrink);
    return {};
}

juce::Image PackPictureReader::read (const juce::File& file)
{
    const auto bytes = RegularFile::read (file, largestFileBytes);
    if (! bytes)
        return {};
    return decode (bytes->getData(), bytes->getSize());
}
} // namespace plain_preset_manager::presets
