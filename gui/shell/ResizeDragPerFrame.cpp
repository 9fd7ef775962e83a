/*
 * Holds one wanted rectangle: requests overwrite it, and the frame update or the drag's end,
 * whichever comes first, hands it to the constrainer.
 */
#include "gui/shell/ResizeDragPerFrame.h"

#include <utility>

namespace vandrelith
{
ResizeDragPerFrame::ResizeDragPerFrame (juce::Component& handle, juce::Component& resized, juce::ComponentBoundsConstrainer& sizeLimits)
    : resizer (handle), target (&resized), limits (sizeLimits)
{
}

void ResizeDragPerFrame::start()
{
    // A request left over from an earlier drag is dropped here.
    pending = false;
    if (target != nullptr)
        atStart = target->getBounds();
}

void ResizeDragPerFrame::askFor (juce::Rectangle<int> bounds, juce::BorderSize<int> stretchedEdges)
{
    wanted = bounds;
    stretched = stretchedEdges;
    pending = true;
    markChanged();
}

void ResizeDragPerFrame::finish() { apply(); }

void ResizeDragPerFrame::apply()
{
    // Cleared as it is read, so a frame followed by finish applies a request once.
    if (! std::exchange (pending, false) || target == nullptr)
        return;

    limits.setBoundsForComponent (target.getComponent(), wanted, stretched.getTop() > 0, stretched.getLeft() > 0,
                                  stretched.getBottom() > 0, stretched.getRight() > 0);
}
} // namespace vandrelith
