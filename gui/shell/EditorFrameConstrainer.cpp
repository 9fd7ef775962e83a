/*
 * Turns a requested window size into one that follows from a single content width. The base class
 * applies the size limits first; then one side leads and the other is worked out from it. The
 * resize callbacks bracket a drag, with the flag already updated when they run.
 */
#include "gui/shell/EditorFrameConstrainer.h"

#include "gui/shell/EditorFrameMetrics.h"

#include <cmath>

namespace vandrelith
{
EditorFrameConstrainer::EditorFrameConstrainer()
{
    const auto minimum = EditorSizeRules::minimumWindowSize();
    const auto maximum = EditorSizeRules::maximumWindowSize();
    setSizeLimits (minimum.x, minimum.y, maximum.x, maximum.y);
}

void EditorFrameConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                                          bool isStretchingBottom, bool isStretchingRight)
{
    // A refused size keeps the previous width and height, but the requested position stays.
    if (keepsCurrentSize && keepsCurrentSize ({ bounds.getWidth(), bounds.getHeight() }))
    {
        bounds.setSize (previousBounds.getWidth(), previousBounds.getHeight());
        return;
    }

    juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                   isStretchingBottom, isStretchingRight);

    const auto w = bounds.getWidth(), h = bounds.getHeight();
    const auto surroundTwice = 2 * (int) std::nearbyint ((float) w / 1010.0f * 5.0f);

    // Dragging just the top or bottom lets the height lead; otherwise the width does. At 1010 x
    // 691 the surround takes 10, and both ways give a content width of 1000.
    const bool heightDriven = (isStretchingTop || isStretchingBottom) && ! isStretchingLeft && ! isStretchingRight;
    const auto contentWidth = heightDriven
                                  ? (int) std::nearbyint ((float) juce::jmax (0, h - surroundTwice)
                                                          / (float) EditorSizeRules::designHeight * 1000.0f)
                                  : juce::jmax (0, w - surroundTwice);

    const auto outer = EditorSizeRules::outerSizeForContentWidth (contentWidth);

    if (isStretchingLeft)
        bounds.setX (previousBounds.getX());

    bounds.setWidth (outer.x);

    if (isStretchingTop)
    {
        const auto oldY = bounds.getY();
        // The top moves while the bottom stays: with the bottom at 791 and an outer height of 691,
        // y becomes 100.
        const auto newY = previousBounds.getBottom() - outer.y;
        bounds.setY (newY);
        bounds.setHeight (juce::jmax (0, oldY - newY + h));
    }
    else
    {
        bounds.setHeight (outer.y);
    }
}

void EditorFrameConstrainer::resizeStart()
{
    isResizing = true;
    juce::ComponentBoundsConstrainer::resizeStart();

    if (onResizeStart)
        onResizeStart();
}

void EditorFrameConstrainer::resizeEnd()
{
    isResizing = false;
    juce::ComponentBoundsConstrainer::resizeEnd();

    if (onResizeEnd)
        onResizeEnd();
}
} // namespace vandrelith
