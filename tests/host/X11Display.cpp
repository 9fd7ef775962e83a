/*
 * Looks at and drives other programs' windows over one X connection: it reads geometry, pixels and
 * names, and sends made-up events as a window manager or the server would. A window can vanish
 * between two calls, so a protocol error is only counted in a process-wide counter, and the
 * reading calls answer with an empty or zero result. The methods that send or redirect end in
 * XSync, so the server has handled the request, and its errors are counted, when they return.
 * Pixels leave capture as plain values that shareNear and writePng use without the server.
 */
#include "X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <thread>

namespace
{
// The plug-in's window code talks to Xlib from its own threads too: a host turns on Xlib's locking
// before any other Xlib call of the process, as this static initialiser does.
[[maybe_unused]] const bool xlibThreadsEnabled = ::XInitThreads() != 0;

// Xlib's default handler ends the process on any protocol error; the framework's window code causes
// some (an unknown atom without a window manager, for one) that a host must survive.
std::atomic<int> xErrors { 0 };
// Xlib calls this on whichever thread reads the error, hence the atomic counter. It ignores the
// returned value.
int countXError (Display*, XErrorEvent*)
{
    ++xErrors;
    return 0;
}

/** A pixel of an image in any true-colour visual as 0xRRGGBB. */
uint32_t toRgb (unsigned long pixel, const XImage& image)
{
    const auto channel = [pixel] (unsigned long mask) -> uint32_t
    {
        // Counting the trailing zeros of 0 is undefined, so an empty mask has to leave here.
        if (mask == 0)
            return 0;
        const auto shift = __builtin_ctzl (mask);
        const auto bits = __builtin_popcountl (mask);
        const auto value = (pixel & mask) >> shift;
        // Wide channels drop their low bits, narrow ones are stretched to the full range. In a
        // 5-bit channel 31 becomes 31 * 255 / 31 = 255 and 16 becomes 131; in a 10-bit channel
        // 1023 >> 2 is 255.
        return bits >= 8 ? (uint32_t) (value >> (bits - 8)) : (uint32_t) (value * 255 / ((1ul << bits) - 1));
    };
    return channel (image.red_mask) << 16 | channel (image.green_mask) << 8 | channel (image.blue_mask);
}

void writeBigEndian (std::vector<unsigned char>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back ((unsigned char) (value >> shift));
}

void appendChunk (std::vector<unsigned char>& file, const char* type, const std::vector<unsigned char>& data)
{
    writeBigEndian (file, (uint32_t) data.size());
    // An index, because the inserts below may move the vector's storage. The checksum covers type
    // and data but not the length before them, so the start is taken after the length is written.
    const auto typeStart = file.size();
    file.insert (file.end(), type, type + 4);
    file.insert (file.end(), data.begin(), data.end());
    writeBigEndian (file, (uint32_t) ::crc32 (0, file.data() + typeStart, (uInt) (file.size() - typeStart)));
}
} // namespace

X11Display::X11Display (const char* name)
{
    // A virtual display that many test processes reach at once has refused one of them now and
    // then ("Authorization required"); a moment later it lets it in.
    display = ::XOpenDisplay (name);
    // Sleeps at most 20 times 50 ms, about a second. With neither a name nor DISPLAY there is
    // nothing to wait for, and the constructor throws at once.
    for (int retry = 0; display == nullptr && (name != nullptr || std::getenv ("DISPLAY") != nullptr) && retry < 20; ++retry)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        display = ::XOpenDisplay (name);
    }
    if (display == nullptr)
        throw std::runtime_error ("no X display: the editor's host tests run under xvfb-run -a");
    ::XSetErrorHandler (countXError);
}

X11Display::~X11Display() { ::XCloseDisplay (display); }

// The count covers every connection of the process that reports to this handler and never goes
// back, so a test compares the values before and after a step.
int X11Display::errorCount() { return xErrors.load(); }

WindowSize X11Display::sizeOf (unsigned long window) const
{
    XWindowAttributes attributes;
    // Window 0 is turned away before the request, which would otherwise add to the error count. A
    // window that has gone gives the same 0 x 0.
    if (window == 0 || ::XGetWindowAttributes (display, window, &attributes) == 0)
        return {};
    return { attributes.width, attributes.height };
}

X11Display::ScreenPosition X11Display::positionOf (unsigned long window) const
{
    int x = 0, y = 0;
    ::Window child = 0;
    // Translating the window's own origin to the root adds up the offsets of all the windows
    // around it. A failed lookup gives 0, 0, which is also the answer for a window in the screen's
    // corner.
    if (window == 0 || ! ::XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child))
        return {};
    return { x, y };
}

bool X11Display::isViewable (unsigned long window) const
{
    XWindowAttributes attributes;
    // The attributes are filled in only when the request succeeds, so map_state must be read last.
    // A mapped window inside an unmapped one is IsUnviewable and gives false.
    return window != 0 && ::XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

unsigned long X11Display::outermostOf (unsigned long window) const
{
    for (;;)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        // Climbs one parent per round: for a window inside a wrapper inside a frame, the frame is
        // returned, as its parent is the root. If a window vanishes on the way, the last id
        // reached is returned.
        if (window == 0 || ::XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return window;
        if (children != nullptr)
            ::XFree (children);
        // The root itself has no parent and is returned as it is.
        if (parent == 0 || parent == root)
            return window;
        window = parent;
    }
}

void X11Display::keepContentsOf (unsigned long window) const
{
    int eventBase = 0, errorBase = 0;
    // Without the Composite extension this does nothing. Otherwise the redirect comes before the
    // clear: the exposure it causes makes the owner draw into the new off-screen storage.
    // Automatic mode lets the server go on showing the window on the screen.
    if (window == 0 || ! ::XCompositeQueryExtension (display, &eventBase, &errorBase))
        return;

    ::XCompositeRedirectWindow (display, window, CompositeRedirectAutomatic);
    ::XClearArea (display, window, 0, 0, 0, 0, True);
    ::XSync (display, False);
}

void X11Display::stopKeepingContentsOf (unsigned long window) const
{
    int eventBase = 0, errorBase = 0;
    // The server ends a redirect only for the client that asked for it and with the same update
    // mode, so this has to run on the X11Display that called keepContentsOf.
    if (window == 0 || ! ::XCompositeQueryExtension (display, &eventBase, &errorBase))
        return;

    ::XCompositeUnredirectWindow (display, window, CompositeRedirectAutomatic);
    ::XSync (display, False);
}

WindowPixels X11Display::capture (unsigned long window, int x, int y, int width, int height) const
{
    WindowPixels pixels;
    auto size = sizeOf (window);
    // Cuts the area at the window's right and bottom edges: in a window 800 wide, x = 700 and
    // width = 200 leave 100. An x at or past the edge leaves 0 or less, which the next check turns
    // away, as it does the 0 x 0 of an unknown window.
    if (width > 0 && height > 0)
        size = { std::min (width, size.width - x), std::min (height, size.height - y) };
    if (x < 0 || y < 0 || size.width <= 0 || size.height <= 0)
        return pixels;

    auto* image = ::XGetImage (display, window, x, y, (unsigned) size.width, (unsigned) size.height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;

    // Set only once there is an image, so that a failed capture stays 0 x 0 with no pixels and the
    // size matches rgb.
    pixels.width = size.width;
    pixels.height = size.height;
    // The usual 24-bit visual is copied row by row from the image: a pixel at a time through Xlib
    // makes a capture of a whole editor take tens of milliseconds.
    const auto count = (size_t) size.width * (size_t) size.height;
    if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xff0000
        && image->green_mask == 0xff00 && image->blue_mask == 0xff)
    {
        pixels.rgb.reserve (count);
        for (int row = 0; row < size.height; ++row)
        {
            // A row in the image may end in padding, so rows are stepped by bytes_per_line and not
            // by the width.
            const auto* line = reinterpret_cast<const uint32_t*> (image->data + (size_t) row * (size_t) image->bytes_per_line);
            pixels.rgb.insert (pixels.rgb.end(), line, line + size.width);
        }
        // The top byte of each pixel carries no colour and can hold anything; left in, it would
        // break comparisons with 0xRRGGBB.
        for (auto* pixel = pixels.rgb.data(), *end = pixel + count; pixel != end; ++pixel)
            *pixel &= 0xffffff;
    }
    else
    {
        // Any other layout goes through XGetPixel, which deals with byte order and pixel size, and
        // toRgb, which deals with the masks.
        pixels.rgb.resize (count);
        for (int row = 0; row < size.height; ++row)
            for (int column = 0; column < size.width; ++column)
                pixels.rgb[(size_t) row * (size_t) size.width + (size_t) column] = toRgb (XGetPixel (image, column, row), *image);
    }

    XDestroyImage (image);
    return pixels;
}

std::vector<X11Display::TopLevelWindow> X11Display::shownTopLevelWindows() const
{
    std::vector<TopLevelWindow> shown;
    const auto pidAtom = ::XInternAtom (display, "_NET_WM_PID", False);

    // A window manager puts each application's window into a frame of its own, which names no
    // program: the window is found inside it.
    const std::function<void (::Window, int)> visit = [&] (::Window parentWindow, int depth)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (::XQueryTree (display, parentWindow, &root, &parent, &children, &count) == 0)
            return;

        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes;
            // A window may have gone since the tree was read. One that is not viewable is passed
            // over with everything inside it, since nothing in there can show either.
            if (::XGetWindowAttributes (display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                continue;

            TopLevelWindow window;
            window.id = children[i];

            XTextProperty name {};
            if (::XGetWMName (display, children[i], &name) != 0 && name.value != nullptr)
            {
                // STRING or UTF8_STRING: the bytes are the text either way for the names tests look for.
                window.name.assign (reinterpret_cast<const char*> (name.value), name.nitems);
                ::XFree (name.value);
            }

            Atom type = 0;
            int format = 0;
            unsigned long items = 0, remaining = 0;
            unsigned char* data = nullptr;
            if (::XGetWindowProperty (display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                      &remaining, &data) == Success && data != nullptr)
            {
                // Xlib hands out format 32 items as longs, 8 bytes each on 64-bit Linux, so the
                // value is read as unsigned long. A property that is missing or of another type
                // also reports Success, hence the checks.
                if (type == XA_CARDINAL && format == 32 && items == 1)
                    window.processId = (long) *reinterpret_cast<unsigned long*> (data);
                ::XFree (data);
            }

            // A window with a name or a process id ends the search on its branch, so an
            // application's inner windows are not listed. Nameless ones are opened down to depth
            // 3, which reaches four levels below the root.
            if (! window.name.empty() || window.processId >= 0)
                shown.push_back (window);
            else if (depth < 3)
                visit (children[i], depth + 1);
        }

        if (children != nullptr)
            ::XFree (children);
    };

    visit (DefaultRootWindow (display), 0);
    return shown;
}

void X11Display::askToClose (unsigned long window) const
{
    XEvent event {};
    // Sent with no event mask, the message goes to the client that created the window, whatever
    // events it selected. It is a request: the window may still be open when this returns.
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = ::XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) ::XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    ::XSendEvent (display, window, False, NoEventMask, &event);
    ::XSync (display, False);
}

void X11Display::sendPointer (unsigned long window, PointerStep step, int x, int y) const
{
    const auto type = step == PointerStep::move ? MotionNotify : step == PointerStep::press ? ButtonPress : ButtonRelease;
    const auto mask = step == PointerStep::move ? PointerMotionMask : step == PointerStep::press ? ButtonPressMask : ButtonReleaseMask;

    XEvent event {};
    // Motion and button events have the same layout up to the state field, so the shared fields
    // are filled through xbutton for both.
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = window;
    event.xbutton.root = DefaultRootWindow (display);
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.same_screen = True;
    event.xbutton.time = CurrentTime;
    if (type == MotionNotify)
        event.xmotion.is_hint = NotifyNormal;
    else
        event.xbutton.button = Button1;
    // X reports the state just before the event: at the press no button is held yet, at the
    // release the left one still is.
    if (type == ButtonRelease)
        event.xbutton.state = Button1Mask;
    ::XSendEvent (display, window, True, mask, &event);
    ::XSync (display, False);
}

void X11Display::sendInput (unsigned long window, const InputEvent& input) const
{
    using Kind = InputEvent::Kind;
    XEvent event {};
    // The key, motion and button structures share these field names but not a type, hence the
    // generic parameter. The modifiers go out unchanged, so for a release the caller includes the
    // button that is still held.
    const auto fill = [&] (auto& fields, int type)
    {
        fields.type = type;
        fields.display = display;
        fields.window = window;
        fields.root = DefaultRootWindow (display);
        fields.time = CurrentTime;
        fields.x = input.x;
        fields.y = input.y;
        fields.state = input.modifiers;
        fields.same_screen = True;
    };

    long mask = 0;
    switch (input.kind)
    {
        case Kind::keyPress:
        case Kind::keyRelease:
            fill (event.xkey, input.kind == Kind::keyPress ? KeyPress : KeyRelease);
            // The event carries a key, not a character: a and A give the same keycode, and only
            // shiftHeld in the modifiers tells them apart. A keysym that the keyboard lacks gives
            // 0.
            event.xkey.keycode = ::XKeysymToKeycode (display, (KeySym) input.keysym);
            mask = input.kind == Kind::keyPress ? KeyPressMask : KeyReleaseMask;
            break;
        case Kind::motion:
            fill (event.xmotion, MotionNotify);
            event.xmotion.is_hint = NotifyNormal;
            mask = PointerMotionMask;
            break;
        case Kind::buttonPress:
        case Kind::buttonRelease:
            fill (event.xbutton, input.kind == Kind::buttonPress ? ButtonPress : ButtonRelease);
            event.xbutton.button = input.button;
            mask = input.kind == Kind::buttonPress ? ButtonPressMask : ButtonReleaseMask;
            break;
    }

    ::XSendEvent (display, window, True, mask, &event);
    ::XSync (display, False);
}

double WindowPixels::shareNear (uint32_t colour, int tolerance) const
{
    if (rgb.empty())
        return 0.0;

    size_t near = 0;
    for (auto pixel : rgb)
    {
        bool close = true;
        // Compares blue, green and red in turn, as signed numbers so that a difference may be
        // negative. For 0x204060 and tolerance 2, 0x22405e counts (2, 0, 2) but 0x234060 does not
        // (3 in red).
        for (int shift = 0; shift <= 16; shift += 8)
            close = close && std::abs ((int) ((pixel >> shift) & 0xff) - (int) ((colour >> shift) & 0xff)) <= tolerance;
        near += close ? 1 : 0;
    }
    return (double) near / (double) rgb.size();
}

bool WindowPixels::writePng (const std::string& path) const
{
    if (width <= 0 || height <= 0)
        return false;

    std::vector<unsigned char> raw;
    // Each row is one filter byte and three bytes a pixel: a 2 x 2 image takes 2 * (1 + 6) = 14
    // bytes.
    raw.reserve ((size_t) height * (1 + (size_t) width * 3));
    for (int y = 0; y < height; ++y)
    {
        raw.push_back (0); // no filter
        for (int x = 0; x < width; ++x)
        {
            const auto colour = at (x, y);
            raw.push_back ((unsigned char) (colour >> 16));
            raw.push_back ((unsigned char) (colour >> 8));
            raw.push_back ((unsigned char) colour);
        }
    }

    auto packedSize = ::compressBound ((uLong) raw.size());
    std::vector<unsigned char> packed (packedSize);
    // packedSize goes in as the room available, the worst case from compressBound, and comes out
    // as the length used, to which the buffer is then cut.
    if (::compress2 (packed.data(), &packedSize, raw.data(), (uLong) raw.size(), Z_BEST_SPEED) != Z_OK)
        return false;
    packed.resize (packedSize);

    std::vector<unsigned char> header;
    writeBigEndian (header, (uint32_t) width);
    writeBigEndian (header, (uint32_t) height);
    header.insert (header.end(), { 8, 2, 0, 0, 0 }); // 8-bit RGB, no interlace

    std::vector<unsigned char> file { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    appendChunk (file, "IHDR", header);
    appendChunk (file, "IDAT", packed);
    appendChunk (file, "IEND", {});

    auto* out = std::fopen (path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const auto written = std::fwrite (file.data(), 1, file.size(), out) == file.size();
    // The file is closed even after a short write, and closing flushes what is still buffered, so
    // its failure counts as a failed write too.
    return std::fclose (out) == 0 && written;
}
