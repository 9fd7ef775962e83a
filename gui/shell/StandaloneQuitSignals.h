#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrelith
{
/** Has SIGINT (Ctrl+C in the terminal), SIGTERM (a session manager, `kill`) and SIGHUP (the terminal
    closed, an ssh connection dropped) quit the stand-alone application as its window's close button
    does, which stores the state, the window's size and its place, and so a close request sent to the
    window (WM_DELETE_WINDOW) also where no window manager runs. Started with SIGHUP ignored (nohup),
    it keeps running when its terminal goes. The handlers only write to a pipe that the message thread
    watches; there the first signal closes the window.

    The editor installs them as it is built in the window; a signal in the moments before ends the
    start as the framework has it. Once installed, they stay for the rest of the process: a signal
    that comes while the application quits (a second Ctrl+C, a SIGTERM or SIGHUP after it) is taken
    as the same request and never ends the process before it has stored what it stores. Message thread
    only; one at a time. */
class StandaloneQuitSignals final
{
public:
    /** The application's window, which must be the framework's: closing it quits. */
    explicit StandaloneQuitSignals (juce::Component& applicationWindow);
    ~StandaloneQuitSignals();

private:
    static void signalArrived (int pipeReadEnd);

    juce::Component::SafePointer<juce::Component> window;
    bool closing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneQuitSignals)
};
} // namespace vandrelith
