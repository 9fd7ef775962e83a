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
    in order, and every later request of it at once. Asked to, it reports a size it applied late.
    Runs on a thread of its own until destroyed; throws when the display has a window manager
    already. */
class LaggingWindowManager
{
public:
    explicit LaggingWindowManager (const std::string& displayName);
    ~LaggingWindowManager();

    LaggingWindowManager (const LaggingWindowManager&) = delete;
    LaggingWindowManager& operator= (const LaggingWindowManager&) = delete;

    /** The next size it applies to a window, it reports to the window's owner only after the owner
        has answered the change, as a busy window manager's report comes: the next request of that
        window for another size (the owner's answer) is held, the owner is told the size applied once
        more, and the held request is applied with the window's next request (the owner's answer to
        that report). */
    void reportTheNextSizeLate() { lateReportWanted = true; }

private:
    void run (struct _XDisplay* display);

    std::atomic<bool> stopping { false }, lateReportWanted { false };
    std::thread thread;
};
