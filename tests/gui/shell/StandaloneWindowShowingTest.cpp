#include "gui/shell/NativeWindow.h"
#include "gui/shell/StandaloneWindowShowing.h"
#include "gui/support/Pointer.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

using vandrelith::StandaloneWindowShowing;

namespace
{
/** Comes first, as the window reaches the display while it is built. */
struct QuietXErrors
{
    QuietXErrors() { vandrelith::test::installNonFatalXErrorHandler(); }
};

/** The stand-alone application's window as the framework starts it: on the desktop, hidden, with
    the framework's own title bar and its first size at the screen's corner. */
struct HiddenApplicationWindow : QuietXErrors
{
    juce::DocumentWindow window { "showing", juce::Colours::grey, juce::DocumentWindow::closeButton };

    HiddenApplicationWindow() { window.setSize (128, 128); }
};

/** The native window's place, size and state as the display has them, read on a connection of our own. */
struct NativeGeometry
{
    juce::Rectangle<int> bounds;
    bool mapped = false;
};

NativeGeometry nativeGeometryOf (juce::Component& window)
{
    NativeGeometry geometry;
    auto* display = ::XOpenDisplay (nullptr);
    if (display == nullptr || window.getPeer() == nullptr)
        return geometry;

    const auto handle = (::Window) window.getPeer()->getNativeHandle();
    XWindowAttributes attributes {};
    ::Window child = 0;
    int x = 0, y = 0;
    if (::XGetWindowAttributes (display, handle, &attributes) != 0
        && ::XTranslateCoordinates (display, handle, DefaultRootWindow (display), 0, 0, &x, &y, &child))
    {
        geometry.bounds = { x, y, attributes.width, attributes.height };
        geometry.mapped = attributes.map_state != IsUnmapped;
    }
    ::XCloseDisplay (display);
    return geometry;
}

/** The native window once it shows where it is asked to be (or what it shows after a generous wait). */
NativeGeometry nativeGeometryOnceAt (juce::Component& window, juce::Rectangle<int> expected)
{
    vandrelith::NativeWindow::flush();
    auto geometry = nativeGeometryOf (window);
    for (int wait = 0; wait < 1000 && ! (geometry.mapped && geometry.bounds == expected); ++wait)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        geometry = nativeGeometryOf (window);
    }
    return geometry;
}
} // namespace

TEST (StandaloneWindowShowing, aHiddenWindowGetsTheSystemsTitleBarAndItsNativeWindowOnlyWhenItShowsWhereItWasPut)
{
    HiddenApplicationWindow app;
    StandaloneWindowShowing showing (app.window);

    EXPECT_TRUE (app.window.isUsingNativeTitleBar());
    EXPECT_FALSE (app.window.isOnDesktop()) << "a native window built now shows at 128 x 128 at the corner";

    // What the framework does before it shows the window: the editor's size, then the stored place.
    app.window.setSize (1010, 721);
    app.window.setTopLeftPosition (455, 240);
    EXPECT_EQ (app.window.getPeer(), nullptr);

    app.window.setVisible (true);
    ASSERT_TRUE (app.window.isOnDesktop());
    const juce::Rectangle<int> stored (455, 240, 1010, 721);
    const auto native = nativeGeometryOnceAt (app.window, stored);
    EXPECT_TRUE (native.mapped);
    EXPECT_EQ (native.bounds, stored);
}

TEST (StandaloneWindowShowing, aWindowThatShowsAlreadyOrGoesBeforeItShowsStaysOnTheDesktop)
{
    {
        HiddenApplicationWindow app;
        app.window.setVisible (true);
        StandaloneWindowShowing showing (app.window);
        EXPECT_TRUE (app.window.isUsingNativeTitleBar());
        EXPECT_TRUE (app.window.isOnDesktop());
    }
    {
        HiddenApplicationWindow app;
        {
            StandaloneWindowShowing showing (app.window);
            EXPECT_FALSE (app.window.isOnDesktop());
        }
        EXPECT_TRUE (app.window.isOnDesktop()) << "the framework would show a window that has no native one";
        EXPECT_TRUE (app.window.isUsingNativeTitleBar());
    }
}
