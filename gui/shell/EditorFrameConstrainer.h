#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vandrelith
{
/** Turns every proposed window size into one whose content keeps the 1000 : 681 aspect with a content
    width of 700 to 1300 pixels. Dragging only the top or bottom edge sizes by the height, everything
    else by the width; the window never moves left (a left-edge drag resizes on the right) and a top
    drag keeps the bottom edge. Reports the start and end of every resize drag. */
class EditorFrameConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    EditorFrameConstrainer();

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

    void resizeStart() override;
    void resizeEnd() override;

    std::function<void()> onResizeStart, onResizeEnd;
    /** Asked with each proposed size first: true keeps the size the component has. */
    std::function<bool (juce::Point<int> proposedSize)> keepsCurrentSize;
    bool isResizing = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorFrameConstrainer)
};
} // namespace vandrelith
