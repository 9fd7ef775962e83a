/*
 * Computes a slider's tick row in three steps: place the ticks, decide for each whether it is lit
 * and how far it has faded, then add the centre mark and thumbs. All sizes grow with the UI scale,
 * and the result depends on the input alone.
 */
#include "gui/toolkit/TickRow.h"

#include <algorithm>
#include <cmath>

namespace vandrelith
{
TickRow TickRow::layout (const Input& in)
{
    TickRow row;
    const auto s = in.scale;
    const auto inset = in.inset ? 2.0f * s : 0.0f;
    const auto start = in.x + inset;
    const auto end = in.x + in.width - inset;
    const auto length = end - start;

    // Written as a negation so that a NaN length also returns the empty row, without thumbs.
    if (! (length > 0.0f))
        return row;

    const auto w1 = 0.55f * s;
    const auto spacing = 6.0f * w1;
    row.centreY = in.y + in.height * 0.5f;
    row.centreX = in.x + in.width * 0.5f;
    row.litWidth = w1;
    row.idleWidth = (in.lightTheme ? 1.9f : 1.0f) * w1;
    row.tickHalfHeight = (in.shortThumb ? 3.45f : 5.0f) * s;
    const auto overhang = (in.shortThumb ? 2.1527998f : 0.8f) * s;

    std::vector<float> positions;
    if (inset == 0.0f)
    {
        // Stretches the spacing so that ticks land on both ends. At scale 1 and length 100, 100 /
        // 3.3 gives 30 intervals, so 31 ticks about 3.33 apart.
        const auto intervals = std::max (1, (int) std::floor (length / spacing));
        for (int i = 0; i <= intervals; ++i)
            positions.push_back (start + (float) i * length / (float) intervals);
    }
    else
    {
        // Here the spacing stays fixed, and the small tolerance keeps a last tick that rounding
        // pushed just past the end.
        for (auto p = start + w1 * 0.5f; p <= end + 0.01f * spacing; p += spacing)
            positions.push_back (p);
    }

    const auto cx = row.centreX;
    const auto litTick = [] (float x, float fade) { return Tick { x, true, fade }; };
    const auto idleTick = [] (float x) { return Tick { x, false, 1.0f }; };

    for (const auto p : positions)
    {
        if (! in.twoValues)
        {
            const auto v = in.value;
            // Fade is 0 at the value and grows towards the start. The divisor is at least 1, so a
            // value at the start cannot divide by zero.
            if (! in.bipolar)
                row.ticks.push_back (p <= v ? litTick (p, std::clamp ((v - p) / std::max (v - start, 1.0f), 0.0f, 1.0f))
                                            : idleTick (p));
            else if (p >= std::min (cx, v) && p <= std::max (cx, v))
                row.ticks.push_back (litTick (p, std::min (std::abs (p - v) / std::max (std::abs (v - cx), 1.0f), 1.0f)));
            else
                row.ticks.push_back (idleTick (p));
        }
        else
        {
            const auto lo = in.low, hi = in.high;
            if (p < lo || p > hi)
                row.ticks.push_back (idleTick (p));
            else if (! in.bipolar)
                row.ticks.push_back (litTick (p, std::clamp ((p - lo) / std::max (hi - lo, 1.0f), 0.0f, 1.0f)));
            else
            {
                // Each side fades from its own thumb towards the centre: with low 20 and centre
                // 50, a tick at 35 gets 0.5.
                const auto nearer = p < cx ? lo : hi;
                row.ticks.push_back (litTick (p, std::min (std::abs (p - nearer) / std::max (std::abs (nearer - cx), 1.0f), 1.0f)));
            }
        }
    }

    if (in.bipolar)
    {
        row.hasCentreMark = true;
        row.centreMarkHalfHeight = 6.0f * s;
        row.centreMarkWidth = in.twoValues ? w1 : row.idleWidth;
        row.centreMarkBrightness = in.twoValues ? 0.6f : 0.15f;
    }

    row.thumbHalfHeight = row.tickHalfHeight + overhang;
    row.thumbWidth = 1.2f * s;
    if (in.twoValues)
        row.thumbs = { in.low, in.high };
    else
        row.thumbs = { in.value };

    return row;
}
} // namespace vandrelith
