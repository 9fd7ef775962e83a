#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vandrelith::test
{
/** Without a window manager the framework's window code meets X errors (BadAtom) that Xlib's default
    handler answers by ending the process; inside a plug-in the framework leaves the handler to the
    host, which here is the test. Call before a window of a test shows; calling again does nothing. */
void installNonFatalXErrorHandler();

/** A mouse event at a position on a component, for calling its handlers directly. The pointer is
    not really there: handlers that ask isMouseOver() get false (use DesktopPointer for those). */
juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers = {},
                               int numberOfClicks = 1, bool wasDragged = false);

/** Puts a top-level component into an undecorated window of its own and moves the framework's own
    mouse pointer over it, so hover, enter and exit, hit testing, mouse listeners, click, double-click
    and drag detection all run as for a user. Needs a display (the tests run under xvfb-run).
    The window goes to (100, 100) on the screen, and the window system's pointer follows the events
    (the framework asks it in isMouseOver). Positions are in the component's coordinates; event times
    advance 100 ms per step. Test processes that share a display take turns: one pointer exists. */
class DesktopPointer
{
public:
    explicit DesktopPointer (juce::Component& topLevelComponent);
    ~DesktopPointer();

    void moveTo (juce::Point<float> position);
    void press (juce::Point<float> position, juce::ModifierKeys modifiers = {});
    void dragTo (juce::Point<float> position);
    void release();

    /** Press and release at one position; two calls in a row make a double-click. */
    void click (juce::Point<float> position, juce::ModifierKeys modifiers = {});

    /** Moves the pointer out of the window. */
    void leave();

    void wheel (juce::Point<float> position, float deltaY);

    /** Lets time pass between events (so that the next click is not a double-click). */
    void pause (int milliseconds) { time += milliseconds; }

private:
    void send (juce::Point<float> position, juce::ModifierKeys modifiers);

    class DisplayTurn;
    std::unique_ptr<DisplayTurn> turn;
    juce::Component& component;
    juce::ComponentPeer* peer = nullptr;
    juce::Point<float> lastPosition;
    juce::ModifierKeys heldModifiers;
    juce::int64 time;
};
} // namespace vandrelith::test
