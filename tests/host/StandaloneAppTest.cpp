// The stand-alone application is built in the plain configuration only (not in sanitizer builds).
#ifdef VANDRELITH_STANDALONE_PATH

#include "EditorTestSupport.h"
#include "LaggingWindowManager.h"
#include "PrivateXServer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

/** A home folder for the application (its settings file goes there), removed when destroyed. */
class ApplicationHome
{
public:
    ApplicationHome()
    {
        char pattern[] = "/tmp/vandrelith-standalone-XXXXXX";
        if (::mkdtemp (pattern) == nullptr)
            throw std::runtime_error ("no temporary folder");
        folder = pattern;
        std::ofstream (folder / "empty-alsa.conf").flush();
    }

    ~ApplicationHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
    }

    ApplicationHome (const ApplicationHome&) = delete;
    ApplicationHome& operator= (const ApplicationHome&) = delete;

    std::filesystem::path folder;
};

/** The application in a process of its own, with a home folder of its own or one that runs of it
    share, and no sound: ALSA reads an empty configuration and JACK looks for a server that nobody
    runs, so any machine looks like one without a sound card. Its output goes into a log. */
class StandaloneProcess
{
public:
    /** On the display named by DISPLAY, or on another (":N"); in a new home, or in the one given
        (which must outlive this); run by the program given with its options (valgrind, say), or alone. */
    explicit StandaloneProcess (const std::string& display = {}, const ApplicationHome* sharedHome = nullptr,
                                std::vector<std::string> runner = {})
    {
        if (sharedHome == nullptr)
            ownHome.emplace();
        home = sharedHome != nullptr ? sharedHome->folder : ownHome->folder;

        std::vector<std::string> variables;
        for (auto** variable = environ; *variable != nullptr; ++variable)
        {
            const std::string text (*variable);
            const auto name = text.substr (0, text.find ('='));
            if (name != "HOME" && name != "XDG_DATA_HOME" && name != "XDG_CONFIG_HOME" && name.rfind ("ALSA_", 0) != 0
                && name.rfind ("JACK_", 0) != 0 && (display.empty() || name != "DISPLAY"))
                variables.push_back (text);
        }
        if (! display.empty())
            variables.push_back ("DISPLAY=" + display);
        variables.push_back ("HOME=" + home.string());
        variables.push_back ("XDG_DATA_HOME=" + (home / "data").string());
        variables.push_back ("ALSA_CONFIG_PATH=" + (home / "empty-alsa.conf").string());
        variables.push_back ("JACK_DEFAULT_SERVER=vandrelith-test-no-server");
        variables.push_back ("JACK_NO_START_SERVER=1");

        std::vector<char*> environment;
        for (auto& variable : variables)
            environment.push_back (variable.data());
        environment.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init (&actions);
        const auto log = (home / "output.log").string();
        ::posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

        auto command = std::move (runner);
        command.push_back (VANDRELITH_STANDALONE_PATH);
        std::vector<char*> arguments;
        for (auto& argument : command)
            arguments.push_back (argument.data());
        arguments.push_back (nullptr);
        const auto failed = ::posix_spawn (&pid, command.front().c_str(), &actions, nullptr, arguments.data(), environment.data());
        ::posix_spawn_file_actions_destroy (&actions);
        if (failed != 0)
            throw std::runtime_error ("cannot start " + command.front());
    }

    ~StandaloneProcess()
    {
        if (! exitStatus)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    pid_t id() const noexcept { return pid; }

    /** The raw wait status once the process has ended, nothing while it runs. */
    std::optional<int> exited()
    {
        int status = 0;
        if (! exitStatus && ::waitpid (pid, &status, WNOHANG) == pid)
            exitStatus = status;
        return exitStatus;
    }

    std::string output() const
    {
        std::ifstream in (home / "output.log");
        std::stringstream text;
        text << in.rdbuf();
        return "application output:\n" + text.str();
    }

private:
    std::optional<ApplicationHome> ownHome;
    std::filesystem::path home;
    pid_t pid = -1;
    std::optional<int> exitStatus;
};

// Bounds for failing, not expectations: each wait ends as soon as what it waits for is seen. A cold
// start beside a full test run on two busy cores, under a window manager, has taken over 30 s, and
// on a machine loaded ten times over its cores far longer.
constexpr int startingMs = 240000, settlingMs = 120000;

template <typename Condition>
bool waitFor (Condition condition, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! condition())
    {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return true;
}

std::vector<X11Display::TopLevelWindow> windowsOf (const X11Display& display, StandaloneProcess& app)
{
    std::vector<X11Display::TopLevelWindow> found;
    for (const auto& window : display.shownTopLevelWindows())
        if (window.processId == app.id())
            found.push_back (window);
    return found;
}

/** The application's shown windows, for a failure's message. */
std::string describeWindowsOf (const X11Display& display, StandaloneProcess& app)
{
    std::string text = "the application's shown windows:";
    for (const auto& window : windowsOf (display, app))
    {
        const auto size = display.sizeOf (window.id);
        text += " \"" + window.name + "\" " + std::to_string (size.width) + " x " + std::to_string (size.height) + ";";
    }
    return text + "\n";
}

/** The framework's note on the muted input, above the editor in the application's window. */
constexpr int frameworkNoteHeight = 30;

/** The application's main window as the test last found it. The application shows a smaller first
    window that it replaces or resizes while it starts: this one has room for the editor, which sits
    at its bottom, below the framework's note on the muted input. */
struct EditorWindow
{
    X11Display::TopLevelWindow window;
    WindowSize size;

    /** The editor's area of the window, at the editor's default size. */
    WindowPixels editorArea (const X11Display& display) const
    {
        const auto editorSize = editorFromTheHost::defaultSize;
        return display.capture (window.id, 0, size.height - editorSize.height, editorSize.width, editorSize.height);
    }

    /** Looks for the window again; true once it shows the editor (or the application has ended),
        at its default size or, when a smaller one is given, at any size from that one up.
        Windows can be kept off-screen for captures where others may cover them. */
    bool showsTheEditor (X11Display& display, StandaloneProcess& app, bool keepContents,
                         WindowSize smallestEditor = editorFromTheHost::defaultSize)
    {
        if (app.exited())
            return true;

        for (const auto& candidate : windowsOf (display, app))
        {
            const auto candidateSize = display.sizeOf (candidate.id);
            if (candidate.name != "Vandrelith" || candidateSize.width < smallestEditor.width || candidateSize.height < smallestEditor.height)
                continue;

            if (keepContents && candidate.id != window.id)
                display.keepContentsOf (candidate.id);
            window = candidate;
            size = candidateSize;
            if (smallestEditor == editorFromTheHost::defaultSize)
                return editorFromTheHost::showsTheEditor (editorArea (display));
            return size.height > frameworkNoteHeight
                && editorFromTheHost::showsTheEditor (display.capture (window.id, 0, frameworkNoteHeight, size.width, size.height - frameworkNoteHeight));
        }
        return false;
    }
};

/** Waits for the application to end; true once it has ended as a quit does, with exit code 0 (which
    the message says otherwise). */
testing::AssertionResult endsAsAQuitDoes (StandaloneProcess& app)
{
    if (! waitFor ([&] { return app.exited().has_value(); }, settlingMs))
        return testing::AssertionFailure() << "still running\n" << app.output();
    const auto status = *app.exited();
    if (WIFEXITED (status) && WEXITSTATUS (status) == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << (WIFSIGNALED (status) ? "ended by signal " + std::to_string (WTERMSIG (status))
                                                                : "exit code " + std::to_string (WEXITSTATUS (status)))
                                       << "\n" << app.output();
}

/** A point of the editor at its default size, where it lies in a window that shows the editor at
    another size (below the framework's note). */
editorFromTheHost::Point scaledInto (WindowSize window, editorFromTheHost::Point point)
{
    const auto scale = (double) window.width / editorFromTheHost::defaultSize.width;
    return { (int) std::lround (point.x * scale), frameworkNoteHeight + (int) std::lround (point.y * scale) };
}

/** The application's editor as it shows in its window at any size, below the framework's note. */
WindowPixels editorAreaOf (const X11Display& display, unsigned long window)
{
    const auto size = display.sizeOf (window);
    return display.capture (window, 0, frameworkNoteHeight, size.width, std::max (1, size.height - frameworkNoteHeight));
}

/** Clicks "Audio Settings..." in the open settings until the framework's audio settings window
    shows; that window, or none. */
std::optional<X11Display::TopLevelWindow> clickUntilTheAudioSettingsShow (X11Display& display, StandaloneProcess& app, unsigned long window)
{
    X11Display::TopLevelWindow dialog;
    const auto dialogShown = [&]
    {
        for (const auto& candidate : windowsOf (display, app))
            if (candidate.id != window)
                dialog = candidate;
        return dialog.id != 0;
    };
    // On a busy machine the selector can take many seconds to probe the sound systems, and a click
    // that lands while the settings still fade in can go to the popup's backdrop: the button is
    // clicked again while no window has come.
    // Clicked again every 15 s, until the window has come or as long as a start may take.
    const auto button = scaledInto (display.sizeOf (window), editorFromTheHost::audioSettingsButton);
    for (const auto giveUp = Clock::now() + std::chrono::milliseconds (startingMs); Clock::now() < giveUp;)
    {
        for (const auto step : X11Display::clickSteps)
            display.sendPointer (window, step, button.x, button.y);
        if (waitFor (dialogShown, 15000))
            return dialog;
    }
    return std::nullopt;
}

/** Clicks the header's gear, then "Audio Settings..." in the settings, until the framework's audio
    settings window shows; that window, or none. */
std::optional<X11Display::TopLevelWindow> openTheAudioSettings (X11Display& display, StandaloneProcess& app, unsigned long window)
{
    using namespace editorFromTheHost;
    const auto size = display.sizeOf (window);
    const auto withoutSettings = editorAreaOf (display, window);
    const auto gear = scaledInto (size, settingsGear);
    for (const auto step : X11Display::clickSteps)
        display.sendPointer (window, step, gear.x, gear.y);
    const auto [left, top, right, bottom] = settingsRowsArea;
    const auto topLeft = scaledInto (size, { left, top }), bottomRight = scaledInto (size, { right, bottom });
    if (! waitFor ([&]
        {
            return changedShare (withoutSettings, editorAreaOf (display, window), topLeft.x, topLeft.y - frameworkNoteHeight,
                                 bottomRight.x, bottomRight.y - frameworkNoteHeight) > 0.08;
        }, settlingMs))
        return std::nullopt;
    return clickUntilTheAudioSettingsShow (display, app, window);
}
} // namespace

TEST (StandaloneApp, startsWithoutASoundCardShowsTheEditorOpensTheAudioSettingsAndQuitsWhenClosed)
{
    X11Display display;
    StandaloneProcess app;
    const auto windowsOfTheApp = [&] { return windowsOf (display, app); };

    // Starting must neither hang nor crash: its window shows the editor within a generous time for a
    // cold start. The editor fills the window's width, so the window has no title bar or frame of the
    // framework's own.
    const auto editorSize = editorFromTheHost::defaultSize;
    EditorWindow found;
    const auto& window = found.window;
    const auto& size = found.size;
    const auto shown = waitFor ([&] { return found.showsTheEditor (display, app, true); }, startingMs);
    ASSERT_FALSE (app.exited()) << app.output();
    ASSERT_NE (window.id, 0u) << "no window with room for the editor\n" << app.output();
    EXPECT_TRUE (shown) << "the window never showed the editor\n" << describeWindowsOf (display, app) << app.output();
    EXPECT_EQ (size.width, editorSize.width);
    keepCapture (display.capture (window.id), "standalone-window");

    // No error box or second window popped up.
    EXPECT_EQ (windowsOfTheApp().size(), 1u);

    // The header's gear opens the settings; their "Audio Settings..." opens the framework's audio and
    // MIDI device selector in a window of its own, which closes again and leaves the editor running.
    // Every window that came is closed.
    const auto dialog = openTheAudioSettings (display, app, window.id);
    ASSERT_TRUE (dialog.has_value()) << "no audio settings window\n" << app.output();
    EXPECT_EQ (dialog->name, "Audio/MIDI Settings");

    std::set<unsigned long> askedToClose;
    const auto closeEveryDialog = [&]
    {
        for (const auto& other : windowsOfTheApp())
            if (other.id != window.id && askedToClose.insert (other.id).second)
                display.askToClose (other.id);
        return windowsOfTheApp().size() == 1u;
    };
    EXPECT_TRUE (waitFor (closeEveryDialog, 20000)) << "the audio settings stayed open";
    ASSERT_FALSE (app.exited()) << app.output();

    display.askToClose (window.id);
    EXPECT_TRUE (endsAsAQuitDoes (app));
}

namespace
{
/** What the kernel reports of a process's memory, in KiB: resident now, and the most it ever was. */
struct ProcessMemory
{
    long residentKiB = 0, peakKiB = 0;
};

ProcessMemory memoryOf (pid_t pid)
{
    ProcessMemory memory;
    std::ifstream status ("/proc/" + std::to_string (pid) + "/status");
    for (std::string line; std::getline (status, line);)
    {
        if (line.rfind ("VmRSS:", 0) == 0)
            memory.residentKiB = std::atol (line.c_str() + 6);
        else if (line.rfind ("VmHWM:", 0) == 0)
            memory.peakKiB = std::atol (line.c_str() + 6);
    }
    return memory;
}

/** A display of the test's own, with or without a window manager. Under some virtual displays
    openbox at times cannot open a display of ours at all: that says nothing of the application, so
    the caller skips its run with openbox's reason (returned) rather than failing. Where openbox
    gives up on one display, a new display is tried first. */
std::string startPrivateServer (std::optional<PrivateXServer>& started, PrivateXServer::WindowManager manager)
{
    std::string managerFailure;
    for (int display = 0; display < 3 && ! started; ++display)
    {
        try
        {
            started.emplace (manager);
        }
        catch (const std::runtime_error& error)
        {
            if (manager != PrivateXServer::WindowManager::openbox)
                throw;
            managerFailure += std::string (managerFailure.empty() ? "" : "; ") + error.what();
        }
    }
    return managerFailure;
}

/** The application alone on a display of its own, with or without a window manager, resized as a
    window manager resizes it (the user's drag, a maximise or a tiling layout all come as such
    requests): whatever is asked, its window ends at a size that holds the editor exactly, never
    draws a frame at another (at 32000 x 32000 that crashed it) and keeps no memory of one. */
void everySizeAskedEndsAtAnAllowedOne (PrivateXServer::WindowManager manager)
{
    using namespace editorFromTheHost;
    std::optional<PrivateXServer> started;
    if (const auto failure = startPrivateServer (started, manager); ! started)
        GTEST_SKIP() << failure;
    auto& server = *started;
    X11Display display (server.name().c_str());
    StandaloneProcess app (server.name());

    // A window manager may map the window at another allowed size than the editor's own (openbox at
    // times maps it at the smallest): the requests below start from wherever it put the window.
    EditorWindow found;
    ASSERT_TRUE (waitFor ([&] { return found.showsTheEditor (display, app, false, minimumSize); }, startingMs) && ! app.exited())
        << "the window never showed the editor\n" << describeWindowsOf (display, app) << app.output();
    const auto window = found.window.id;
    const auto noteHeight = frameworkNoteHeight;
    const auto around = [noteHeight] (WindowSize editor) { return WindowSize { editor.width, editor.height + noteHeight }; };

    // The window manager is told the smallest and largest window (the framework rewrites the hints
    // whenever it sets the window's bounds; the application puts them back).
    XSizeHints hints {};
    const auto limitsGiven = [&]
    {
        long supplied = 0;
        hints = {};
        return ::XGetWMNormalHints (display.get(), window, &hints, &supplied) != 0 && (hints.flags & PMinSize) != 0
            && (hints.flags & PMaxSize) != 0 && WindowSize { hints.min_width, hints.min_height } == around (minimumSize)
            && WindowSize { hints.max_width, hints.max_height } == around (maximumSize);
    };
    EXPECT_TRUE (waitFor (limitsGiven, settlingMs)) << "flags " << hints.flags << ", smallest "
                                               << describe ({ hints.min_width, hints.min_height }) << ", largest "
                                               << describe ({ hints.max_width, hints.max_height });

    const auto before = memoryOf (app.id());
    const HostRequest requests[] = {
        { { 1400, 1000 }, around (maximumSize) },
        { { 8000, 6000 }, around (maximumSize) }, // a second request past the largest
        { { 1400, 1000 }, around (maximumSize) },
        { { 32000, 32000 }, around (maximumSize) },
        { { 600, 400 }, around (minimumSize) },
        { { 1200, 800 }, around ({ 1200, 821 }) },
        { around (defaultSize), around (defaultSize) },
    };
    for (const auto& [asked, settled] : requests)
    {
        ::XResizeWindow (display.get(), window, (unsigned) asked.width, (unsigned) asked.height);
        ::XSync (display.get(), False);

        // It ends when the window is at the size and shows the whole editor in it.
        WindowSize size;
        const auto ended = waitFor ([&]
        {
            if (app.exited())
                return true;
            size = display.sizeOf (window);
            return size == settled
                && editorFromTheHost::showsTheEditor (display.capture (window, 0, noteHeight, size.width, size.height - noteHeight));
        }, settlingMs);

        ASSERT_FALSE (app.exited()) << "asked for " << describe (asked) << ": "
                                    << (WIFSIGNALED (*app.exited()) ? "ended by signal " + std::to_string (WTERMSIG (*app.exited())) : "ended")
                                    << "\n" << app.output();
        EXPECT_TRUE (ended) << "asked for " << describe (asked) << ": the window is " << describe (size) << ", expected "
                            << describe (settled) << "\n" << app.output();
        keepCapture (display.capture (window), "standalone-asked-" + describe (asked));
    }

    // A frame of 8000 x 6000 alone is 183 MiB; one of the largest window, 5 MiB.
    const auto after = memoryOf (app.id());
    EXPECT_LT (after.peakKiB - before.peakKiB, 64 * 1024) << "peak " << before.peakKiB / 1024 << " MiB before the requests, "
                                                          << after.peakKiB / 1024 << " MiB after";
    EXPECT_LT (after.residentKiB - before.residentKiB, 32 * 1024) << "resident " << before.residentKiB / 1024
                                                                  << " MiB before the requests, " << after.residentKiB / 1024 << " MiB after";
}
} // namespace

TEST (StandaloneApp, withoutAWindowManagerEverySizeAskedEndsAtAnAllowedOneWithoutPaintingAtAnother)
{
    everySizeAskedEndsAtAnAllowedOne (PrivateXServer::WindowManager::none);
}

TEST (StandaloneApp, underAWindowManagerEverySizeAskedEndsAtAnAllowedOneWithoutPaintingAtAnother)
{
    if (! PrivateXServer::installed (PrivateXServer::WindowManager::openbox))
        GTEST_SKIP() << "openbox is not installed (setup.sh installs it)";
    everySizeAskedEndsAtAnAllowedOne (PrivateXServer::WindowManager::openbox);
}

namespace
{
/** Waits until two captures of the area, a little apart, are the same: the editor is at rest (no
    popup still fading in, say). The last capture, or nothing when it never came to rest. */
std::optional<WindowPixels> captureAtRest (const std::function<WindowPixels()>& capture, int timeoutMs = settlingMs)
{
    auto previous = capture();
    std::optional<WindowPixels> settled;
    waitFor ([&]
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (150));
        auto current = capture();
        if (current.width > 0 && current.width == previous.width && current.height == previous.height && current.rgb == previous.rgb)
            settled = std::move (current);
        else
            previous = std::move (current);
        return settled.has_value();
    }, timeoutMs);
    return settled;
}

/** The share of the pixels where a window's picture differed from what lay under it that still show
    it in a later capture of what lay under it (0 to 1). Captures and the window are placed by their
    top left corners on the screen. */
double shareStillShown (const WindowPixels& window, X11Display::ScreenPosition windowAt, const WindowPixels& under,
                        X11Display::ScreenPosition underAt, const WindowPixels& later, X11Display::ScreenPosition laterAt)
{
    const auto near = [] (uint32_t a, uint32_t b, int tolerance)
    {
        for (int shift : { 0, 8, 16 })
            if (std::abs ((int) ((a >> shift) & 0xff) - (int) ((b >> shift) & 0xff)) > tolerance)
                return false;
        return true;
    };

    int distinct = 0, stillShown = 0;
    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x)
        {
            const auto screenX = windowAt.x + x, screenY = windowAt.y + y;
            const auto ux = screenX - underAt.x, uy = screenY - underAt.y, lx = screenX - laterAt.x, ly = screenY - laterAt.y;
            if (ux < 0 || uy < 0 || ux >= under.width || uy >= under.height || lx < 0 || ly < 0 || lx >= later.width || ly >= later.height)
                continue;
            const auto own = window.at (x, y);
            if (near (own, under.at (ux, uy), 24))
                continue;
            ++distinct;
            stillShown += near (own, later.at (lx, ly), 4) ? 1 : 0;
        }
    return distinct > 0 ? (double) stillShown / distinct : 0.0;
}

/** The audio settings opened over the editor, changed (its input unmuted, which takes the framework's
    note away and moves the editor up) and closed: 250 ms after the server has unmapped the dialog,
    no pixel of it shows on the editor. */
void closingTheAudioSettingsLeavesNothingOfThem (X11Display& display, const std::string& displayName, const std::string& managed)
{
    using namespace editorFromTheHost;
    StandaloneProcess app (displayName);

    EditorWindow found;
    ASSERT_TRUE (waitFor ([&] { return found.showsTheEditor (display, app, false); }, startingMs) && ! app.exited())
        << "the window never showed the editor\n" << describeWindowsOf (display, app) << app.output();
    const auto window = found.window.id;
    // The editor sits at the window's bottom, whose height changes with the framework's note.
    const auto editorTop = [&] { return display.sizeOf (window).height - defaultSize.height; };
    const auto editorArea = [&] { return display.capture (window, 0, editorTop(), defaultSize.width, defaultSize.height); };
    const auto pointerAt = [&] (Point point, std::initializer_list<X11Display::PointerStep> steps)
    {
        for (const auto step : steps)
            display.sendPointer (window, step, point.x, editorTop() + point.y);
    };

    const auto atRest = captureAtRest (editorArea);
    ASSERT_TRUE (atRest.has_value()) << "the editor never came to rest";
    pointerAt (settingsGear, { X11Display::PointerStep::move, X11Display::PointerStep::press, X11Display::PointerStep::release });
    const auto [left, top, right, bottom] = settingsRowsArea;
    ASSERT_TRUE (waitFor ([&] { return changedShare (*atRest, editorArea(), left, top, right, bottom) > 0.08; }, settlingMs))
        << "the settings did not open\n" << app.output();

    // What the dialog will cover, as the editor shows it with the pointer on the button that opens it.
    pointerAt (audioSettingsButton, { X11Display::PointerStep::move });
    const auto under = captureAtRest (editorArea);
    ASSERT_TRUE (under.has_value()) << "the settings never came to rest";
    const auto underAt = display.positionOf (window);
    const X11Display::ScreenPosition editorUnderAt { underAt.x, underAt.y + editorTop() };

    const auto shown = clickUntilTheAudioSettingsShow (display, app, window);
    ASSERT_TRUE (shown.has_value()) << "no audio settings window\n" << app.output();
    const auto dialog = *shown;

    // A window manager may have put the dialog beside the editor: it goes over the editor's middle.
    const auto dialogOver = [&]
    {
        const auto at = display.positionOf (dialog.id);
        const auto size = display.sizeOf (dialog.id);
        const auto editorAt = display.positionOf (window);
        const auto overlapWidth = std::min (at.x + size.width, editorAt.x + defaultSize.width) - std::max (at.x, editorAt.x);
        const auto overlapHeight = std::min (at.y + size.height, editorAt.y + editorTop() + defaultSize.height) - std::max (at.y, editorAt.y + editorTop());
        return overlapWidth * 2 > size.width && overlapHeight * 2 > size.height;
    };
    if (! dialogOver())
    {
        const auto editorAt = display.positionOf (window);
        ::XMoveWindow (display.get(), dialog.id, editorAt.x + 250, editorAt.y + editorTop() + 150);
        ::XSync (display.get(), False);
    }
    ASSERT_TRUE (waitFor (dialogOver, settlingMs)) << "the dialog never came over the editor";

    // The tick of "Mute audio input" sits in the dialog's first row, from 35 % of its width.
    ASSERT_TRUE (captureAtRest ([&] { return display.capture (dialog.id); }).has_value()) << "the dialog never came to rest";
    const auto dialogSize = display.sizeOf (dialog.id);
    const auto windowHeightMuted = display.sizeOf (window).height;
    for (const auto step : X11Display::clickSteps)
        display.sendPointer (dialog.id, step, dialogSize.width * 35 / 100 + 12, 24);
    ASSERT_TRUE (waitFor ([&] { return display.sizeOf (window).height == windowHeightMuted - frameworkNoteHeight; }, settlingMs))
        << "unticking the muted input did not take the note away: the window is " << describe (display.sizeOf (window));

    keepCapture (*under, "standalone-under-audio-settings" + managed);
    const auto dialogPicture = captureAtRest ([&] { return display.capture (dialog.id); });
    ASSERT_TRUE (dialogPicture.has_value()) << "the dialog never came to rest";
    const auto dialogAt = display.positionOf (dialog.id);
    keepCapture (*dialogPicture, "standalone-audio-settings" + managed);

    // Closed once the window manager's frame around it has gone too.
    const auto outermost = display.outermostOf (dialog.id);
    display.askToClose (dialog.id);
    ASSERT_TRUE (waitFor ([&] { return ! display.isViewable (outermost); }, settlingMs)) << "the audio settings stayed open";
    std::this_thread::sleep_for (std::chrono::milliseconds (250));
    const auto later = editorArea();
    const auto laterWindowAt = display.positionOf (window);
    const X11Display::ScreenPosition editorLaterAt { laterWindowAt.x, laterWindowAt.y + editorTop() };
    keepCapture (later, "standalone-after-audio-settings" + managed);

    const auto stillShown = shareStillShown (*dialogPicture, dialogAt, *under, editorUnderAt, later, editorLaterAt);
    EXPECT_LT (stillShown, 0.002) << "250 ms after the dialog closed, " << stillShown * 100.0 << " % of its picture still showed\n" << app.output();
    ASSERT_FALSE (app.exited()) << app.output();
}
} // namespace


namespace
{
/** Asks the application's window to close, as a window manager's close button does; true once the
    application has ended with exit code 0 (which the message says otherwise). */
testing::AssertionResult quitsWhenClosed (X11Display& display, StandaloneProcess& app, unsigned long window)
{
    display.askToClose (window);
    return endsAsAQuitDoes (app);
}

/** Points of the mixer's steppers at the editor's default size: each click moves its module's value
    one stop away from the default. */
constexpr editorFromTheHost::Point storedStateClicks[] = {
    { 144, 653 }, // the sub layer's offset: -2 oct
    { 407, 653 }, // the root boost's offset: +1 oct
    { 581, 653 }, // the resonance's offset: 0 oct
    { 750, 470 }, // the next saturation model
    { 750, 645 }, // the next compression style
};
/** The mixer row, where those values show (left, top, right, bottom). */
constexpr int mixerArea[] = { 15, 320, 995, 680 };

/** The application stores a state of other values than the defaults when it quits; started again,
    the first frame its window shows is the one it shows a second later: the stored state, whole. */
void theFirstFrameShowsTheStoredState (X11Display& display, const std::string& displayName)
{
    using namespace editorFromTheHost;
    ApplicationHome home;
    // The pointer stays off the window: an editor under it shows a hover a moment after it shows.
    ::XWarpPointer (display.get(), 0, DefaultRootWindow (display.get()), 0, 0, 0, 0, 0, 0);
    ::XSync (display.get(), False);

    WindowPixels defaults;
    {
        StandaloneProcess app (displayName, &home);
        EditorWindow found;
        ASSERT_TRUE (waitFor ([&] { return found.showsTheEditor (display, app, false); }, startingMs) && ! app.exited())
            << "the window never showed the editor\n" << describeWindowsOf (display, app) << app.output();
        const auto editorArea = [&] { return found.editorArea (display); };
        const auto atRest = captureAtRest (editorArea);
        ASSERT_TRUE (atRest.has_value()) << "the editor never came to rest";
        defaults = *atRest;

        const auto editorTop = found.size.height - defaultSize.height;
        const auto [left, top, right, bottom] = mixerArea;
        for (const auto point : storedStateClicks)
            for (const auto step : X11Display::clickSteps)
                display.sendPointer (found.window.id, step, point.x, editorTop + point.y);
        ASSERT_TRUE (waitFor ([&] { return changedShare (defaults, editorArea(), left, top, right, bottom) > 0.003; }, settlingMs))
            << "the clicks changed nothing\n" << app.output();
        const auto changed = captureAtRest (editorArea);
        ASSERT_TRUE (changed.has_value()) << "the editor never came to rest";
        keepCapture (*changed, "standalone-state-to-store");
        ASSERT_TRUE (quitsWhenClosed (display, app, found.window.id));
    }

    StandaloneProcess app (displayName, &home);
    EditorWindow found;
    std::optional<WindowPixels> first;
    ASSERT_TRUE (waitFor ([&]
    {
        for (const auto& candidate : windowsOf (display, app))
        {
            const auto size = display.sizeOf (candidate.id);
            if (candidate.name != "Vandrelith" || size.width < defaultSize.width || size.height < defaultSize.height)
                continue;
            auto pixels = display.capture (candidate.id, 0, size.height - defaultSize.height, defaultSize.width, defaultSize.height);
            if (! showsTheEditor (pixels))
                continue;
            found.window = candidate;
            found.size = size;
            first = std::move (pixels);
        }
        return first.has_value() || app.exited();
    }, startingMs)) << "the window never showed the editor\n" << describeWindowsOf (display, app) << app.output();
    ASSERT_FALSE (app.exited()) << app.output();

    std::this_thread::sleep_for (std::chrono::seconds (1));
    const auto second = found.editorArea (display);
    keepCapture (*first, "standalone-first-frame");
    keepCapture (second, "standalone-second-after-first-frame");
    const auto [left, top, right, bottom] = mixerArea;
    EXPECT_GT (changedShare (defaults, second, left, top, right, bottom), 0.003) << "the stored state did not come back";
    // Equal but for a level or two of antialiasing here and there, which no eye tells apart.
    const auto differing = changedShare (*first, second, 0, 0, defaultSize.width, defaultSize.height, 8);
    EXPECT_EQ (differing, 0.0) << differing * 100.0 << " % of the first frame differs from the frame a second later";
    EXPECT_TRUE (quitsWhenClosed (display, app, found.window.id));
}
} // namespace


namespace
{
/** The application's window once it shows the editor, at any allowed size. */
testing::AssertionResult editorWindowShown (X11Display& display, StandaloneProcess& app, EditorWindow& found)
{
    if (waitFor ([&] { return found.showsTheEditor (display, app, false, editorFromTheHost::minimumSize); }, startingMs) && ! app.exited())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the window never showed the editor\n" << describeWindowsOf (display, app) << app.output();
}

/** Where a window is and how large. */
struct Geometry
{
    X11Display::ScreenPosition at;
    WindowSize size;
    bool operator== (const Geometry&) const = default;
};

std::string describe (const Geometry& g) { return describe (g.size) + " at " + std::to_string (g.at.x) + ", " + std::to_string (g.at.y); }
void PrintTo (const Geometry& g, std::ostream* out) { *out << describe (g); }

/** The application's window once its place, its size and the top of its picture (the header, which
    holds still while the live views below it move) stay the same for a moment: the application has
    started or fitted the window, and nothing moves it any more. Nothing when that never happens. */
std::optional<Geometry> geometryAtRest (const X11Display& display, unsigned long window)
{
    const auto look = [&]
    {
        const Geometry geometry { display.positionOf (window), display.sizeOf (window) };
        const auto top = display.capture (window, 0, 0, geometry.size.width, std::min (geometry.size.height, frameworkNoteHeight + 60));
        return std::make_pair (geometry, top.rgb);
    };
    auto previous = look();
    std::optional<Geometry> settled;
    waitFor ([&]
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (150));
        auto current = look();
        if (current == previous)
            settled = current.first;
        previous = std::move (current);
        return settled.has_value();
    }, settlingMs);
    return settled;
}

/** The window of a start that was given a stored place and size, once at rest. Under a window
    manager it shows where its frame should be until the manager, late when busy, says how large the
    frame is; it is at rest once it has moved back by it. */
std::optional<Geometry> geometryAtRestAfterStart (const X11Display& display, unsigned long window, const Geometry& stored)
{
    waitFor ([&] { return Geometry { display.positionOf (window), display.sizeOf (window) } == stored; }, settlingMs);
    return geometryAtRest (display, window);
}

/** The window resized and moved, then the application quit and started again a few times: each
    start shows the window where and as large as it was when the application quit. A window manager
    that lags behind the application's requests shows it, when it handles them, a geometry older
    than the one it asked for: the window follows none of those, nor keeps one for the next start. */
void restartsComeBackAtTheStoredSizeAndPlace (X11Display& display, const std::string& displayName)
{
    using namespace editorFromTheHost;
    ApplicationHome home;

    Geometry stored;
    {
        StandaloneProcess app (displayName, &home);
        EditorWindow found;
        ASSERT_TRUE (editorWindowShown (display, app, found));
        const auto window = found.window.id;

        // As a user's drag and move arrive: requests to the window, which a window manager passes on.
        const WindowSize wanted { 1200, 821 + frameworkNoteHeight };
        ::XMoveResizeWindow (display.get(), window, 455, 240, 1200, 800 + frameworkNoteHeight);
        ::XSync (display.get(), False);
        ASSERT_TRUE (waitFor ([&] { return display.sizeOf (window) == wanted; }, settlingMs))
            << "the window is " << describe (display.sizeOf (window)) << "\n" << app.output();
        const auto settled = geometryAtRest (display, window);
        ASSERT_TRUE (settled.has_value()) << "the window never came to rest";
        stored = *settled;
        ASSERT_TRUE (quitsWhenClosed (display, app, window));
    }

    for (int restart = 1; restart <= 2; ++restart)
    {
        StandaloneProcess app (displayName, &home);
        EditorWindow found;
        ASSERT_TRUE (editorWindowShown (display, app, found));
        const auto window = found.window.id;
        // Settled: a window that moves or resizes after it shows is caught too.
        const auto came = geometryAtRestAfterStart (display, window, stored);
        ASSERT_TRUE (came.has_value()) << "restart " << restart << ": the window never came to rest";
        // A start that came back elsewhere stores that: the next one says nothing more.
        ASSERT_EQ (*came, stored) << "restart " << restart << ": came back at " << describe (*came) << ", where "
                                  << describe (stored) << " was stored\n" << app.output();
        ASSERT_TRUE (quitsWhenClosed (display, app, window));
    }
}
} // namespace


/** A busy window manager tells the application of a size it applied only after the application has
    answered it with the size that holds the editor, and applies that answer after the report. The
    report, older than the answer, differs from it in the height alone: the window ends at its
    answer, whose width is the one asked, not at a size that follows the height of the report. */
TEST (StandaloneApp, aSizeTheWindowManagerReportsLateLeavesTheWindowAtTheApplicationsAnswer)
{
    struct LateReport
    {
        WindowSize asked, answered;
    };
    const LateReport reports[] = {
        { { 1200, 800 + frameworkNoteHeight }, { 1200, 821 + frameworkNoteHeight } }, // lower than the editor takes it
        { { 1000, 730 + frameworkNoteHeight }, { 1000, 684 + frameworkNoteHeight } }, // higher
    };

    PrivateXServer server (PrivateXServer::WindowManager::lagging);
    X11Display display (server.name().c_str());
    StandaloneProcess app (server.name());
    EditorWindow found;
    ASSERT_TRUE (editorWindowShown (display, app, found));
    const auto window = found.window.id;

    for (const auto& [asked, answered] : reports)
    {
        ASSERT_TRUE (geometryAtRest (display, window).has_value()) << "the window never came to rest";
        server.laggingWindowManager()->reportTheNextSizeLate();
        ::XResizeWindow (display.get(), window, (unsigned) asked.width, (unsigned) asked.height);
        ::XSync (display.get(), False);

        EXPECT_TRUE (waitFor ([&] { return display.sizeOf (window) == answered; }, settlingMs))
            << "asked for " << describe (asked) << ": the window is " << describe (display.sizeOf (window)) << ", expected "
            << describe (answered) << "\n" << app.output();
        const auto settled = geometryAtRest (display, window);
        ASSERT_TRUE (settled.has_value()) << "the window never came to rest";
        EXPECT_TRUE (settled->size == answered) << "asked for " << describe (asked) << ": the window came to rest at "
                                                << describe (settled->size) << ", expected " << describe (answered);
    }
    EXPECT_TRUE (quitsWhenClosed (display, app, window));
}


namespace
{
/** How the application is asked to quit in one round, and what is changed before. */
struct QuitBySignal
{
    const char* what;
    std::vector<int> signals; // sent one right after the other
    bool lastRepeated;        // the last is sent again and again until the application has ended
    bool audioSettingsOpen;   // the framework's modal audio settings window is open when they come
    Geometry asked;           // the window's place and size asked before: a size the editor takes as it is
    editorFromTheHost::Point stepper; // the click that changes the state before
};

/** The application quits on SIGINT (Ctrl+C in its terminal), SIGTERM (a session manager, `kill`) and
    SIGHUP (its terminal closed) as it quits when its window is closed, however they mix: it ends as a
    quit does, and the next start comes back where and as large as the window was, with the state it
    had. Each round starts where the last one quit. */
void aSignalQuitsStoringTheStateSizeAndPlace (X11Display& display, const std::string& displayName)
{
    const QuitBySignal rounds[] = {
        { "Ctrl+C", { SIGINT }, false, false, { { 455, 240 }, { 1200, 821 + frameworkNoteHeight } }, storedStateClicks[0] },
        { "SIGTERM", { SIGTERM }, false, false, { { 300, 180 }, { 1312, 897 + frameworkNoteHeight } }, storedStateClicks[1] },
        { "Ctrl+C, then SIGTERM again and again until it has ended", { SIGINT, SIGTERM }, true, false,
          { { 610, 330 }, { 900, 615 + frameworkNoteHeight } }, storedStateClicks[2] },
        { "SIGTERM, then Ctrl+C, while the audio settings are open", { SIGTERM, SIGINT }, false, true,
          { { 200, 120 }, { 1100, 752 + frameworkNoteHeight } }, storedStateClicks[3] },
        { "SIGHUP", { SIGHUP }, false, false, { { 150, 90 }, { 1250, 855 + frameworkNoteHeight } }, storedStateClicks[4] },
        { "Ctrl+C, SIGHUP and SIGTERM at once, then SIGHUP again and again until it has ended", { SIGINT, SIGHUP, SIGTERM, SIGHUP },
          true, false, { { 520, 260 }, { 960, 657 + frameworkNoteHeight } }, storedStateClicks[3] },
    };

    ApplicationHome home;
    // The pointer stays off the window: an editor under it shows a hover a moment after it shows.
    ::XWarpPointer (display.get(), 0, DefaultRootWindow (display.get()), 0, 0, 0, 0, 0, 0);
    ::XSync (display.get(), False);

    // Where a stepper shows its value: its arrows and the text between them.
    const auto stepperAreaAt = [] (WindowSize size, editorFromTheHost::Point stepper)
    {
        const auto topLeft = scaledInto (size, { stepper.x - 110, stepper.y - 12 });
        const auto bottomRight = scaledInto (size, { stepper.x + 110, stepper.y + 12 });
        return std::array { topLeft.x, topLeft.y - frameworkNoteHeight, bottomRight.x, bottomRight.y - frameworkNoteHeight };
    };
    std::optional<Geometry> stored;
    WindowPixels storedPicture, pictureBefore;

    for (size_t round = 0; round <= std::size (rounds); ++round)
    {
        SCOPED_TRACE (round < std::size (rounds) ? rounds[round].what : "the last start");
        StandaloneProcess app (displayName, &home);
        EditorWindow found;
        ASSERT_TRUE (editorWindowShown (display, app, found));
        const auto window = found.window.id;
        const auto editorArea = [&] { return editorAreaOf (display, window); };

        // Comes back where and as large as the last round left it, showing the state it changed.
        const auto came = stored ? geometryAtRestAfterStart (display, window, *stored) : geometryAtRest (display, window);
        ASSERT_TRUE (came.has_value()) << "the window never came to rest";
        if (stored)
        {
            ASSERT_EQ (*came, *stored) << "came back at " << describe (*came) << ", where " << describe (*stored)
                                       << " was stored\n" << app.output();
            const auto picture = captureAtRest (editorArea);
            ASSERT_TRUE (picture.has_value()) << "the editor never came to rest";
            keepCapture (*picture, "standalone-after-signal");
            const auto [left, top, right, bottom] = stepperAreaAt (came->size, rounds[round - 1].stepper);
            EXPECT_GT (changedShare (pictureBefore, *picture, left, top, right, bottom), 0.02)
                << "the value changed before the signal did not come back\n" << app.output();
            const auto differing = changedShare (storedPicture, *picture, 0, 0, picture->width, picture->height, 8);
            EXPECT_LT (differing, 0.001) << differing * 100.0 << " % of the editor differs from what it showed before the signal";
        }
        if (round == std::size (rounds))
        {
            EXPECT_TRUE (quitsWhenClosed (display, app, window));
            break;
        }
        const auto& quit = rounds[round];

        // Moved and resized as a user's drag does, then a value changed.
        ::XMoveResizeWindow (display.get(), window, quit.asked.at.x, quit.asked.at.y, (unsigned) quit.asked.size.width,
                             (unsigned) quit.asked.size.height);
        ::XSync (display.get(), False);
        ASSERT_TRUE (waitFor ([&] { return display.sizeOf (window) == quit.asked.size; }, settlingMs))
            << "the window is " << describe (display.sizeOf (window)) << "\n" << app.output();
        stored = geometryAtRest (display, window);
        ASSERT_TRUE (stored.has_value()) << "the window never came to rest";
        const auto before = captureAtRest (editorArea);
        ASSERT_TRUE (before.has_value()) << "the editor never came to rest";
        pictureBefore = *before;

        const auto stepper = scaledInto (stored->size, quit.stepper);
        for (const auto step : X11Display::clickSteps)
            display.sendPointer (window, step, stepper.x, stepper.y);
        // The pointer leaves the stepper for the framework's note, so that no hover stays on it.
        display.sendPointer (window, X11Display::PointerStep::move, stored->size.width / 2, frameworkNoteHeight / 2);
        const auto [left, top, right, bottom] = stepperAreaAt (stored->size, quit.stepper);
        ASSERT_TRUE (waitFor ([&] { return changedShare (pictureBefore, editorArea(), left, top, right, bottom) > 0.02; }, settlingMs))
            << "the click changed nothing\n" << app.output();
        const auto changed = captureAtRest (editorArea);
        ASSERT_TRUE (changed.has_value()) << "the editor never came to rest";
        storedPicture = *changed;
        keepCapture (storedPicture, "standalone-before-signal");

        if (quit.audioSettingsOpen)
            ASSERT_TRUE (openTheAudioSettings (display, app, window).has_value()) << "no audio settings window\n" << app.output();

        for (const auto signal : quit.signals)
            ::kill (app.id(), signal);
        // Every millisecond of the quit; once ended, the process is reaped by exited() and no longer
        // signalled, as its number may be reused.
        for (const auto deadline = Clock::now() + std::chrono::milliseconds (settlingMs);
             quit.lastRepeated && ! app.exited() && Clock::now() < deadline;
             std::this_thread::sleep_for (std::chrono::milliseconds (1)))
            ::kill (app.id(), quit.signals.back());
        ASSERT_TRUE (endsAsAQuitDoes (app));
    }
}

/** Whether the window says it takes close requests (WM_DELETE_WINDOW among its WM_PROTOCOLS), as a
    window manager or any other client reads it before it sends one. */
bool listsCloseRequests (X11Display& display, unsigned long window)
{
    Atom* protocols = nullptr;
    int count = 0;
    if (::XGetWMProtocols (display.get(), window, &protocols, &count) == 0)
        return false;
    const auto deleteWindow = ::XInternAtom (display.get(), "WM_DELETE_WINDOW", False);
    const auto listed = std::find (protocols, protocols + count, deleteWindow) != protocols + count;
    ::XFree (protocols);
    return listed;
}

/** Alone on a display where no window manager ever ran, so that the names of its protocols did not
    exist when the application started, the application takes a close request sent to its window (a
    session's or a tool's) as its close button: it ends as a quit does and comes back with the state
    it had. */
void aCloseRequestQuitsStoringTheState (X11Display& display, const std::string& displayName)
{
    ASSERT_EQ (::XInternAtom (display.get(), "WM_DELETE_WINDOW", True), (Atom) None) << "a window manager ran on the display";
    ApplicationHome home;
    const auto stepper = storedStateClicks[1];
    const auto [left, top, right, bottom] = std::array { stepper.x - 110, stepper.y - 12, stepper.x + 110, stepper.y + 12 };
    WindowPixels defaults;
    {
        StandaloneProcess app (displayName, &home);
        EditorWindow found;
        ASSERT_TRUE (editorWindowShown (display, app, found));
        const auto editorArea = [&] { return found.editorArea (display); };
        const auto atRest = captureAtRest (editorArea);
        ASSERT_TRUE (atRest.has_value()) << "the editor never came to rest";
        defaults = *atRest;
        const auto editorTop = found.size.height - editorFromTheHost::defaultSize.height;
        for (const auto step : X11Display::clickSteps)
            display.sendPointer (found.window.id, step, stepper.x, editorTop + stepper.y);
        ASSERT_TRUE (waitFor ([&] { return changedShare (defaults, editorArea(), left, top, right, bottom) > 0.02; }, settlingMs))
            << "the click changed nothing\n" << app.output();

        EXPECT_TRUE (listsCloseRequests (display, found.window.id));
        ASSERT_TRUE (quitsWhenClosed (display, app, found.window.id));
    }

    StandaloneProcess app (displayName, &home);
    EditorWindow found;
    ASSERT_TRUE (editorWindowShown (display, app, found));
    const auto editorArea = [&] { return found.editorArea (display); };
    EXPECT_TRUE (waitFor ([&] { return changedShare (defaults, editorArea(), left, top, right, bottom) > 0.02; }, settlingMs))
        << "the state changed before the close request did not come back\n" << app.output();
    EXPECT_TRUE (quitsWhenClosed (display, app, found.window.id));
}

/** Whether a process ignores a signal, as the kernel reports it. */
bool ignores (pid_t pid, int signalNumber)
{
    std::ifstream status ("/proc/" + std::to_string (pid) + "/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("SigIgn:", 0) == 0)
            return ((std::stoull (line.substr (7), nullptr, 16) >> (signalNumber - 1)) & 1u) != 0;
    return false;
}

/** Started under nohup (SIGHUP ignored, which a new process inherits), the application keeps
    ignoring it once its quit signals are set up: it was asked to outlive its terminal. */
void underNohupTheTerminalClosingLeavesItRunning (X11Display& display, const std::string& displayName)
{
    struct HangupIgnoredMeanwhile
    {
        struct sigaction before {};
        HangupIgnoredMeanwhile()
        {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            ::sigaction (SIGHUP, &ignore, &before);
        }
        ~HangupIgnoredMeanwhile() { ::sigaction (SIGHUP, &before, nullptr); }
    };
    std::optional<StandaloneProcess> app;
    {
        HangupIgnoredMeanwhile nohup;
        app.emplace (displayName);
    }
    EditorWindow found;
    ASSERT_TRUE (editorWindowShown (display, *app, found));
    // The editor is up, so the quit signals are too.
    EXPECT_TRUE (ignores (app->id(), SIGHUP)) << app->output();
    ::kill (app->id(), SIGINT);
    EXPECT_TRUE (endsAsAQuitDoes (*app));
}
} // namespace

/** The stand-alone tests that run on a display of their own, once without and once under a window
    manager (the restarts also under one that lags). */
class StandaloneAppOnItsOwnDisplay : public testing::TestWithParam<PrivateXServer::WindowManager>
{
protected:
    void SetUp() override
    {
        if (! PrivateXServer::installed (GetParam()))
            GTEST_SKIP() << "openbox is not installed (setup.sh installs it)";
        if (const auto failure = startPrivateServer (server, GetParam()); ! server)
            GTEST_SKIP() << failure;
        display.emplace (server->name().c_str());
    }

    std::string managed() const { return GetParam() == PrivateXServer::WindowManager::none ? "" : "-managed"; }

    std::optional<PrivateXServer> server;
    std::optional<X11Display> display;
};

/** Those that run without a window manager only. */
class StandaloneAppAloneOnItsOwnDisplay : public StandaloneAppOnItsOwnDisplay
{
};

/** Those that also run under a window manager that lags. */
class StandaloneAppRestartsOnItsOwnDisplay : public StandaloneAppOnItsOwnDisplay
{
};

TEST_P (StandaloneAppOnItsOwnDisplay, nothingOfTheClosedAudioSettingsStaysOnTheEditor)
{
    closingTheAudioSettingsLeavesNothingOfThem (*display, server->name(), managed());
}

TEST_P (StandaloneAppRestartsOnItsOwnDisplay, restartsComeBackAtTheStoredSizeAndPlace)
{
    restartsComeBackAtTheStoredSizeAndPlace (*display, server->name());
}

TEST_P (StandaloneAppRestartsOnItsOwnDisplay, aSignalQuitsStoringTheStateSizeAndPlace)
{
    aSignalQuitsStoringTheStateSizeAndPlace (*display, server->name());
}

TEST_P (StandaloneAppAloneOnItsOwnDisplay, underNohupTheTerminalClosingLeavesItRunning)
{
    underNohupTheTerminalClosingLeavesItRunning (*display, server->name());
}

TEST_P (StandaloneAppAloneOnItsOwnDisplay, aCloseRequestQuitsStoringTheState)
{
    aCloseRequestQuitsStoringTheState (*display, server->name());
}

TEST_P (StandaloneAppAloneOnItsOwnDisplay, theFirstFrameShowsTheStoredState)
{
    theFirstFrameShowsTheStoredState (*display, server->name());
}

#ifdef VANDRELITH_VALGRIND_PATH
/** With the framework's audio settings open, the application ends as cleanly as without them, on a
    close request or a signal: the settings window, which shows the application's player, goes before
    the player does. Under valgrind, which ends it with code 9 on any invalid memory access. */
TEST_P (StandaloneAppAloneOnItsOwnDisplay, quitsCleanlyWithTheAudioSettingsOpen)
{
    struct Quit
    {
        const char* what;
        std::vector<int> signals; // none: the window's close button
    };
    const Quit quits[] = {
        { "the close button", {} },
        { "Ctrl+C", { SIGINT } },
        { "SIGTERM, then Ctrl+C", { SIGTERM, SIGINT } },
    };

    for (const auto& quit : quits)
    {
        SCOPED_TRACE (quit.what);
        StandaloneProcess app (server->name(), nullptr, { VANDRELITH_VALGRIND_PATH, "-q", "--error-exitcode=9", "--leak-check=no" });
        EditorWindow found;
        ASSERT_TRUE (editorWindowShown (*display, app, found));
        ASSERT_TRUE (openTheAudioSettings (*display, app, found.window.id).has_value()) << "no audio settings window\n" << app.output();

        if (quit.signals.empty())
            display->askToClose (found.window.id);
        for (const auto signal : quit.signals)
            ::kill (app.id(), signal);
        EXPECT_TRUE (endsAsAQuitDoes (app));
    }
}
#endif

const auto nameOfTheWindowManager = [] (const testing::TestParamInfo<PrivateXServer::WindowManager>& info)
{
    switch (info.param)
    {
        case PrivateXServer::WindowManager::none: return std::string ("withoutAWindowManager");
        case PrivateXServer::WindowManager::openbox: return std::string ("underAWindowManager");
        case PrivateXServer::WindowManager::lagging: return std::string ("underALaggingWindowManager");
    }
    return std::string();
};

INSTANTIATE_TEST_SUITE_P (StandaloneApp, StandaloneAppOnItsOwnDisplay,
                          testing::Values (PrivateXServer::WindowManager::none, PrivateXServer::WindowManager::openbox),
                          nameOfTheWindowManager);
INSTANTIATE_TEST_SUITE_P (StandaloneApp, StandaloneAppRestartsOnItsOwnDisplay,
                          testing::Values (PrivateXServer::WindowManager::none, PrivateXServer::WindowManager::openbox,
                                           PrivateXServer::WindowManager::lagging),
                          nameOfTheWindowManager);
INSTANTIATE_TEST_SUITE_P (StandaloneApp, StandaloneAppAloneOnItsOwnDisplay, testing::Values (PrivateXServer::WindowManager::none),
                          nameOfTheWindowManager);

#endif
