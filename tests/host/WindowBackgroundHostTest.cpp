// A host shows its window around the editor before the editor has painted (the editor paints in
// the host's idle calls, and in its turn beside other editors): from the moment the window is on
// screen until the editor's first picture, it shows the theme's background, never what lay behind it.

#include "EditorTestSupport.h"
#include "PrivateXServer.h"
#include "tests/support/SanitizerBuild.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t behindColour = 0xff00ff; // no editor draws it
// A bound for a busy machine (a sanitizer's build paints many times slower); the wait ends at the first picture.
constexpr int firstPictureTimeoutMs = test_support::sanitizerBuild ? 600000 : 120000;

/** Where the i-th window goes: two by two on the display's screen. */
X11Display::ScreenPosition backdropPlace (size_t i)
{
    return { (int) (i % 2) * (editorFromTheHost::defaultSize.width + 10), (int) (i / 2) * (editorFromTheHost::defaultSize.height + 10) };
}

/** A window of one colour, where the host's window opens over it. */
class Backdrop
{
public:
    Backdrop (X11Display& displayToUse, X11Display::ScreenPosition place, WindowSize size) : display (displayToUse)
    {
        auto* d = display.get();
        XColor colour {};
        colour.red = (unsigned short) ((behindColour >> 16 & 0xff) * 257);
        colour.green = (unsigned short) ((behindColour >> 8 & 0xff) * 257);
        colour.blue = (unsigned short) ((behindColour & 0xff) * 257);
        ::XAllocColor (d, DefaultColormap (d, DefaultScreen (d)), &colour);
        window = ::XCreateSimpleWindow (d, DefaultRootWindow (d), place.x, place.y, (unsigned) size.width, (unsigned) size.height, 0,
                                        colour.pixel, colour.pixel);
        ::XMapWindow (d, window);
        ::XSync (d, False);
    }

    ~Backdrop()
    {
        ::XDestroyWindow (display.get(), window);
        ::XSync (display.get(), False);
    }

    /** Whether all of it shows its colour (again, once a window over it has gone). */
    bool showsItsColour() const { return display.capture (window).shareNear (behindColour, 0) == 1.0; }

private:
    X11Display& display;
    unsigned long window = 0;
};

/** A display of the test's own, where nothing else covers the windows, and a frame budget that only
    one editor's paint fits (taken when the process's first editor opens): editors opening together
    take turns for their first pictures. */
void useOwnDisplayForBackdrops()
{
    static PrivateXServer ownDisplay (PrivateXServer::WindowManager::none);
    ::setenv ("DISPLAY", ownDisplay.name().c_str(), 1);
    ::setenv ("VANDRELITH_PAINT_BUDGET_MS", "0", 1);
}

/** What the screen showed of one editor's window from its map until its first picture. */
struct FramesSeen
{
    int frames = 0, showingWhatWasBehind = 0, neitherBackgroundNorPicture = 0;
    double mostBehind = 0.0; // the largest share of the window in the colour behind it
    bool pictured = false;

    /** True for the first frame that shows anything but the theme's background whole or a picture. */
    bool add (const WindowPixels& frame)
    {
        const auto noneWrongBefore = showingWhatWasBehind + neitherBackgroundNorPicture == 0;
        ++frames;
        pictured = editorFromTheHost::showsTheEditor (frame);
        const auto behind = frame.shareNear (behindColour, 0);
        mostBehind = std::max (mostBehind, behind);
        showingWhatWasBehind += behind > 0.0 ? 1 : 0;
        neitherBackgroundNorPicture += ! pictured && frame.shareNear (editorFromTheHost::backgroundColour, 0) < 1.0 ? 1 : 0;
        return noneWrongBefore && showingWhatWasBehind + neitherBackgroundNorPicture > 0;
    }
};

/** Opens each window's editor as hosts do over its backdrop, all at once, and captures every window
    from the moment it is on screen, after every round of idle calls, until each shows its first picture. */
std::vector<FramesSeen> openAndWatch (X11Display& screen, const std::vector<EditorHostWindow*>& windows)
{
    for (size_t i = 0; i < windows.size(); ++i)
        if (! windows[i]->open (backdropPlace (i).x, backdropPlace (i).y, EditorHostWindow::Showing::asHostsDoWithoutBackground))
            throw std::runtime_error ("the plug-in did not open its editor");

    // On screen once the display has mapped the host's window: nothing is idled before the first capture.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (firstPictureTimeoutMs);
    for (auto* window : windows)
        while (! screen.isViewable (window->hostWindow()))
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error ("the host's window never came on screen");

    std::vector<FramesSeen> seen (windows.size());
    for (;;)
    {
        auto allPictured = true;
        for (size_t i = 0; i < windows.size(); ++i)
            if (! seen[i].pictured)
            {
                const auto frame = windows[i]->capture();
                if (seen[i].add (frame))
                    keepCapture (frame, "window-background-wrong-" + std::to_string (i));
                allPictured = allPictured && seen[i].pictured;
            }
        if (allPictured || std::chrono::steady_clock::now() > deadline)
            return seen;
        for (auto* window : windows)
            window->idleOnce();
        std::this_thread::sleep_for (std::chrono::milliseconds (16));
    }
}
} // namespace

TEST (WindowBackground, aWindowOpenedAsHostsDoShowsTheThemesBackgroundUntilTheFirstPictureNeverWhatLayBehindIt)
{
    useOwnDisplayForBackdrops();
    X11Display screen;

    struct Case
    {
        const char* what;
        int editorsAtOnce;
        bool reopen; // the instances' editors were open and closed before
    };
    const Case cases[] = {
        { "the process's first opening", 1, false },
        { "a reopening", 1, true },
        { "four opening at once, each waiting its turn for its first picture", 4, false },
    };

    std::vector<std::unique_ptr<VstHost>> hosts;
    std::vector<std::unique_ptr<EditorHostWindow>> windows;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (! c.reopen)
        {
            windows.clear();
            hosts.clear();
            for (int i = 0; i < c.editorsAtOnce; ++i)
            {
                hosts.push_back (std::make_unique<VstHost> (pluginPath()));
                hosts.back()->start (48000.0, 512);
                windows.push_back (std::make_unique<EditorHostWindow> (*hosts.back()));
            }
        }

        std::vector<std::unique_ptr<Backdrop>> backdrops;
        std::vector<EditorHostWindow*> opening;
        for (size_t i = 0; i < windows.size(); ++i)
        {
            backdrops.push_back (std::make_unique<Backdrop> (screen, backdropPlace (i), editorFromTheHost::defaultSize));
            ASSERT_TRUE (backdrops.back()->showsItsColour());
            opening.push_back (windows[i].get());
        }

        const auto seen = openAndWatch (screen, opening);
        for (size_t i = 0; i < seen.size(); ++i)
        {
            EXPECT_TRUE (seen[i].pictured) << "editor " << i << " showed no picture";
            EXPECT_EQ (seen[i].showingWhatWasBehind, 0)
                << "editor " << i << ": " << seen[i].showingWhatWasBehind << " of " << seen[i].frames
                << " frames showed what lay behind its window, at most " << seen[i].mostBehind * 100.0 << "% of it";
            EXPECT_EQ (seen[i].neitherBackgroundNorPicture, 0)
                << "editor " << i << ": " << seen[i].neitherBackgroundNorPicture << " of " << seen[i].frames
                << " frames were neither the theme's background whole nor a picture";
        }

        for (auto& window : windows)
            window->close();
    }
}
