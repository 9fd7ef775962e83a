#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace vandrelith
{
/** Whether two values are the same within single-precision rounding: equal when either is infinite
    and both are identical; otherwise when they differ by at most the smallest normal float, or by at
    most one epsilon relative to the larger magnitude. NaN equals nothing. (The framework's helper of
    the same name uses a different tolerance.) */
inline bool approximatelyEqual (float a, float b) noexcept
{
    if (std::isinf (a) || std::isinf (b))
        return a == b;

    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<float>::min()
           || difference <= std::max (std::abs (a), std::abs (b)) * std::numeric_limits<float>::epsilon();
}
} // namespace vandrelith
