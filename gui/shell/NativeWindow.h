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

    /** Whether a window manager has put the top-level window into a frame of its own (its parent
        is not the screen's root). One round trip to the display. */
    bool isInAFrame (juce::ComponentPeer& window);

    /** Sends what the framework asked of the display so far (a new window size, say) now, instead
        of when it next reads events. */
    void flush();

    /** Has the framework handle the events its connection has read but not handled yet. Any call
        that waits for the display (the framework's own, when it destroys a window, or a flush) reads
        every event that has come into a queue that the framework's event loop looks at only when
        more comes from the display: until then an uncovered area waits for its repaint. The display
        is asked to send the window an event that the framework ignores, which brings the loop round.
        Costs nothing while the queue is empty. */
    void deliverQueuedEvents (juce::ComponentPeer& window);

    /** Holds the framework's paints of the window: its display refreshes leave what it was asked
        to repaint for later, as they do while a paint of it is still on its way to the display, so
        a window that does not show yet costs nothing at a refresh (a new window's first paint makes
        its image and asks the display about it). Each hold is released once, with the window's
        handle it was taken for: the framework keeps the count by handle, which a new window may get
        again. Nothing without the display's shared-memory images, where paints are not counted. */
    void holdPaints (unsigned long window);
    void releasePaints (unsigned long window);

    /** Has the framework take a close request (WM_DELETE_WINDOW, what a window manager's close button
        sends) for its windows, and name that protocol on the windows it makes from now on, also where
        no window manager had made the protocols' names when it opened the display: it looks them up
        only then, and ignores a request by names it did not find. */
    void takeCloseRequests();

    /** Has the framework handle every window event the display has sent it (input, exposures, the
        completions of its paints) now: the start of a host's idle call. */
    void handleWaitingEvents();

    /** Watches whether the window comes into view: afterwards cameIntoView tells, without asking the
        display, whether it has since it was last asked (it was mapped, or shown again, or uncovered:
        the display has lost what it showed there). Each watch ends once, with the window's handle it
        was started for. */
    void watchShowing (unsigned long window);
    void stopWatchingShowing (unsigned long window);
    bool cameIntoView (unsigned long window);

    /** Paints what the window was asked to repaint now, and waits until the display has it, instead
        of at the window's next display refresh: a first frame, on screen when the host's call returns. */
    void paintNow (juce::ComponentPeer& window);

    /** The pixel value of an opaque colour in a true-colour visual with these channel masks and
        depth: each channel scaled to its mask's width, and the bits outside every mask (alpha in a
        32-bit visual) all set. */
    unsigned long pixelFor (juce::Colour colour, unsigned long redMask, unsigned long greenMask, unsigned long blueMask, int depth);

    /** Has the display fill the window with the colour wherever nothing has been drawn in it: from
        the moment it is mapped, before its first paint, and where a resize uncovers it (the framework
        makes its windows without a background, which shows what lay behind them). Only for a
        true-colour visual, which the window is asked for: one round trip, on the framework's own
        connection so that the change comes before whatever the framework asks next (its map). Sent
        at once, with what the framework asked before it. */
    void setBackground (juce::ComponentPeer& window, juce::Colour colour);
} // namespace NativeWindow
} // namespace vandrelith
