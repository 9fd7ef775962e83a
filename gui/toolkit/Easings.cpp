#include "gui/toolkit/Easings.h"

#include <algorithm>
#include <cmath>

namespace vandrelith
{
namespace
{
    // One coordinate of the Bezier curve with end points 0 and 1 and control values a and b, at parameter t.
    double bezier (double a, double b, double t) noexcept
    {
        const auto u = 1.0 - t;
        return 3.0 * u * u * t * a + 3.0 * u * t * t * b + t * t * t;
    }

    double bezierSlope (double a, double b, double t) noexcept
    {
        const auto u = 1.0 - t;
        return 3.0 * u * u * a + 6.0 * u * t * (b - a) + 3.0 * t * t * (1.0 - b);
    }
}

float Easings::cubicBezier (float x1, float y1, float x2, float y2, float progress) noexcept
{
    if (! (progress > 0.0f))
        return 0.0f;
    if (progress >= 1.0f)
        return 1.0f;

    // x(t) rises monotonically for control x in [0, 1]: Newton steps from a good start, then
    // bisection where the slope is too flat for Newton to be safe.
    const auto x = (double) progress;
    auto t = x;

    for (int i = 0; i < 8; ++i)
    {
        const auto error = bezier (x1, x2, t) - x;
        if (std::abs (error) < 1.0e-7)
            return (float) bezier (y1, y2, t);

        const auto slope = bezierSlope (x1, x2, t);
        if (std::abs (slope) < 1.0e-6)
            break;
        t = std::clamp (t - error / slope, 0.0, 1.0);
    }

    double lo = 0.0, hi = 1.0;
    t = x;
    for (int i = 0; i < 40; ++i)
    {
        const auto value = bezier (x1, x2, t);
        if (std::abs (value - x) < 1.0e-7)
            break;
        (value < x ? lo : hi) = t;
        t = 0.5 * (lo + hi);
    }

    return (float) bezier (y1, y2, t);
}

Easings::Curve Easings::createCubicBezier (float x1, float y1, float x2, float y2)
{
    x1 = std::clamp (x1, 0.0f, 1.0f);
    x2 = std::clamp (x2, 0.0f, 1.0f);
    return [=] (float progress) { return cubicBezier (x1, y1, x2, y2, progress); };
}

Easings::Curve Easings::createEaseIn()
{
    return createCubicBezier (0.42f, 0.0f, 1.0f, 1.0f);
}

Easings::Curve Easings::createEaseOut()
{
    return createCubicBezier (0.0f, 0.0f, 0.58f, 1.0f);
}

Easings::Curve Easings::createLinear()
{
    return [] (float progress) { return std::clamp (progress, 0.0f, 1.0f); };
}
} // namespace vandrelith
