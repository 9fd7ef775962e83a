/*
 * Passes the pointer's enter, exit and press to optional callbacks, with a click reported on
 * button down, not on release.
 */
#include "gui/spectrum/HoverHitbox.h"

namespace vandrelith
{
HoverHitbox::HoverHitbox()
{
    setInterceptsMouseClicks (true, false);
}

HoverHitbox::~HoverHitbox() = default;

void HoverHitbox::mouseEnter (const juce::MouseEvent&)
{
    if (onHover)
        onHover (true);
}

void HoverHitbox::mouseExit (const juce::MouseEvent&)
{
    if (onHover)
        onHover (false);
}

void HoverHitbox::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void HoverHitbox::parentHierarchyChanged()
{
    // This also runs on removal, when there is no parent; false leaves keyboard focus alone.
    if (getParentComponent() != nullptr)
        toFront (false);
}
} // namespace vandrelith
