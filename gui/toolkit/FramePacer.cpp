#include "gui/toolkit/FramePacer.h"

#include <algorithm>

namespace vandrelith
{
FramePacer& FramePacer::shared()
{
    static FramePacer pacer;
    return pacer;
}

void FramePacer::frameDrawn (const void* editor, double endMs, double costMs)
{
    forgetBefore (endMs);
    frames.push_back ({ editor, endMs, std::max (0.0, costMs) });
}

void FramePacer::forgetBefore (double nowMs)
{
    // A clock that went back by more than the window (a test's clock started again) leaves nothing
    // to compare with; a time read just before the last frame ended is no such jump.
    if (! frames.empty() && nowMs < frames.back().endMs - windowMs)
        frames.clear();
    if (! framesRun.empty() && nowMs < framesRun.back() - windowMs)
        framesRun.clear();

    while (! frames.empty() && frames.front().endMs < nowMs - windowMs)
        frames.pop_front();
    while (! framesRun.empty() && framesRun.front() < nowMs - windowMs)
        framesRun.pop_front();
}

void FramePacer::frameRan (double nowMs)
{
    forgetBefore (nowMs);
    framesRun.push_back (nowMs);
}

double FramePacer::refreshIntervalMs (double nowMs)
{
    forgetBefore (nowMs);
    if (frames.empty())
        return shortestIntervalMs;

    auto& editors = editorsSeen;
    editors.clear();
    double totalCost = 0.0;
    for (const auto& frame : frames)
    {
        totalCost += frame.costMs;
        if (std::find (editors.begin(), editors.end(), frame.editor) == editors.end())
            editors.push_back (frame.editor);
    }

    // One frame of the process per interval, at what one costs, fills the budget: the frames drawn
    // shared among the frames run, or, where these are not counted, every editor drawing one.
    const auto costPerFrame = framesRun.empty() ? (double) editors.size() * totalCost / (double) frames.size()
                                                : totalCost / (double) framesRun.size();
    const auto interval = costPerFrame / budgetShare;
    return std::clamp (interval, shortestIntervalMs, longestIntervalMs);
}
} // namespace vandrelith
