// The stand-alone application is built in the plain configuration only (not in sanitizer builds).
#ifdef VANDRELITH_STANDALONE_PATH

#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

/** The application in a process of its own, with a home folder of its own (its settings file goes
    there) and no sound: ALSA reads an empty configuration and JACK looks for a server that nobody
    runs, so any machine looks like one without a sound card. Its output goes into a log. */
class StandaloneProcess
{
public:
    StandaloneProcess()
    {
        char pattern[] = "/tmp/vandrelith-standalone-XXXXXX";
        if (::mkdtemp (pattern) == nullptr)
            throw std::runtime_error ("no temporary folder");
        home = pattern;
        std::ofstream (home / "empty-alsa.conf").flush();

        std::vector<std::string> variables;
        for (auto** variable = environ; *variable != nullptr; ++variable)
        {
            const std::string text (*variable);
            const auto name = text.substr (0, text.find ('='));
            if (name != "HOME" && name != "XDG_DATA_HOME" && name != "XDG_CONFIG_HOME" && name.rfind ("ALSA_", 0) != 0
                && name.rfind ("JACK_", 0) != 0)
                variables.push_back (text);
        }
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

        std::string path = VANDRELITH_STANDALONE_PATH;
        char* arguments[] = { path.data(), nullptr };
        const auto failed = ::posix_spawn (&pid, path.c_str(), &actions, nullptr, arguments, environment.data());
        ::posix_spawn_file_actions_destroy (&actions);
        if (failed != 0)
            throw std::runtime_error ("cannot start " + path);
    }

    ~StandaloneProcess()
    {
        if (! exitStatus)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all (home, ignored);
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
    std::filesystem::path home;
    pid_t pid = -1;
    std::optional<int> exitStatus;
};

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
} // namespace

TEST (StandaloneApp, startsWithoutASoundCardShowsTheEditorOpensTheAudioSettingsAndQuitsWhenClosed)
{
    X11Display display;
    StandaloneProcess app;

    const auto windowsOfTheApp = [&]
    {
        std::vector<X11Display::TopLevelWindow> found;
        for (const auto& window : display.shownTopLevelWindows())
            if (window.processId == app.id())
                found.push_back (window);
        return found;
    };

    // Starting must neither hang nor crash: its window shows the editor within a generous time for a
    // cold start. The application shows a smaller first window that it replaces or resizes while it
    // starts: the test waits for the one with room for the editor, and for the editor drawn in it.
    // The editor sits at the bottom of the window, below the framework's note on the muted input; it
    // fills the window's width, so the window has no title bar or frame of the framework's own.
    const auto editorSize = editorFromTheHost::defaultSize;
    X11Display::TopLevelWindow window;
    WindowSize size;
    const auto editorArea = [&] { return display.capture (window.id, 0, size.height - editorSize.height, editorSize.width, editorSize.height); };
    const auto showsTheEditor = [&]
    {
        if (app.exited())
            return true;

        for (const auto& candidate : windowsOfTheApp())
        {
            const auto candidateSize = display.sizeOf (candidate.id);
            if (candidate.name != "Vandrelith" || candidateSize.width < editorSize.width || candidateSize.height < editorSize.height)
                continue;

            if (candidate.id != window.id)
                display.keepContentsOf (candidate.id);
            window = candidate;
            size = candidateSize;
            return editorFromTheHost::showsTheEditor (editorArea());
        }
        return false;
    };
    const auto shown = waitFor (showsTheEditor, 30000);
    ASSERT_FALSE (app.exited()) << app.output();
    ASSERT_NE (window.id, 0u) << "no window with room for the editor\n" << app.output();
    EXPECT_TRUE (shown) << "the window never showed the editor\n" << app.output();
    EXPECT_EQ (size.width, editorSize.width);
    keepCapture (display.capture (window.id), "standalone-window");

    // No error box or second window popped up.
    EXPECT_EQ (windowsOfTheApp().size(), 1u);

    // The header's gear opens the settings; their "Audio Settings..." opens the framework's audio and
    // MIDI device selector in a window of its own, which closes again and leaves the editor running.
    using namespace editorFromTheHost;
    const auto editorTop = size.height - editorSize.height;
    const auto clickAt = [&] (Point point)
    {
        for (const auto step : X11Display::clickSteps)
            display.sendPointer (window.id, step, point.x, editorTop + point.y);
    };
    const auto withoutSettings = editorArea();
    clickAt (settingsGear);
    const auto [left, top, right, bottom] = settingsRowsArea;
    ASSERT_TRUE (waitFor ([&] { return changedShare (withoutSettings, editorArea(), left, top, right, bottom) > 0.08; }, 5000))
        << "the settings did not open\n" << app.output();

    X11Display::TopLevelWindow dialog;
    const auto dialogShown = [&]
    {
        for (const auto& candidate : windowsOfTheApp())
            if (candidate.id != window.id)
                dialog = candidate;
        return dialog.id != 0;
    };

    // On a busy machine the selector can take many seconds to probe the sound systems, and a click
    // that lands while the settings still fade in can go to the popup's backdrop: the button is
    // clicked again while no window has come, and every window that came is closed.
    auto shownAfterClicks = false;
    for (int click = 0; click < 4 && ! shownAfterClicks; ++click)
    {
        clickAt (audioSettingsButton);
        shownAfterClicks = waitFor (dialogShown, 15000);
    }
    ASSERT_TRUE (shownAfterClicks) << "no audio settings window\n" << app.output();
    EXPECT_EQ (dialog.name, "Audio/MIDI Settings");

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
    ASSERT_TRUE (waitFor ([&] { return app.exited().has_value(); }, 10000)) << "still running after the close request\n" << app.output();
    const auto status = *app.exited();
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0)
        << (WIFSIGNALED (status) ? "ended by signal " + std::to_string (WTERMSIG (status)) : "exit code " + std::to_string (WEXITSTATUS (status)))
        << "\n" << app.output();
}

#endif
