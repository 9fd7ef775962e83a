/*
 * Carries the editor's size between the UI state, which holds content sizes, and the window, which
 * needs outer sizes. Opening reads the state and adds the border; storing takes the border off
 * again through the same size rules.
 */
#include "gui/shell/EditorSizeState.h"

#include "gui/shell/EditorFrameMetrics.h"
#include "processor/UIState.h"

namespace vandrelith::EditorSizeState
{
juce::Point<int> windowSizeFromState (UIState& uiState)
{
    const auto w = static_cast<int> (uiState.get (UIState::EDITOR_WIDTH));
    const auto h = static_cast<int> (uiState.get (UIState::EDITOR_HEIGHT));

    if (w == EditorSizeRules::legacyWidth && h == EditorSizeRules::legacyHeight)
    {
        uiState.set (UIState::EDITOR_WIDTH, EditorSizeRules::designWidth);
        uiState.set (UIState::EDITOR_HEIGHT, EditorSizeRules::designHeight);
    }

    // w and h still hold the values read before the rewrite; the legacy pair maps to 1000 here,
    // giving a 1010 x 691 window.
    return EditorSizeRules::outerSizeForContentWidth (EditorSizeRules::contentWidthForStoredSize (w, h));
}

void storeWindowSize (UIState& uiState, int windowWidth, int windowHeight)
{
    const auto content = EditorSizeRules::contentSizeOfWindow (windowWidth, windowHeight);

    if (static_cast<int> (uiState.get (UIState::EDITOR_WIDTH)) != content.x)
        uiState.set (UIState::EDITOR_WIDTH, content.x);

    if (static_cast<int> (uiState.get (UIState::EDITOR_HEIGHT)) != content.y)
        uiState.set (UIState::EDITOR_HEIGHT, content.y);
}
} // namespace vandrelith::EditorSizeState
