#include "gui/shell/OversizeRepaintGate.h"

namespace vandrelith
{
OversizeRepaintGate::OversizeRepaintGate (juce::Component& ownerToGate, LargestArea largest)
    : owner (ownerToGate), largestArea (std::move (largest))
{
}

OversizeRepaintGate::OversizeRepaintGate (juce::Component& ownerToGate, juce::Point<int> largestChildSize)
    : OversizeRepaintGate (ownerToGate, [&ownerToGate, largestChildSize]() -> std::optional<juce::Rectangle<int>>
      {
          if (ownerToGate.getNumChildComponents() == 0)
              return std::nullopt;

          // The child's own transform (a host's scale factor) and position, as the owner sizes itself around it.
          auto* child = ownerToGate.getChildComponent (0);
          return ownerToGate.getLocalArea (child, juce::Rectangle<int> (largestChildSize.x, largestChildSize.y));
      })
{
}

void OversizeRepaintGate::paint (juce::Graphics& g)
{
    // Only reached if the owner is ever painted inside a parent: then it paints as it would without us.
    owner.paintEntireComponent (g, false);
}

bool OversizeRepaintGate::invalidateAll() { return allows (owner.getLocalBounds()); }

bool OversizeRepaintGate::invalidate (const juce::Rectangle<int>& area) { return allows (area); }

bool OversizeRepaintGate::allows (const juce::Rectangle<int>& area) const
{
    const auto largest = largestArea();
    return ! largest.has_value() || largest->contains (area);
}
} // namespace vandrelith
