#pragma once

#include <functional>

namespace vandrelith
{
/** Easing curves for animations: each maps linear progress 0..1 to eased progress, 0 to 0 and 1 to 1. */
struct Easings
{
    using Curve = std::function<float (float)>;

    /** The cubic Bezier curve from (0, 0) to (1, 1) through the control points (x1, y1) and (x2, y2),
        as style sheets define timing functions; x1 and x2 lie in [0, 1]. */
    static Curve createCubicBezier (float x1, float y1, float x2, float y2);

    /** Starts slowly: cubic Bezier (0.42, 0, 1, 1). */
    static Curve createEaseIn();

    /** Ends slowly: cubic Bezier (0, 0, 0.58, 1). */
    static Curve createEaseOut();

    static Curve createLinear();

    /** The same curve as a plain function, for callers that evaluate it without building one. */
    static float cubicBezier (float x1, float y1, float x2, float y2, float progress) noexcept;
};
} // namespace vandrelith
