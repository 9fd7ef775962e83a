#pragma once

#include "VstHost.h"
#include "X11Display.h"

#include <chrono>
#include <functional>
#include <vector>

/** The host's side of a plug-in editor, as a Linux VST2 host does it: a plain top-level X11 window
    that the plug-in's editor is embedded in (effEditOpen), driven from the thread that opened it
    (effEditIdle and the window's events, at a host's usual 60 Hz), and resized when the plug-in asks
    (audioMasterSizeWindow). Use it on one thread. Needs an X display: the constructor throws without one. */
class EditorHostWindow
{
public:
    /** Idles the editor `idleRateHz` times a second (hosts use 30 to 60). */
    explicit EditorHostWindow (VstHost& host, int idleRateHz = 60);
    ~EditorHostWindow();

    EditorHostWindow (const EditorHostWindow&) = delete;
    EditorHostWindow& operator= (const EditorHostWindow&) = delete;

    /** When the host shows its window: before it opens the editor in it, right after, or when the
        test calls show() (the plug-in may paint before that, into a window nobody sees yet). These
        keep the window's contents off screen for captures (see X11Display::keepContentsOf) and
        wait for the display after each step. asHostsDo shows it as hosts do: it makes the window,
        opens the editor in it, sizes it to the editor and shows it, without waiting for the display
        after that; the display draws it on its screen (what covers it is lost, as without a
        compositor: capture it only where nothing covers it). asHostsDoWithoutBackground does the same
        with a window that has no background of its own, as toolkits make theirs: wherever nothing
        has drawn in it yet, it shows what lay behind it on the screen. */
    enum class Showing { beforeOpening, afterOpening, onShow, asHostsDo, asHostsDoWithoutBackground };

    /** Asks the plug-in for its editor's size, makes and shows a window of that size at the given
        screen position and opens the editor in it. False when the plug-in has no editor or refuses. */
    bool open (int screenX = 0, int screenY = 0, Showing showing = Showing::beforeOpening);
    /** Shows the window of an editor opened with Showing::onShow, or hidden (nothing for one already shown). */
    void show();
    /** Hides the window, as a host does when the user minimises it; show() brings it back. */
    void hide();
    /** Closes the editor (effEditClose), then the window. */
    void close();
    bool isOpen() const noexcept { return window != 0; }
    /** The plug-in's windows still inside the host's window when the last effEditClose returned (the
        host destroys its window right after, and anything of the plug-in's with it). */
    int windowsLeftAtLastClose() const noexcept { return windowsLeftInside; }

    /** Runs the action inside the plug-in's next call to the host of this kind (audioMasterBeginEdit
        or audioMasterSizeWindow), before the host answers it, as a host does that closes the editor
        or deletes the instance there: its user closed the window as a click landed, say. A size
        asked in that call is refused. */
    void onNextCall (int opcode, std::function<void()> action);

    /** The host deletes the instance with its editor open (no effEditClose): from then on the window
        is the host's alone and talks to the plug-in no more; close() only destroys it. Call it before
        the instance goes. */
    void instanceDeleted();

    /** Runs the host's event loop for the given time: this window's events, and effEditIdle every
        frame (the plug-in's timers, repaints and posted messages run inside those calls). */
    void idleFor (int milliseconds);
    /** One frame of the host's event loop without waiting for the next: this window's events and effEditIdle. */
    void idleOnce();
    /** Idles until the condition holds (checked after every frame) or the time is up; the result is
        the condition's last answer. */
    bool idleUntil (const std::function<bool()>& condition, int timeoutMilliseconds);

    /** The editor's size as the plug-in reports it (effEditGetRect). */
    WindowSize editorRect();
    /** The size of the host's window now. */
    WindowSize windowSize() const;
    /** The size of the plug-in's own window inside the host's window (0 x 0 when there is none). */
    WindowSize pluginWindowSize() const;
    /** The plug-in's own window inside the host's window (0 when there is none). */
    unsigned long pluginWindow() const;
    /** The host's window (0 while the editor is closed). */
    unsigned long hostWindow() const noexcept { return window; }

    /** What a host does when the user resizes its window around a resizable editor: resizes its
        own window and the plug-in's window in it. The plug-in answers (if at all) in later idles. */
    void requestSize (WindowSize size);

    /** The plug-in's requests to resize the host's window (audioMasterSizeWindow) since the editor
        opened; this host honours each by resizing its window to exactly that size. */
    int sizeRequestCount() const noexcept { return sizeRequests; }
    WindowSize lastSizeRequest() const noexcept { return lastRequested; }
    /** Every size the plug-in asked for since the editor opened, in order. */
    const std::vector<WindowSize>& sizesRequested() const noexcept { return requested; }

    /** A left click at a point of the plug-in's window, as the X server delivers one (press and
        release, with the pointer moved there first); the plug-in reads it in later idles. */
    void click (int x, int y);
    /** The pointer moved to a point of the plug-in's window, no button held. */
    void movePointer (int x, int y);

    /** Sends one input event to the plug-in's window without idling: the plug-in reads it in later idles. */
    void send (const X11Display::InputEvent& event);

    /** What uncovering the window does: the X server asks the plug-in's window to repaint all of itself. */
    void exposeWhole();

    /** The host window's pixels, the embedded editor included (the window must not be covered). */
    WindowPixels capture() const;
    /** True once the editor has drawn over the middle of the host's window: that is no longer of one
        colour (the host's black, or the background its window is filled with until it draws). */
    bool editorHasPainted() const;

private:
    bool honourSizeRequest (int width, int height);
    void handlePendingEvents();
    bool runActionOfCall (int opcode);
    int childWindowCount() const;

    VstHost& host;
    bool instanceAlive = true;
    int windowsLeftInside = 0;
    int actionOpcode = 0;
    std::function<void()> action;
    const std::chrono::microseconds frameInterval;
    X11Display display;
    unsigned long window = 0;
    bool keepsContents = true; // off screen, for captures (all but the two Showing::asHostsDo)
    bool contentsKept = false;
    int sizeRequests = 0;
    WindowSize lastRequested;
    std::vector<WindowSize> requested;
};
