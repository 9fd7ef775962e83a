#include "gui/shell/StandaloneWindowFit.h"
#include "gui/support/Pointer.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using vandrelith::StandaloneWindowFit;

namespace
{
using Size = juce::Point<int>;

constexpr Size smallestEditor { 708, 485 }, largestEditor { 1312, 897 };
constexpr int noteHeight = 30; // the framework's note above the editor

/** Comes first, as the window reaches the display while it is built. */
struct NonFatalXErrors
{
    NonFatalXErrors() { vandrelith::test::installNonFatalXErrorHandler(); }
};

/** The stand-alone application's window as the framework builds it: the editor at the bottom of the
    content, below a note; the editor keeps whatever size it is given by its own rules (here: none). */
struct ApplicationWindow : NonFatalXErrors
{
    juce::DocumentWindow window { "fit", juce::Colours::grey, 0 };
    juce::Component content, editor;

    ApplicationWindow()
    {
        window.setUsingNativeTitleBar (true);
        content.setSize (1010, 691 + noteHeight);
        content.addAndMakeVisible (editor);
        editor.setBounds (0, noteHeight, 1010, 691);
        window.setContentNonOwned (&content, true);
        window.setTopLeftPosition (40, 40);
        window.setVisible (true);
    }

    Size size() const { return { window.getWidth(), window.getHeight() }; }
};

/** The window manager's view of a window's size limits (its normal hints), read on a connection of
    our own as a window manager does. */
struct SizeLimits
{
    bool given = false;
    Size smallest, largest;
};

SizeLimits sizeLimitsOf (juce::Component& window)
{
    SizeLimits limits;
    auto* display = ::XOpenDisplay (nullptr);
    if (display == nullptr || window.getPeer() == nullptr)
        return limits;

    XSizeHints hints {};
    long supplied = 0;
    if (::XGetWMNormalHints (display, (::Window) window.getPeer()->getNativeHandle(), &hints, &supplied) != 0)
    {
        limits.given = (hints.flags & PMinSize) != 0 && (hints.flags & PMaxSize) != 0;
        limits.smallest = { hints.min_width, hints.min_height };
        limits.largest = { hints.max_width, hints.max_height };
    }
    ::XCloseDisplay (display);
    return limits;
}
} // namespace

TEST (StandaloneWindowFit, theWindowManagerSeesTheSmallestAndLargestWindowAfterEveryResize)
{
    ApplicationWindow app;
    StandaloneWindowFit fit (app.window, app.editor, smallestEditor, largestEditor);

    // The framework writes the hints anew whenever it sets the window's bounds.
    for (const auto editorWidth : { 1010, 1200, 708 })
    {
        app.editor.setSize (editorWidth, editorWidth * 681 / 1000);
        app.content.setSize (editorWidth, app.editor.getBottom());
        // Within a display refresh or two: the framework's hints and ours travel on two connections.
        SizeLimits limits;
        for (int refresh = 0; refresh < 500; ++refresh)
        {
            limits = sizeLimitsOf (app.window);
            if (limits.given && limits.smallest == Size (708, 485 + noteHeight) && limits.largest == Size (1312, 897 + noteHeight))
                break;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
        EXPECT_TRUE (limits.given) << editorWidth;
        EXPECT_EQ (limits.smallest, Size (708, 485 + noteHeight)) << editorWidth;
        EXPECT_EQ (limits.largest, Size (1312, 897 + noteHeight)) << editorWidth;
    }
}

TEST (StandaloneWindowFit, aSizeTheWindowManagerImposesComesBackAroundTheEditorAtOnce)
{
    // The window manager's size reaches the window through its peer; the editor, which already has
    // its largest or smallest size, does not change, so only the fit brings the window back.
    const Size imposed[] = { { 1400, 1000 }, { 8000, 6000 }, { 1400, 1000 }, { 600, 400 }, { 1011, 722 } };

    ApplicationWindow app;
    StandaloneWindowFit fit (app.window, app.editor, smallestEditor, largestEditor);
    auto* peer = app.window.getPeer();
    ASSERT_NE (peer, nullptr);

    for (const auto& size : imposed)
    {
        peer->setBounds (peer->getBounds().withSize (size.x, size.y), false);
        EXPECT_EQ (app.size(), Size (1010, 691 + noteHeight)) << size.x << " x " << size.y;
        EXPECT_EQ (peer->getBounds().getWidth(), 1010) << size.x << " x " << size.y;
        EXPECT_EQ (peer->getBounds().getHeight(), 691 + noteHeight) << size.x << " x " << size.y;
    }
}

TEST (StandaloneWindowFit, leavesTheWindowAsItFoundItWhenTheEditorGoes)
{
    ApplicationWindow app;
    {
        StandaloneWindowFit fit (app.window, app.editor, smallestEditor, largestEditor);
        EXPECT_NE (app.window.getCachedComponentImage(), nullptr);
    }
    EXPECT_EQ (app.window.getCachedComponentImage(), nullptr);

    app.window.setSize (1400, 1000);
    EXPECT_EQ (app.size(), Size (1400, 1000));
}
