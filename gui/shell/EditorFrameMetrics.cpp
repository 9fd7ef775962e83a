/*
 * Turns content widths into window sizes and window sizes back into content, and works out the
 * frame's pixel geometry. Outward, the border comes from the content width / 1000; inward, the
 * surround comes from the window width / 1010. Both must round alike or a size would drift when
 * stored and reopened: content 700 gives border 4 and window 708, and 708 / 1010 x 5 = 3.505
 * rounds back to 4.
 */
#include "gui/shell/EditorFrameMetrics.h"

#include <cmath>

namespace vandrelith
{
namespace
{
// Single-precision products rounded to nearest, halves to even (the default rounding mode).
int roundHalfEven (float value) noexcept
{
    return (int) std::nearbyint (value);
}

int surroundForFrameWidth (int width) noexcept
{
    return roundHalfEven ((float) width / 1010.0f * 5.0f);
}
} // namespace

// At 1010 x 691 the surround is 5, the content 1000 x 681 and the scale 1; the grip rounds to 14,
// so the corner resizer is a 19 pixel square at (990, 670).
EditorFrameGeometry EditorFrameGeometry::forFrameSize (int width, int height)
{
    EditorFrameGeometry geometry;
    const auto b = surroundForFrameWidth (width);
    geometry.surround = b;

    auto& m = geometry.metrics;
    m.content = { b, b, juce::jmax (0, width - 2 * b), juce::jmax (0, height - 2 * b) };
    m.scale = (float) m.content.getWidth() / 1000.0f;
    m.border = roundHalfEven (5.0f * m.scale);
    m.cornerRadius = 10.0f * m.scale;

    geometry.grip = roundHalfEven (14.15f * m.scale);
    const auto side = geometry.grip + m.border;
    geometry.cornerResizer = { m.content.getX() + roundHalfEven (985.28f * m.scale),
                               m.content.getY() + roundHalfEven (665.28f * m.scale), side, side };
    return geometry;
}

namespace EditorSizeRules
{
    int borderForContentWidth (int contentWidth)
    {
        const auto s = (float) contentWidth / 1000.0f;
        return roundHalfEven (5.0f * s);
    }

    // For 700: border 4, height 476.7 rounded to 477, so the window is 708 x 485.
    juce::Point<int> outerSizeForContentWidth (int contentWidth)
    {
        const auto w = juce::jlimit (minContentWidth, maxContentWidth, contentWidth);
        const auto s = (float) w / 1000.0f;
        const auto b = borderForContentWidth (w);
        return { w + 2 * b, roundHalfEven ((float) designHeight * s) + 2 * b };
    }

    int contentWidthForStoredSize (int storedWidth, int storedHeight)
    {
        // Both numbers must match: 1010 x 688 is an ordinary size and keeps its width of 1010.
        if (storedWidth == legacyWidth && storedHeight == legacyHeight)
            return designWidth;

        return juce::jlimit (minContentWidth, maxContentWidth, storedWidth);
    }

    juce::Point<int> contentSizeOfWindow (int windowWidth, int windowHeight)
    {
        const auto b = surroundForFrameWidth (windowWidth);
        return { juce::jmax (0, windowWidth - 2 * b), juce::jmax (0, windowHeight - 2 * b) };
    }

    juce::Point<int> minimumWindowSize() { return outerSizeForContentWidth (minContentWidth); }
    juce::Point<int> maximumWindowSize() { return outerSizeForContentWidth (maxContentWidth); }
} // namespace EditorSizeRules
} // namespace vandrelith
