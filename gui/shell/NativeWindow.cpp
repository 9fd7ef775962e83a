// The framework's window system and its X11 functions are declared only with their X headers; this
// file alone asks for them (it is built without the shared precompiled header).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/shell/NativeWindow.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <dlfcn.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <vector>

namespace vandrelith::NativeWindow
{
namespace
{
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
    std::vector<unsigned long> watched;           // windows whose showing we watch
    std::vector<unsigned long> changedSinceAsked; // of them, those that came into view since last asked

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (QueryConnection)
};

JUCE_IMPLEMENT_SINGLETON (QueryConnection)

/** A function of the Xlib the framework loaded that the framework itself never calls. */
template <typename Function>
Function fromFrameworksXlib (const char* name)
{
    auto* library = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    return library != nullptr ? reinterpret_cast<Function> (::dlsym (library, name)) : nullptr;
}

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

void handleWaitingEvents()
{
    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
        if (auto* display = windowSystem->getDisplay())
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (juce::X11Symbols::getInstance()->xConnectionNumber (display));
}

unsigned long pixelFor (juce::Colour colour, unsigned long redMask, unsigned long greenMask, unsigned long blueMask, int depth)
{
    const auto channel = [] (juce::uint8 level, unsigned long mask)
    {
        if (mask == 0)
            return 0ul;
        const auto shift = std::countr_zero (mask);
        const auto largest = mask >> shift;
        return (((unsigned long) level * largest + 127ul) / 255ul) << shift & mask;
    };
    const auto everyBit = depth >= std::numeric_limits<unsigned long>::digits ? ~0ul : (1ul << juce::jmax (0, depth)) - 1ul;
    return channel (colour.getRed(), redMask) | channel (colour.getGreen(), greenMask) | channel (colour.getBlue(), blueMask)
         | (everyBit & ~(redMask | greenMask | blueMask));
}

void setBackground (juce::ComponentPeer& window, juce::Colour colour)
{
    using ChangeAttributes = int (*) (::Display*, ::Window, unsigned long, XSetWindowAttributes*);
    static const auto changeAttributes = fromFrameworksXlib<ChangeAttributes> ("XChangeWindowAttributes");

    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    const auto handle = (::Window) window.getNativeHandle();
    if (display == nullptr || handle == 0 || changeAttributes == nullptr)
        return;

    auto* x11 = juce::X11Symbols::getInstance();
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        XWindowAttributes attributes {};
        if (x11->xGetWindowAttributes (display, handle, &attributes) == 0 || attributes.visual == nullptr
            || attributes.visual->c_class != TrueColor)
            return;

        const auto& visual = *attributes.visual;
        XSetWindowAttributes changed {};
        changed.background_pixel = pixelFor (colour, visual.red_mask, visual.green_mask, visual.blue_mask, attributes.depth);
        changeAttributes (display, handle, CWBackPixel, &changed);
        x11->xFlush (display);
    }

    // The reply may have brought the window's events along into a queue the framework does not watch.
    deliverQueuedEvents (window);
}

void watchShowing (unsigned long window)
{
    auto* connection = QueryConnection::getInstance();
    if (connection->display == nullptr || window == 0)
        return;

    // Our own connection's interest in the window, beside the framework's: a change of its visibility
    // (it comes into view when the host maps its window, or shows it again) reaches us as an event.
    connection->watched.push_back (window);
    auto* x11 = juce::X11Symbols::getInstance();
    x11->xSelectInput (connection->display, (::Window) window, VisibilityChangeMask);
    x11->xFlush (connection->display);
}

void stopWatchingShowing (unsigned long window)
{
    auto* connection = QueryConnection::getInstanceWithoutCreating();
    if (connection == nullptr || connection->display == nullptr || window == 0)
        return;

    auto& watched = connection->watched;
    if (const auto found = std::find (watched.begin(), watched.end(), window); found != watched.end())
        watched.erase (found);
    XEvent event {};
    while (juce::X11Symbols::getInstance()->xCheckWindowEvent (connection->display, (::Window) window, VisibilityChangeMask, &event))
    {
    }
}

bool cameIntoView (unsigned long window)
{
    auto* connection = QueryConnection::getInstanceWithoutCreating();
    if (connection == nullptr || connection->display == nullptr)
        return false;

    // Reads what the display has sent without waiting; what came for windows no longer watched goes.
    // A window covered whole has not come into view.
    auto* x11 = juce::X11Symbols::getInstance();
    auto changed = false;
    XEvent event {};
    while (x11->xPending (connection->display) > 0)
    {
        x11->xNextEvent (connection->display, &event);
        const auto& watched = connection->watched;
        if (event.type == VisibilityNotify && event.xvisibility.state != VisibilityFullyObscured
            && std::find (watched.begin(), watched.end(), (unsigned long) event.xany.window) != watched.end())
            connection->changedSinceAsked.push_back ((unsigned long) event.xany.window);
    }
    auto& pending = connection->changedSinceAsked;
    if (const auto found = std::find (pending.begin(), pending.end(), window); found != pending.end())
    {
        changed = true;
        pending.erase (std::remove (pending.begin(), pending.end(), window), pending.end());
    }
    return changed;
}

void paintNow (juce::ComponentPeer& window)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr || window.getNativeHandle() == nullptr)
        return;

    // The completion of a paint still on its way would hold this one back: the display answers for
    // every earlier request first.
    auto* x11 = juce::X11Symbols::getInstance();
    const auto sync = [&]
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        x11->xSync (display, False);
    };
    sync();
    windowSystem->processPendingPaintsForWindow ((::Window) window.getNativeHandle());
    window.performAnyPendingRepaintsNow();
    sync();
}
} // namespace vandrelith::NativeWindow
