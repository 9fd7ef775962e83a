/*
 * Pairs raw parameter values with a cell's cached copies and reports when they drift apart.
 */
#include "gui/mixer/ParamPoller.h"

#include <cmath>

namespace vandrelith
{
void ParamPoller::watch (std::atomic<float>* raw, float* cache)
{
    if (raw != nullptr && cache != nullptr)
        entries.push_back ({ raw, cache });
}

bool ParamPoller::scan() noexcept
{
    constexpr float threshold = 1.0e-4f;
    bool changed = false;

    for (const auto& entry : entries)
    {
        const auto value = entry.raw->load (std::memory_order_relaxed);
        // The comparison is with the cached copy, so slow drift adds up until it passes the
        // threshold.
        if (std::abs (value - *entry.cache) > threshold)
        {
            *entry.cache = value;
            changed = true;
        }
    }

    return changed;
}
} // namespace vandrelith
