// The framework's window system and its X11 functions are declared only with their X headers; this
// file alone asks for them (it is built without the shared precompiled header).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/shell/NativeWindow.h"

#include <dlfcn.h>

#include <vector>

namespace vandrelith::NativeWindow
{
namespace
{
constexpr size_t mostEventsCompressed = 4096; // read at once, however fast they come

/** A connection of our own to the framework's display, for questions and property writes. */
class QueryConnection final : public juce::DeletedAtShutdown
{
public:
    QueryConnection()
    {
        if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
            if (auto* framework = windowSystem->getDisplay())
                display = juce::X11Symbols::getInstance()->xOpenDisplay (DisplayString (framework));
    }

    ~QueryConnection() override
    {
        if (display != nullptr)
            juce::X11Symbols::getInstance()->xCloseDisplay (display);
        clearSingletonInstance();
    }

    ::Display* display = nullptr;
    ::Atom wakeAtom = 0; // interned once: the type of the event that brings the framework's loop round

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (QueryConnection)
};

JUCE_IMPLEMENT_SINGLETON (QueryConnection)

::Display* connectionFor (juce::ComponentPeer& window)
{
    if (window.getNativeHandle() == nullptr || juce::XWindowSystem::getInstanceWithoutCreating() == nullptr)
        return nullptr;
    return QueryConnection::getInstance()->display;
}
} // namespace

void keepSizeLimits (juce::ComponentPeer& window, juce::Point<int> smallest, juce::Point<int> largest)
{
    auto* display = connectionFor (window);
    if (display == nullptr)
        return;

    // The framework's own hints, when it has just set them, go before ours.
    flush();

    auto* x11 = juce::X11Symbols::getInstance();
    const auto handle = (::Window) window.getNativeHandle();
    const auto scale = window.getPlatformScaleFactor();
    const auto physical = [scale] (int length) { return juce::jmax (1, juce::roundToInt (length * scale)); };
    const juce::Point<int> minimum (physical (smallest.x), physical (smallest.y)), maximum (physical (largest.x), physical (largest.y));

    // The property holds the hints' fields as 32-bit items: flags, x, y, width, height, the
    // smallest width and height, the largest width and height, and more.
    bool kept = false;
    {
        ::Atom type = 0;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;
        if (x11->xGetWindowProperty (display, handle, XA_WM_NORMAL_HINTS, 0, 9, False, XA_WM_SIZE_HINTS, &type, &format,
                                     &items, &remaining, &data) == Success && data != nullptr)
        {
            const auto* fields = reinterpret_cast<const long*> (data);
            kept = type == XA_WM_SIZE_HINTS && format == 32 && items >= 9
                && (fields[0] & (PMinSize | PMaxSize)) == (PMinSize | PMaxSize)
                && juce::Point<int> ((int) fields[5], (int) fields[6]) == minimum
                && juce::Point<int> ((int) fields[7], (int) fields[8]) == maximum;
        }
        if (data != nullptr)
            x11->xFree (data);
    }

    auto* hints = kept ? nullptr : x11->xAllocSizeHints();
    if (hints != nullptr)
    {
        // The framework's own hints carry the window's place and size, which keep it where it was put.
        const auto bounds = juce::Desktop::getInstance().getDisplays().logicalToPhysical (window.getBounds());
        hints->flags = USPosition | USSize | PMinSize | PMaxSize;
        hints->x = bounds.getX();
        hints->y = bounds.getY();
        hints->width = bounds.getWidth();
        hints->height = bounds.getHeight();
        hints->min_width = minimum.x;
        hints->min_height = minimum.y;
        hints->max_width = maximum.x;
        hints->max_height = maximum.y;
        x11->xSetWMNormalHints (display, handle, hints);
        x11->xFlush (display);
        x11->xFree (hints);
    }
}

bool isViewable (juce::ComponentPeer& window)
{
    auto* display = connectionFor (window);
    if (display == nullptr)
        return true; // nothing to wait for

    XWindowAttributes attributes {};
    if (juce::X11Symbols::getInstance()->xGetWindowAttributes (display, (::Window) window.getNativeHandle(), &attributes) == 0)
        return true;
    return attributes.map_state == IsViewable;
}

bool isInAFrame (juce::ComponentPeer& window)
{
    auto* display = connectionFor (window);
    if (display == nullptr)
        return false;

    auto* x11 = juce::X11Symbols::getInstance();
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (x11->xQueryTree (display, (::Window) window.getNativeHandle(), &root, &parent, &children, &count) == 0)
        return false;
    if (children != nullptr)
        x11->xFree (children);
    return parent != 0 && parent != root;
}

void flush()
{
    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
        if (auto* display = windowSystem->getDisplay())
        {
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            juce::X11Symbols::getInstance()->xFlush (display);
        }
}

void deliverQueuedEvents (juce::ComponentPeer& window)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* framework = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    auto* display = connectionFor (window);
    if (framework == nullptr || display == nullptr)
        return;

    auto* x11 = juce::X11Symbols::getInstance();
    {
        // Only what Xlib holds already: nothing is read from the display here.
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        if (x11->xEventsQueued (framework, QueuedAlready) <= 0)
            return;
    }

    auto& connection = *QueryConnection::getInstance();
    if (connection.wakeAtom == 0)
        connection.wakeAtom = x11->xInternAtom (display, "VANDRELITH_DELIVER_QUEUED_EVENTS", False);

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (::Window) window.getNativeHandle();
    event.xclient.message_type = connection.wakeAtom;
    event.xclient.format = 32;
    x11->xSendEvent (display, event.xclient.window, False, NoEventMask, &event);
    x11->xFlush (display);
}

void holdPaints (unsigned long window)
{
    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating(); windowSystem != nullptr && window != 0)
        windowSystem->addPendingPaintForWindow ((::Window) window);
}

void releasePaints (unsigned long window)
{
    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating(); windowSystem != nullptr && window != 0)
        windowSystem->removePendingPaintForWindow ((::Window) window);
}

void takeCloseRequests()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;
    auto* display = QueryConnection::getInstance()->display;
    if (display == nullptr)
        return;

    // The framework's own record of the names, which it only reads: a name it did not find is made
    // (names belong to the display, whichever connection makes them) and written in.
    using Atoms = juce::XWindowSystemUtilities::Atoms;
    auto& atoms = const_cast<Atoms&> (windowSystem->getAtoms());
    const auto make = [display] (::Atom& atom, const char* name)
    {
        if (atom == None)
            atom = juce::X11Symbols::getInstance()->xInternAtom (display, name, False);
    };
    make (atoms.protocols, "WM_PROTOCOLS");
    make (atoms.protocolList[Atoms::TAKE_FOCUS], "WM_TAKE_FOCUS");
    make (atoms.protocolList[Atoms::DELETE_WINDOW], "WM_DELETE_WINDOW");
    make (atoms.protocolList[Atoms::PING], "_NET_WM_PING");
}

bool compressPointerMotion()
{
    // The framework loads Xlib itself and offers no way to put events back: taken from the library it loaded.
    using PutBack = int (*) (::Display*, XEvent*);
    static const auto putBack = []
    {
        auto* library = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        return library != nullptr ? reinterpret_cast<PutBack> (::dlsym (library, "XPutBackEvent")) : nullptr;
    }();

    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* framework = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (framework == nullptr || putBack == nullptr)
        return false;

    auto* x11 = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    // Xlib reads from the display only into an empty queue: what it holds is taken out first.
    std::vector<XEvent> events;
    for (int queued = 0; events.size() < mostEventsCompressed && (queued = x11->xEventsQueued (framework, QueuedAfterReading)) > 0;)
        for (int i = 0; i < queued; ++i)
            x11->xNextEvent (framework, &events.emplace_back());
    if (events.empty())
        return false;

    const auto supersedes = [] (const XEvent& later, const XEvent& earlier)
    {
        return later.type == MotionNotify && earlier.type == MotionNotify && later.xmotion.window == earlier.xmotion.window
            && later.xmotion.state == earlier.xmotion.state && later.xmotion.send_event == earlier.xmotion.send_event;
    };
    std::vector<XEvent> kept;
    kept.reserve (events.size());
    for (size_t i = 0; i < events.size(); ++i)
        if (i + 1 == events.size() || ! supersedes (events[i + 1], events[i]))
            kept.push_back (events[i]);

    // Put back in front of what came meanwhile, last first, so that they keep their order.
    for (auto event = kept.rbegin(); event != kept.rend(); ++event)
        putBack (framework, &*event);
    return true;
}
} // namespace vandrelith::NativeWindow
