#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrelith
{
/** True when the view cannot be seen because one opaque component drawn above it (a later sibling of
    the view or of one of its parents, or a child of such a sibling) covers all of it: an opened
    backdrop hides the panels beneath it. Live views then leave their repaints out, which would only
    paint the cover again. Message thread only. */
bool isUnderOpaqueCover (const juce::Component& view);
} // namespace vandrelith
