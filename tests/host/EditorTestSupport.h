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

/** The editor has drawn itself: its background shows in many places and little of the host's black
    (the editor's own surround is a thin black frame). */
inline bool showsTheEditor (const WindowPixels& pixels)
{
    return pixels.shareNear (backgroundColour, 3) > 0.05 && pixels.shareNear (0x000000, 0) < 0.3;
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
