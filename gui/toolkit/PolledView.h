#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrelith
{
/** A view that takes some of its values on its own ticks (a poll of the parameter tree) rather than
    from the frame updates. A window's first frame asks it to take them at once, so that the frame
    shows the state as it is, however soon after the view was built it comes. Message thread only. */
class PolledView
{
public:
    virtual ~PolledView() = default;

    /** Takes the values now, as the next tick would, and repaints what changed. */
    virtual void pollNow() = 0;

    /** Polls every polled view in the component given, that one included. */
    static void pollAllIn (juce::Component& root);
};
} // namespace vandrelith
