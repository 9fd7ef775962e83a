#include "gui/toolkit/OpaqueCover.h"

namespace vandrelith
{
namespace
{
    /** Whether the component, or one of its descendants, is opaque and holds all of the area (given in
        the component's coordinates). As the framework's painting decides, a transformed or
        translucent component never counts as opaque. */
    bool coversArea (const juce::Component& component, juce::Rectangle<int> area)
    {
        if (! component.isVisible() || component.isTransformed() || ! component.getLocalBounds().contains (area))
            return false;

        if (component.isOpaque() && component.getAlpha() >= 1.0f)
            return true;

        for (int i = component.getNumChildComponents(); --i >= 0;)
        {
            const auto& child = *component.getChildComponent (i);
            if (coversArea (child, area - child.getPosition()))
                return true;
        }
        return false;
    }
} // namespace

bool isUnderOpaqueCover (const juce::Component& view)
{
    auto area = view.getLocalBounds();

    for (auto* component = &view; auto* parent = component->getParentComponent(); component = parent)
    {
        if (component->isTransformed())
            return false;

        area += component->getPosition();

        for (int i = parent->getIndexOfChildComponent (component) + 1; i < parent->getNumChildComponents(); ++i)
        {
            const auto& sibling = *parent->getChildComponent (i);
            if (coversArea (sibling, area - sibling.getPosition()))
                return true;
        }
    }
    return false;
}
} // namespace vandrelith
