#pragma once

#include <deque>
#include <vector>

namespace vandrelith
{
/** Shares the message thread among the live views of every editor open in the process: they all
    paint on it, one frame after another, and a host drives it in short idle calls. Each editor
    reports what its frames cost; from the frames of the last second the pacer gives the shortest time
    between two refreshes of one live view, so that the editors' frames together take at most a set
    share of the thread. When painting falls behind (more editors, slower frames, a busy machine),
    the interval grows and frames are dropped instead of piling up inside one host call. Message
    thread only. */
class FramePacer
{
public:
    /** The pacer of this process, which every editor shares. */
    static FramePacer& shared();

    /** One frame of an editor (any stable identity of it): when it ended and what it took, in
        milliseconds of the editor's clock. */
    void frameDrawn (const void* editor, double endMs, double costMs);

    /** A frame of the process ran at the time given: the editors' updates, and the paints of the
        editors whose turn it is. While frames are counted, the frames drawn are shared among them,
        as editors taking turns do not all draw on every frame. */
    void frameRan (double nowMs);

    /** The shortest time between two refreshes of one live view, at the time given. */
    double refreshIntervalMs (double nowMs);

    /** Whether a view that last refreshed at lastMs may refresh at nowMs. */
    bool isDue (double lastMs, double nowMs) { return nowMs - lastMs >= refreshIntervalMs (nowMs); }

    /** Forgets every frame. */
    void reset()
    {
        frames.clear();
        framesRun.clear();
    }

    static constexpr double windowMs = 1000.0;
    static constexpr double budgetShare = 0.75;        // of the thread, for the frames of all editors
    static constexpr double shortestIntervalMs = 14.0; // as fast as a live spectrum ever refreshes
    static constexpr double longestIntervalMs = 100.0; // ten frames a second at the least

private:
    struct Frame
    {
        const void* editor;
        double endMs, costMs;
    };

    void forgetBefore (double nowMs);

    std::deque<Frame> frames; // oldest first
    std::deque<double> framesRun; // when each frame of the process ran, oldest first
    std::vector<const void*> editorsSeen;
};
} // namespace vandrelith
