#pragma once

#include <atomic>
#include <string>
#include <thread>

/** A window manager of a test's own for a display without one, that lags as a busy one does. It
    maps a window when asked and tells its owner where it put it (a synthetic ConfigureNotify, as a
    window manager sends), applies the moves and resizes asked of a window it has not mapped at
    once, and holds those asked of a mapped window until one of them asks for another size than the
    first one it holds (its owner answering a geometry it read meanwhile, which is what a busy window
    manager shows it, or another client resizing it). Then it applies all it holds for that window,
    in order, and every later request of it at once. Runs on a thread of its own until destroyed;
    throws when the display has a window manager already. */
class LaggingWindowManager
{
public:
    explicit LaggingWindowManager (const std::string& displayName);
    ~LaggingWindowManager();

    LaggingWindowManager (const LaggingWindowManager&) = delete;
    LaggingWindowManager& operator= (const LaggingWindowManager&) = delete;

private:
    void run (struct _XDisplay* display);

    std::atomic<bool> stopping { false };
    std::thread thread;
};
