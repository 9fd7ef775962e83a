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
/** The window at the stored size of a fresh instance. */
constexpr WindowSize defaultSize { 1000, 681 };
constexpr WindowSize minimumSize { 500, 340 };
constexpr WindowSize maximumSize { 2000, 1362 };
/** The colour that fills most of the editor. */
constexpr uint32_t backgroundColour = 0x101214;

/** The size the editor settles at after a host asks for `requested`. */
inline WindowSize sizeAfterHostRequest (WindowSize requested)
{
    const auto clamp = [] (int value, int low, int high) { return value < low ? low : (value > high ? high : value); };
    return { clamp (requested.width, minimumSize.width, maximumSize.width),
             clamp (requested.height, minimumSize.height, maximumSize.height) };
}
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
