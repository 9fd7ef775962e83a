#include "gui/shell/OversizeRepaintGate.h"

#include <limits>

namespace vandrelith
{
OversizeRepaintGate::OversizeRepaintGate (juce::Component& ownerToGate, juce::Point<int> largestSize)
    : owner (ownerToGate), largestChildSize (largestSize)
{
}

void OversizeRepaintGate::paint (juce::Graphics& g)
{
    // Only reached if the owner is ever painted inside a parent: then it paints as it would without us.
    owner.paintEntireComponent (g, false);
}

bool OversizeRepaintGate::invalidateAll() { return largestArea().contains (owner.getLocalBounds()); }

bool OversizeRepaintGate::invalidate (const juce::Rectangle<int>& area) { return largestArea().contains (area); }

juce::Rectangle<int> OversizeRepaintGate::largestArea() const
{
    if (owner.getNumChildComponents() == 0)
        return { std::numeric_limits<int>::max(), std::numeric_limits<int>::max() };

    // The child's own transform (a host's scale factor) and position, as the owner sizes itself around it.
    auto* child = owner.getChildComponent (0);
    return owner.getLocalArea (child, juce::Rectangle<int> (largestChildSize.x, largestChildSize.y));
}
} // namespace vandrelith
