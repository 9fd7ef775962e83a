/*
 * Plays the window manager over a connection of its own: the constructor claims the screen's
 * redirected requests, then a thread answers them until the destructor stops it. A mapped window's
 * configure requests pass through up to two stages. First they pile up until one asks for a
 * different size, which releases them in order. Then, if a late report was asked for, the next
 * request for another size is kept back until one more request follows. All this bookkeeping is
 * local to the thread's loop; only the two atomic flags are shared with the test's thread.
 */
#include "LaggingWindowManager.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

namespace
{
bool anotherManagerFound = false;
// Xlib's default handler would end the process on an error. This one remembers a BadAccess, which
// is how the server refuses a second redirecting client, and lets the constructor go on to throw.
int noteRedirectRefused (Display*, XErrorEvent* error)
{
    anotherManagerFound = anotherManagerFound || error->error_code == BadAccess;
    return 0;
}

void applyRequest (Display* display, const XConfigureRequestEvent& request)
{
    // All fields are copied, but the server heeds only those named in the request's value mask.
    XWindowChanges changes {};
    changes.x = request.x;
    changes.y = request.y;
    changes.width = request.width;
    changes.height = request.height;
    changes.border_width = request.border_width;
    changes.sibling = request.above;
    changes.stack_mode = request.detail;
    ::XConfigureWindow (display, request.window, (unsigned) request.value_mask, &changes);
}

/** Tells the window's owner where the window is, as a window manager does once it placed it. */
void tellWhereItIs (Display* display, Window window)
{
    // XGetGeometry gives a position relative to the parent, which may be a frame; the translation
    // after it turns that into root coordinates, as a synthetic ConfigureNotify must carry.
    Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (::XGetGeometry (display, window, &root, &x, &y, &width, &height, &border, &depth) == 0)
        return;
    ::XTranslateCoordinates (display, window, root, 0, 0, &x, &y, &child);

    XEvent event {};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.event = window;
    event.xconfigure.window = window;
    event.xconfigure.x = x;
    event.xconfigure.y = y;
    event.xconfigure.width = (int) width;
    event.xconfigure.height = (int) height;
    event.xconfigure.border_width = (int) border;
    event.xconfigure.above = None;
    event.xconfigure.override_redirect = False;
    ::XSendEvent (display, window, False, StructureNotifyMask, &event);
}

bool asksForSize (const XConfigureRequestEvent& request) { return (request.value_mask & (CWWidth | CWHeight)) != 0; }

// Only the dimensions named in the mask count: for an 800 by 600 window, a request for width 800
// alone is no other size, one for width 900 is. A window whose geometry can't be read counts as
// asking for another.
bool asksForAnotherSize (Display* display, const XConfigureRequestEvent& request)
{
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    return asksForSize (request)
        && (::XGetGeometry (display, request.window, &root, &x, &y, &width, &height, &border, &depth) == 0
            || (request.width != (int) width && (request.value_mask & CWWidth) != 0)
            || (request.height != (int) height && (request.value_mask & CWHeight) != 0));
}
} // namespace

LaggingWindowManager::LaggingWindowManager (const std::string& displayName)
{
    auto* display = ::XOpenDisplay (displayName.c_str());
    if (display == nullptr)
        throw std::runtime_error ("no display " + displayName);

    // Only one client may redirect the screen's top-level windows: another has it when this fails.
    anotherManagerFound = false;
    // Errors arrive asynchronously, so the XSync must come before the old handler is put back, or
    // a refusal could reach that one instead.
    auto* previous = ::XSetErrorHandler (noteRedirectRefused);
    ::XSelectInput (display, DefaultRootWindow (display), SubstructureRedirectMask | SubstructureNotifyMask);
    ::XSync (display, False);
    ::XSetErrorHandler (previous);
    if (anotherManagerFound)
    {
        ::XCloseDisplay (display);
        throw std::runtime_error (displayName + " has a window manager already");
    }

    // From here the connection belongs to the thread, which also closes it.
    thread = std::thread ([this, display] { run (display); });
}

LaggingWindowManager::~LaggingWindowManager()
{
    stopping = true;
    thread.join();
}

void LaggingWindowManager::run (Display* display)
{
    std::set<Window> lagging;                                // mapped, and nothing of it applied since
    std::map<Window, std::vector<XConfigureRequestEvent>> held;
    std::set<Window> reportingLate;                          // a size applied, whose answer is to be held
    std::map<Window, std::vector<XConfigureRequestEvent>> answers; // held until the owner has had the late report

    const auto reportLateIfWanted = [&] (Window window)
    {
        // The exchange uses the wish up, so one call to reportTheNextSizeLate affects one window
        // only.
        if (lateReportWanted.exchange (false))
            reportingLate.insert (window);
    };

    while (! stopping)
    {
        // Events Xlib has already read no longer make the socket readable, so the queue is emptied
        // before the poll below.
        while (::XPending (display) > 0)
        {
            XEvent event;
            ::XNextEvent (display, &event);
            switch (event.type)
            {
                case MapRequest:
                    ::XMapWindow (display, event.xmaprequest.window);
                    lagging.insert (event.xmaprequest.window);
                    tellWhereItIs (display, event.xmaprequest.window);
                    break;

                case ConfigureRequest:
                {
                    const auto& request = event.xconfigurerequest;
                    // Looked up before the other stages, so that any next request, even a mere
                    // move, releases the kept answer; the answer goes first and the newer request
                    // has the last word.
                    if (auto answer = answers.find (request.window); answer != answers.end())
                    {
                        answer->second.push_back (request);
                        for (const auto& each : answer->second)
                            applyRequest (display, each);
                        answers.erase (answer);
                        break;
                    }
                    if (reportingLate.count (request.window) != 0 && asksForAnotherSize (display, request))
                    {
                        reportingLate.erase (request.window);
                        answers[request.window].push_back (request);
                        // The answer isn't applied yet, so this still reports the earlier size.
                        tellWhereItIs (display, request.window);
                        break;
                    }
                    if (lagging.count (request.window) == 0)
                    {
                        applyRequest (display, request);
                        if (asksForSize (request))
                            reportLateIfWanted (request.window);
                        break;
                    }
                    auto& requests = held[request.window];
                    requests.push_back (request);
                    // The new request is already in the list, so a request with a size always
                    // finds a first one, at worst itself, which doesn't differ. Holding 800 by
                    // 600, another 800 by 600 or a move just waits; 900 by 600 releases all.
                    const auto first = std::find_if (requests.begin(), requests.end(), asksForSize);
                    if (asksForSize (request) && (request.width != first->width || request.height != first->height))
                    {
                        for (const auto& each : requests)
                            applyRequest (display, each);
                        held.erase (request.window);
                        lagging.erase (request.window);
                        reportLateIfWanted (request.window);
                    }
                    break;
                }

                case DestroyNotify:
                    // The server may give a destroyed window's id to a new one, which must not
                    // inherit its state.
                    lagging.erase (event.xdestroywindow.window);
                    held.erase (event.xdestroywindow.window);
                    reportingLate.erase (event.xdestroywindow.window);
                    answers.erase (event.xdestroywindow.window);
                    break;

                default:
                    break;
            }
        }
        ::XFlush (display);

        // The timeout bounds how long the destructor waits when no events come.
        pollfd connection { ConnectionNumber (display), POLLIN, 0 };
        ::poll (&connection, 1, 10);
    }

    ::XCloseDisplay (display);
}
