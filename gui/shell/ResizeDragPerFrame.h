#pragma once

#include "gui/toolkit/FrameUpdates.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrelith
{
/** The size a resize drag asks for, applied once a frame and at the drag's end: each new size lays
    the whole editor out, and a drag sends far more moves than frames (a host that idles its editor
    sparsely hands over a burst of them at once). Only the last size of a frame counts. Message
    thread only. */
class ResizeDragPerFrame : private FrameUpdates::Client
{
public:
    /** `resizer` is the handle dragged, whose editor's frames apply the size; `target` is resized
        through `limits`. */
    ResizeDragPerFrame (juce::Component& resizer, juce::Component& target, juce::ComponentBoundsConstrainer& limits);

    /** The drag starts: the target's bounds now are what its moves are counted from. */
    void start();

    /** The target's bounds when the drag started. */
    juce::Rectangle<int> boundsAtStart() const noexcept { return atStart; }

    /** The drag asks for these bounds, stretching the edges given: applied on the next frame. */
    void askFor (juce::Rectangle<int> bounds, juce::BorderSize<int> stretchedEdges);

    /** The drag ends: what it asked for last is applied now, if not yet. */
    void finish();

private:
    void updateForFrame() override { apply(); }
    const juce::Component* viewUpdated() const noexcept override { return &resizer; }
    void apply();

    juce::Component& resizer;
    juce::Component::SafePointer<juce::Component> target;
    juce::ComponentBoundsConstrainer& limits;
    juce::Rectangle<int> atStart, wanted;
    juce::BorderSize<int> stretched; // 1 on each edge the drag moves
    bool pending = false;

    JUCE_DECLARE_NON_COPYABLE (ResizeDragPerFrame)
};
} // namespace vandrelith
