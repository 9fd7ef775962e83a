#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vandrelith
{
class UIState;

/** The window size as the UI state keeps it ("editorWidth" and "editorHeight", the content size). */
namespace EditorSizeState
{
    /** The outer window size for the stored size. A stored legacy size (1010 x 691) is first written
        back as 1000 x 681. */
    juce::Point<int> windowSizeFromState (UIState& uiState);

    /** Writes the content size of a window of the given outer size, each property only when its
        stored integer differs. */
    void storeWindowSize (UIState& uiState, int windowWidth, int windowHeight);
} // namespace EditorSizeState
} // namespace vandrelith
