#pragma once

#include "EditorHostWindow.h"
#include "HostTestSupport.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

/** What a host sees of the editor today, in one place: a changed editor changes these and adds its
    own assertions to the tests that use them. */
namespace editorFromTheHost
{
/** The window at the stored size of a fresh instance: the 1000 x 681 content in a 5 pixel surround. */
constexpr WindowSize defaultSize { 1010, 691 };
/** The windows around the smallest and largest content (700 and 1300 pixels wide). */
constexpr WindowSize minimumSize { 708, 485 };
constexpr WindowSize maximumSize { 1312, 897 };
/** The dark theme's window and header background, which the editor shows in many places. */
constexpr uint32_t backgroundColour = 0x252528;

/** Points of the editor at its default size, counted from its top left corner (the content sits in a
    5 pixel surround); the settings popup lies right under the header while no tooltip bar shows. */
struct Point { int x, y; };
constexpr Point subLayerGear { 5 + 33, 5 + 338 };      // the sub layer cell's gear
constexpr Point settingsGear { 5 + 13, 5 + 19 };       // the header's gear
constexpr Point pitchButton { 5 + 43, 5 + 19 };        // the header's pitch-detection button
constexpr Point productLogo { 5 + 190, 5 + 19 };       // the header's product logo, which does nothing
/** Where the note of the unavailable pitch-detection button shows (left, top, right, bottom): right
    under the header, from 8 pixels off the editor's left edge, over the spectrum's dark background. */
constexpr int pitchNoteArea[] = { 14, 5 + 39 + 8, 200, 5 + 39 + 24 };
constexpr Point lightThemeButton { 229, 89 };          // "LIGHT" in the settings popup
constexpr Point audioSettingsButton { 5 + 77, 5 + 338 }; // "Audio Settings...", in the stand-alone application only
/** The settings popup's rows of choices (left, top, right, bottom): the popup's frosted panel shows
    what lies beneath, so the rows' texts and outlines are what tells that it is open. */
constexpr int settingsRowsArea[] = { 5 + 22, 5 + 80, 5 + 258, 5 + 286 };

/** The editor has drawn itself: its background shows in many places but not everywhere (its window
    is all background until the first picture), and little of the host's black (the editor's own
    surround is a thin black frame). */
inline bool showsTheEditor (const WindowPixels& pixels)
{
    const auto background = pixels.shareNear (backgroundColour, 3);
    return background > 0.05 && background < 0.9 && pixels.shareNear (0x000000, 0) < 0.3;
}

/** A size a host asks for, and the size the editor settles at: the width decides, the height
    follows at the 1000 : 681 aspect within the limits. */
struct HostRequest
{
    WindowSize requested, settled;
};

constexpr HostRequest hostRequests[] = {
    { { 1200, 800 }, { 1200, 821 } },
    { { 700, 480 }, minimumSize },
    { minimumSize, minimumSize },
    { maximumSize, maximumSize },
    { { 3000, 3000 }, maximumSize },
    { { 100, 100 }, minimumSize },
    { { 3000, 100 }, maximumSize },
};
} // namespace editorFromTheHost

/** The share of pixels that differ by more than `tolerance` in some channel between two captures of
    the same area. */
inline double changedShare (const WindowPixels& before, const WindowPixels& after, int x0, int y0, int x1, int y1, int tolerance = 24)
{
    int changed = 0, total = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++total)
        {
            const auto a = before.at (x, y), b = after.at (x, y);
            for (int shift : { 0, 8, 16 })
                if (std::abs ((int) ((a >> shift) & 0xff) - (int) ((b >> shift) & 0xff)) > tolerance)
                {
                    ++changed;
                    break;
                }
        }
    return total > 0 ? (double) changed / total : 0.0;
}

/** Writes a capture into $VANDRELITH_HOST_CAPTURES/<name>.png when that folder is set, to look at
    what a test saw. */
inline void keepCapture (const WindowPixels& pixels, const std::string& name)
{
    if (const auto* folder = std::getenv ("VANDRELITH_HOST_CAPTURES"))
        pixels.writePng (std::string (folder) + "/" + name + ".png");
}

/** Plays noise through a host block after block on a thread of its own, as a host's audio thread
    does, until destroyed. */
class AudioThread
{
public:
    AudioThread (VstHost& host, int blockSize)
        : thread ([this, &host, blockSize]
          {
              auto block = noiseBlock (2, blockSize, 1);
              while (! stopping.load())
              {
                  auto audio = block;
                  host.process (audio);
                  std::this_thread::sleep_for (std::chrono::milliseconds (2));
              }
          })
    {
    }

    ~AudioThread()
    {
        stopping = true;
        thread.join();
    }

private:
    std::atomic<bool> stopping { false };
    std::thread thread;
};
