#include "EditorTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
namespace fs = std::filesystem;

constexpr int settleMs = 30000; // the most a wait may take (a large picture under valgrind); each ends when its sight is there

/** The header's preset browser button, at the editor's default size. */
constexpr editorFromTheHost::Point browserButton { 5 + 331, 5 + 19 };
/** The colour of the large picture: nothing else in the editor or the default picture has it. */
constexpr uint32_t magenta = 0xff00ff;

std::vector<unsigned char> readBytes (const fs::path& file)
{
    std::ifstream in (file, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

void writeBytes (const fs::path& file, const std::vector<unsigned char>& bytes)
{
    std::ofstream out (file, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
}

void writeBigEndian32 (unsigned char* to, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        to[i] = (unsigned char) (value >> (24 - 8 * i));
}

/** A PNG of one colour, as the tests' capture writer writes it. */
void writePng (const fs::path& file, int width, int height, uint32_t colour)
{
    WindowPixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.rgb.assign ((size_t) width * (size_t) height, colour);
    if (! pixels.writePng (file.string()))
        throw std::runtime_error ("cannot write " + file.string());
}

/** Packs in the plug-in's data root, each with a picture of its own: a large one, two damaged ones
    and one that declares 100000 x 100000 pixels. Removed again when the test ends. */
struct PicturedPacks
{
    PicturedPacks()
    {
        const fs::path root = std::getenv ("XDG_DATA_HOME");
        presets = root / "ZORV Audio" / "presets" / "Vandrelith";
        thumbnails = root / "ZORV Audio" / "settings" / "Vandrelith" / "thumbnails";
        fs::create_directories (thumbnails);
        for (const auto* pack : packs)
            fs::create_directories (presets / pack);

        writePng (thumbnails / "A Large.png", 2048, 1536, magenta);

        const auto small = thumbnails / "B Cut.png";
        writePng (small, 300, 200, 0x20a0a0);
        auto bytes = readBytes (small);
        bytes.resize (bytes.size() / 2);
        writeBytes (small, bytes);

        bytes = readBytes (thumbnails / "A Large.png");
        for (size_t i = 60; i < bytes.size() - 20; i += 7)
            bytes[i] ^= 0x5a; // inside the pixel data: zlib meets garbage
        writeBytes (thumbnails / "C Garbled.png", bytes);

        // The header of a small picture, rewritten to declare 100000 x 100000 pixels (CRC recomputed).
        writePng (thumbnails / "D Huge.png", 64, 48, 0x20a0a0);
        bytes = readBytes (thumbnails / "D Huge.png");
        writeBigEndian32 (bytes.data() + 16, 100000);
        writeBigEndian32 (bytes.data() + 20, 100000);
        writeBigEndian32 (bytes.data() + 29, (uint32_t) ::crc32 (0, bytes.data() + 12, 17));
        writeBytes (thumbnails / "D Huge.png", bytes);
    }

    ~PicturedPacks()
    {
        std::error_code ignored;
        for (const auto* pack : packs)
        {
            fs::remove_all (presets / pack, ignored);
            fs::remove (thumbnails / (std::string (pack) + ".png"), ignored);
        }
    }

    static constexpr const char* packs[] = { "A Large", "B Cut", "C Garbled", "D Huge" };
    fs::path presets, thumbnails;
};

/** Opens the editor at its default size and the browser in it; false when either did not show. */
bool openBrowser (EditorHostWindow& editor)
{
    if (! editor.open() || ! editor.idleUntil ([&] { return editor.editorHasPainted(); }, settleMs))
        return false;

    // The browser lies over the whole editor: most of the window changes when it opens.
    const auto before = editor.capture();
    editor.click (browserButton.x, browserButton.y);
    return editor.idleUntil ([&] { return changedShare (before, editor.capture(), 0, 0, before.width, before.height) > 0.3; }, settleMs);
}
} // namespace

TEST (PackPicturesInTheHost, theBrowserDrawsDamagedHugeAndLargePicturesAndTheEditorClosesWhileTheyAreDecoded)
{
    const PicturedPacks packs;

    // The pictures arrive after the browser has opened; the damaged ones give the default picture.
    {
        VstHost host (pluginPath());
        EditorHostWindow editor (host);
        ASSERT_TRUE (openBrowser (editor));
        EXPECT_TRUE (editor.idleUntil ([&] { return editor.capture().shareNear (magenta, 24) > 0.003; }, settleMs))
            << "the large picture never showed on its card";
        keepCapture (editor.capture(), "browser-with-pack-pictures");
        editor.close();
    }

    // Closed while the pictures are being decoded: in the same host, then with the host going too.
    VstHost host (pluginPath());
    for (int round = 0; round < 3; ++round)
    {
        EditorHostWindow editor (host);
        ASSERT_TRUE (openBrowser (editor));
        editor.close();
    }
    {
        VstHost another (pluginPath());
        EditorHostWindow editor (another);
        ASSERT_TRUE (openBrowser (editor));
    }
}
