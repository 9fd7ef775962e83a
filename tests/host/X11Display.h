#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

struct WindowSize
{
    int width = 0, height = 0;
    bool operator== (const WindowSize&) const = default;
};

/** "width x height", for test messages. */
inline std::string describe (WindowSize size) { return std::to_string (size.width) + " x " + std::to_string (size.height); }

/** A window's pixels, 0xRRGGBB row by row. */
struct WindowPixels
{
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;

    uint32_t at (int x, int y) const { return rgb[(size_t) y * (size_t) width + (size_t) x]; }
    /** The share of pixels within `tolerance` of a colour in every channel, 0 to 1. */
    double shareNear (uint32_t colour, int tolerance) const;
    /** Writes the pixels as a PNG file, for looking at what a test saw; false on failure. */
    bool writePng (const std::string& path) const;
};

/** A connection to the X display (tests run under xvfb-run), as a host or a window manager holds one,
    with what the tests do through it. Survives the protocol errors of other clients' windows.
    Use it on one thread. */
class X11Display
{
public:
    /** The display named by DISPLAY, or another (":N"). Throws when there is none. */
    explicit X11Display (const char* name = nullptr);
    ~X11Display();

    X11Display (const X11Display&) = delete;
    X11Display& operator= (const X11Display&) = delete;

    _XDisplay* get() const noexcept { return display; }

    WindowSize sizeOf (unsigned long window) const;
    /** Where the window's top left corner lies on the screen (inside a window manager's frame, say). */
    struct ScreenPosition
    {
        int x = 0, y = 0;
        bool operator== (const ScreenPosition&) const = default;
    };
    ScreenPosition positionOf (unsigned long window) const;
    /** Whether the window exists and shows (it and every window around it are mapped). */
    bool isViewable (unsigned long window) const;
    /** The window's outermost window below the screen's root: a window manager's frame around it, or
        the window itself. */
    unsigned long outermostOf (unsigned long window) const;
    /** Lets captures see the window's contents where other windows cover it (the server keeps them
        off-screen; tests run side by side on one display) and asks its owner to draw it again. */
    void keepContentsOf (unsigned long window) const;
    /** Undoes keepContentsOf: the server keeps only what shows on its screen. */
    void stopKeepingContentsOf (unsigned long window) const;
    /** The window's pixels as shown, its child windows included (it must not be covered); a width
        or height of 0 takes the whole window. */
    WindowPixels capture (unsigned long window, int x = 0, int y = 0, int width = 0, int height = 0) const;
    struct TopLevelWindow
    {
        unsigned long id = 0;
        std::string name;
        long processId = -1; // as the window's owner declares it (_NET_WM_PID), -1 when it does not
    };

    /** The top-level windows on the screen that are shown: the applications' own windows, also where
        a window manager has put them into frames of its own. */
    std::vector<TopLevelWindow> shownTopLevelWindows() const;
    /** Asks a top-level window to close, as a window manager's close button does (WM_DELETE_WINDOW). */
    void askToClose (unsigned long window) const;

    /** What a left click at a point of a window is made of, as the X server delivers it. */
    enum class PointerStep { move, press, release };
    static constexpr PointerStep clickSteps[] = { PointerStep::move, PointerStep::press, PointerStep::release };

    /** Sends one step of a left click at a point of the window to its owner. */
    void sendPointer (unsigned long window, PointerStep step, int x, int y) const;

    /** A pointer or key event as the X server delivers it to a window. */
    struct InputEvent
    {
        enum class Kind { motion, buttonPress, buttonRelease, keyPress, keyRelease };
        Kind kind = Kind::motion;
        int x = 0, y = 0;         // where the pointer is, in the window
        unsigned button = 1;      // 1 left, 2 middle, 3 right, 4 and 5 the wheel up and down
        unsigned long keysym = 0; // of a key event (X11/keysym.h)
        unsigned modifiers = 0;   // the keys and buttons held, as X reports them (shiftHeld, ...)
    };
    static constexpr unsigned shiftHeld = 1u << 0, controlHeld = 1u << 2, altHeld = 1u << 3, leftButtonHeld = 1u << 8;

    /** Sends one input event to the window's owner. */
    void sendInput (unsigned long window, const InputEvent& event) const;

    /** X protocol errors seen by this process so far. */
    static int errorCount();

private:
    _XDisplay* display = nullptr;
};
