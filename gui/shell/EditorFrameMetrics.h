#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vandrelith
{
/** What the frame reports after every layout: the UI scale of the whole editor (content width / 1000),
    the border thickness of the resizers, the content area inside the black surround and its corner
    radius. */
struct EditorFrameMetrics
{
    float scale = 0.0f;
    int border = 0;
    juce::Rectangle<int> content;
    float cornerRadius = 0.0f;
};

/** Where everything of the frame goes for a frame of a given pixel size: the surround is 5/1010 of the
    width, the grip 14.15 design units, and the corner resizer's square starts 14.72 units left of the
    content's right edge and 15.72 above its bottom edge, reaching into the border. */
struct EditorFrameGeometry
{
    EditorFrameMetrics metrics;
    int surround = 0; // thickness of the black surround around the content
    int grip = 0;     // side of the grip square
    juce::Rectangle<int> cornerResizer;

    static EditorFrameGeometry forFrameSize (int width, int height);
};

/** The window's size rules. "editorWidth" and "editorHeight" hold the content size; the content width
    stays within 700..1300, the content height always follows from it at the 1000 : 681 aspect, and the
    outer window is the content plus a border of round(5 x width / 1000) on each side. */
namespace EditorSizeRules
{
    inline constexpr int designWidth = 1000, designHeight = 681;
    inline constexpr int minContentWidth = 700, maxContentWidth = 1300;

    /** The outer size that older versions stored as the content size; it reads as the design size. */
    inline constexpr int legacyWidth = 1010, legacyHeight = 691;

    /** round(5 x W / 1000), halves to even: 700 gives 4, 1300 gives 6. */
    int borderForContentWidth (int contentWidth);

    /** The window around a content width (clamped to its limits first). */
    juce::Point<int> outerSizeForContentWidth (int contentWidth);

    /** The content width a stored size opens at: the legacy size gives 1000, anything else the width
        clamped to its limits (the stored height is only read to recognise the legacy size). */
    int contentWidthForStoredSize (int storedWidth, int storedHeight);

    /** The content inside a window of the given outer size (never negative). */
    juce::Point<int> contentSizeOfWindow (int windowWidth, int windowHeight);

    /** The smallest and largest windows: the outer sizes of the content widths 700 and 1300. */
    juce::Point<int> minimumWindowSize();
    juce::Point<int> maximumWindowSize();
} // namespace EditorSizeRules
} // namespace vandrelith
