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

    while (! frames.empty() && frames.front().endMs < nowMs - windowMs)
        frames.pop_front();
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

    // Every editor drawing one frame per interval, at the mean cost of a frame, fills the budget.
    const auto meanCost = totalCost / (double) frames.size();
    const auto interval = (double) editors.size() * meanCost / budgetShare;
    return std::clamp (interval, shortestIntervalMs, longestIntervalMs);
}
} // namespace vandrelith
