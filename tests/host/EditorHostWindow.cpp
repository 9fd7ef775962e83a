#include "EditorHostWindow.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace
{
constexpr int hugeWindowSide = 8192;
}

EditorHostWindow::EditorHostWindow (VstHost& hostToUse, int idleRateHz)
    : host (hostToUse), frameInterval (1000000 / std::max (1, idleRateHz))
{
    host.setSizeWindowHandler ([this] (int width, int height) { return honourSizeRequest (width, height); });
    host.setGestureHandler ([this] (int opcode, int) { runActionOfCall (opcode); });
}

EditorHostWindow::~EditorHostWindow()
{
    close();
    if (instanceAlive)
    {
        host.setSizeWindowHandler ({});
        host.setGestureHandler ({});
    }
}

void EditorHostWindow::onNextCall (int opcode, std::function<void()> actionToRun)
{
    actionOpcode = opcode;
    action = std::move (actionToRun);
}

bool EditorHostWindow::runActionOfCall (int opcode)
{
    if (opcode != actionOpcode || ! action)
        return false;

    // Taken out first: the action may delete the host, whose handlers lead here.
    const auto toRun = std::exchange (action, {});
    actionOpcode = 0;
    toRun();
    return true;
}

void EditorHostWindow::instanceDeleted()
{
    if (! instanceAlive)
        return;

    host.setSizeWindowHandler ({});
    host.setGestureHandler ({});
    instanceAlive = false;
}

bool EditorHostWindow::open (int screenX, int screenY, Showing showing)
{
    if (isOpen() || ! instanceAlive || (host.plugin().flags & effFlagsHasEditor) == 0)
        return false;

    const auto size = editorRect();
    if (size.width <= 0 || size.height <= 0)
        return false;

    auto* x = display.get();
    const auto screen = DefaultScreen (x);
    window = ::XCreateSimpleWindow (x, RootWindow (x, screen), screenX, screenY, (unsigned) size.width, (unsigned) size.height,
                                    0, BlackPixel (x, screen), BlackPixel (x, screen));
    if (showing == Showing::asHostsDoWithoutBackground)
        ::XSetWindowBackgroundPixmap (x, window, None);
    ::XStoreName (x, window, "Vandrelith test host");
    ::XSelectInput (x, window, StructureNotifyMask | ExposureMask);
    const auto asHostsDo = showing == Showing::asHostsDo || showing == Showing::asHostsDoWithoutBackground;
    keepsContents = contentsKept = ! asHostsDo;
    if (contentsKept)
        display.keepContentsOf (window);
    if (showing == Showing::beforeOpening)
        ::XMapWindow (x, window);
    ::XSync (x, False); // the window exists before the plug-in, on a connection of its own, puts its own into it

    sizeRequests = 0;
    lastRequested = {};
    requested.clear();
    if (host.dispatch (effEditOpen, 0, 0, reinterpret_cast<void*> (window)) == 0)
    {
        ::XDestroyWindow (x, window);
        ::XSync (x, False);
        window = 0;
        return false;
    }

    // Hosts size their window to what the editor reports once it is open.
    const auto opened = editorRect();
    if (opened.width > 0 && opened.height > 0)
        ::XResizeWindow (x, window, (unsigned) opened.width, (unsigned) opened.height);
    if (showing == Showing::afterOpening || asHostsDo)
        ::XMapWindow (x, window);
    if (asHostsDo)
        ::XFlush (x);
    else
        ::XSync (x, False);
    return true;
}

void EditorHostWindow::show()
{
    if (! isOpen())
        return;

    ::XMapWindow (display.get(), window);
    ::XSync (display.get(), False);
}

void EditorHostWindow::hide()
{
    if (! isOpen())
        return;

    ::XUnmapWindow (display.get(), window);
    ::XSync (display.get(), False);
}

void EditorHostWindow::close()
{
    if (! isOpen())
        return;

    if (instanceAlive)
        host.dispatch (effEditClose);
    ::XSync (display.get(), False);
    windowsLeftInside = childWindowCount();
    ::XDestroyWindow (display.get(), window);
    ::XSync (display.get(), False);
    window = 0;
}

void EditorHostWindow::handlePendingEvents()
{
    auto* x = display.get();
    while (::XPending (x) > 0)
    {
        XEvent event;
        ::XNextEvent (x, &event); // the host window draws nothing itself; sizes are read when asked
    }
}

void EditorHostWindow::idleOnce()
{
    handlePendingEvents();
    if (isOpen() && instanceAlive)
        host.dispatch (effEditIdle);
}

void EditorHostWindow::idleFor (int milliseconds)
{
    idleUntil ([] { return false; }, milliseconds);
}

bool EditorHostWindow::idleUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMilliseconds);
    auto nextFrame = Clock::now();

    for (;;)
    {
        idleOnce();

        if (condition())
            return true;
        if (Clock::now() >= deadline)
            return false;

        nextFrame += frameInterval;
        std::this_thread::sleep_until (std::min (nextFrame, deadline));
    }
}

WindowSize EditorHostWindow::editorRect()
{
    ERect* rect = nullptr;
    if (instanceAlive)
        host.dispatch (effEditGetRect, 0, 0, &rect);
    if (rect == nullptr)
        return {};
    return { rect->right - rect->left, rect->bottom - rect->top };
}

WindowSize EditorHostWindow::windowSize() const { return display.sizeOf (window); }

unsigned long EditorHostWindow::pluginWindow() const
{
    if (! isOpen())
        return 0;

    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (::XQueryTree (display.get(), window, &root, &parent, &children, &count) == 0)
        return 0;

    const auto found = count > 0 ? children[0] : 0;
    if (children != nullptr)
        ::XFree (children);
    return found;
}

int EditorHostWindow::childWindowCount() const
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (! isOpen() || ::XQueryTree (display.get(), window, &root, &parent, &children, &count) == 0)
        return 0;
    if (children != nullptr)
        ::XFree (children);
    return (int) count;
}

WindowSize EditorHostWindow::pluginWindowSize() const { return display.sizeOf (pluginWindow()); }

void EditorHostWindow::requestSize (WindowSize size)
{
    if (! isOpen() || size.width <= 0 || size.height <= 0)
        return;

    const auto plugin = pluginWindow();

    // The plug-in answers every size of its window with a resize of that window of its own, which it
    // may hold unsent until it next reads its events; the host's new size would then be undone. An
    // expose makes it read them and send what it holds, before the host resizes.
    if (plugin != 0)
    {
        ::XClearArea (display.get(), plugin, 0, 0, 0, 0, True);
        ::XSync (display.get(), False);
        idleFor ((int) (frameInterval.count() / 1000));
    }

    // Kept off-screen, a window of 32000 x 32000 costs the virtual display gigabytes and a minute of
    // clearing: a window past any editor's size is kept again once the plug-in has asked for its own.
    if (contentsKept && (size.width > hugeWindowSide || size.height > hugeWindowSide))
    {
        display.stopKeepingContentsOf (window);
        contentsKept = false;
    }

    ::XResizeWindow (display.get(), window, (unsigned) size.width, (unsigned) size.height);
    if (plugin != 0)
        ::XResizeWindow (display.get(), plugin, (unsigned) size.width, (unsigned) size.height);
    ::XSync (display.get(), False);
}

void EditorHostWindow::click (int x, int y)
{
    const auto plugin = pluginWindow();
    if (plugin == 0)
        return;

    // The plug-in reads its events when idled: each step is idled through before the next.
    for (const auto step : X11Display::clickSteps)
    {
        display.sendPointer (plugin, step, x, y);
        idleFor (30);
    }
}

void EditorHostWindow::movePointer (int x, int y)
{
    if (const auto plugin = pluginWindow(); plugin != 0)
    {
        display.sendPointer (plugin, X11Display::PointerStep::move, x, y);
        idleFor (30);
    }
}

void EditorHostWindow::send (const X11Display::InputEvent& event)
{
    if (const auto plugin = pluginWindow(); plugin != 0)
        display.sendInput (plugin, event);
}

bool EditorHostWindow::honourSizeRequest (int width, int height)
{
    ++sizeRequests;
    lastRequested = { width, height };
    requested.push_back (lastRequested);
    if (runActionOfCall (audioMasterSizeWindow))
        return false; // what the host did there replaces the size asked

    if (! isOpen() || width <= 0 || height <= 0)
        return false;

    ::XResizeWindow (display.get(), window, (unsigned) width, (unsigned) height);
    ::XSync (display.get(), False);
    if (keepsContents && ! contentsKept && width <= hugeWindowSide && height <= hugeWindowSide)
    {
        display.keepContentsOf (window);
        contentsKept = true;
    }
    return true;
}

void EditorHostWindow::exposeWhole()
{
    if (const auto plugin = pluginWindow(); plugin != 0)
    {
        ::XClearArea (display.get(), plugin, 0, 0, 0, 0, True);
        ::XSync (display.get(), False);
    }
}

WindowPixels EditorHostWindow::capture() const { return display.capture (window); }

bool EditorHostWindow::editorHasPainted() const
{
    // A strip across the middle: every editor draws something there, and reading it is cheap.
    const auto size = windowSize();
    const auto strip = display.capture (window, 0, size.height / 2, size.width, 1);
    return ! strip.rgb.empty() && strip.shareNear (strip.rgb.front(), 0) < 1.0;
}
