#pragma once

#include <cmath>
#include <vector>

/** True when no sample of the block is infinite or not a number. */
inline bool allFinite (const std::vector<std::vector<float>>& block)
{
    for (const auto& channel : block)
        for (auto sample : channel)
            if (! std::isfinite (sample))
                return false;
    return true;
}
