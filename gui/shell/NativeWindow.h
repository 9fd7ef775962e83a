#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrelith
{
/** What the editor asks of the X11 window under a desktop component, beyond what the framework
    offers. Questions go over a display connection of their own, so their replies never draw the
    framework's pending events into a queue it does not watch. Message thread only. */
namespace NativeWindow
{
    /** Tells the window manager the smallest and largest size of a top-level window (its normal
        size hints), so that it offers and imposes only sizes within them, unless it already has
        them: the framework rewrites the hints whenever it sets the window's bounds. Sizes are the
        component's own (the platform's scale is applied here). */
    void keepSizeLimits (juce::ComponentPeer& window, juce::Point<int> smallest, juce::Point<int> largest);

    /** Whether the window shows on the screen: it and every window around it are mapped (a host
        may open the editor in a window it shows only later). One round trip to the display. */
    bool isViewable (juce::ComponentPeer& window);

    /** Sends what the framework asked of the display so far (a new window size, say) now, instead
        of when it next reads events. */
    void flush();
} // namespace NativeWindow
} // namespace vandrelith
