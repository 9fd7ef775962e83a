#pragma once

#include <atomic>
#include <vector>

namespace vandrelith
{
/** The raw parameter values a cell draws from, each paired with the copy the cell last drew. The
    cell's timer scans it and repaints when anything moved; the poller owns neither side. */
struct ParamPoller
{
    struct Entry
    {
        std::atomic<float>* raw; // the parameter tree's value: written by whichever thread sets the parameter, read here
        float* cache;            // a member of the owning cell, message thread only
    };

    /** Appends the pair when both pointers are set (a parameter the tree does not know adds nothing).
        The cache is left as the owner initialised it. */
    void watch (std::atomic<float>* raw, float* cache);

    /** Copies every value that moved by more than 1e-4 into its cache; true when any did. Every entry
        is visited, so one scan brings all caches up to date. */
    bool scan() noexcept;

    std::vector<Entry> entries;
};
} // namespace vandrelith
