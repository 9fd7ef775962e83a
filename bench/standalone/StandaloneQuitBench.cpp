// How long the stand-alone application takes to quit while it plays through JACK: a private JACK
// server (dummy backend) and a private X display, the application in a fresh home that selects
// JACK, its editor left painting with audio flowing, then a close request as a window manager's
// close button sends it; the time to the process's exit is printed per quit.
//
//   build/bench/vandrelith_quit_bench [--quits N] [--play-seconds S] [--busy-loops N] [--openbox] [--resize]
//
// --busy-loops N keeps N busy processes running meanwhile (a loaded machine); --resize drags the
// window larger just before the close request; --tone plays an 80 Hz note into the application's
// input; --app FILE measures another build of the application.

#include "tests/host/PrivateXServer.h"
#include "tests/host/X11Display.h"

#include <X11/Xlib.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

template <typename Condition>
bool waitUntil (Condition condition, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! condition())
    {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return true;
}

/** The environment of this process with some variables replaced. */
std::vector<std::string> environmentWith (const std::vector<std::string>& replacements)
{
    std::vector<std::string> variables;
    for (auto** variable = environ; *variable != nullptr; ++variable)
    {
        const std::string text (*variable);
        const auto name = text.substr (0, text.find ('=') + 1);
        if (std::none_of (replacements.begin(), replacements.end(), [&] (const std::string& r) { return r.rfind (name, 0) == 0; }))
            variables.push_back (text);
    }
    variables.insert (variables.end(), replacements.begin(), replacements.end());
    return variables;
}

/** Starts a program with its output going to a file; -1 when it cannot start. */
pid_t spawnLogged (std::vector<std::string> arguments, std::vector<std::string> environment, const std::string& log)
{
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init (&actions);
    ::posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);

    std::vector<char*> argv, envp;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);
    for (auto& variable : environment)
        envp.push_back (variable.data());
    envp.push_back (nullptr);

    pid_t pid = -1;
    const auto failed = ::posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy (&actions);
    return failed == 0 ? pid : -1;
}

void endProcess (pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill (pid, SIGTERM);
    if (! waitUntil ([pid] { return ::waitpid (pid, nullptr, WNOHANG) == pid; }, 3000))
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
    }
}

/** A folder removed with all it holds when destroyed. */
struct ScratchFolder
{
    ScratchFolder()
    {
        char pattern[] = "/tmp/vandrelith-quit-bench-XXXXXX";
        if (::mkdtemp (pattern) == nullptr)
            throw std::runtime_error ("no temporary folder");
        path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all (path, ignored);
    }
    std::filesystem::path path;
};

/** A JACK server of our own on the dummy backend, playing at 48 kHz in blocks of 256. */
class PrivateJackServer
{
public:
    explicit PrivateJackServer (const std::filesystem::path& folder)
        : name ("vandrelith-quit-bench-" + std::to_string (::getpid())), log ((folder / "jackd.log").string())
    {
        pid = spawnLogged ({ "/usr/bin/jackd", "-d", "dummy", "-r", "48000", "-p", "256" }, environment(), log);
        if (pid < 0 || ! waitUntil ([this] { return listsPort ("system:playback_1"); }, 20000))
            throw std::runtime_error ("the JACK server did not start (see " + log + ")");
    }

    ~PrivateJackServer() { endProcess (pid); }

    const std::string& serverName() const noexcept { return name; }

    std::vector<std::string> environment() const
    {
        return environmentWith ({ "JACK_DEFAULT_SERVER=" + name, "JACK_NO_START_SERVER=1", "JACK_NO_AUDIO_RESERVATION=1" });
    }

    /** Runs a JACK client program of the package (jack_metro, jack_connect) on this server. */
    pid_t run (std::vector<std::string> arguments) const { return spawnLogged (std::move (arguments), environment(), log); }

    /** Whether a port whose name starts so exists on the server. */
    bool listsPort (const std::string& prefix) const
    {
        std::string command;
        for (const auto& variable : { "JACK_DEFAULT_SERVER=" + name, std::string ("JACK_NO_START_SERVER=1") })
            command += variable + " ";
        command += "/usr/bin/jack_lsp 2>/dev/null";
        auto* pipe = ::popen (command.c_str(), "r");
        if (pipe == nullptr)
            return false;
        auto found = false;
        char line[512];
        while (std::fgets (line, sizeof line, pipe) != nullptr)
            found = found || std::strncmp (line, prefix.c_str(), prefix.size()) == 0;
        ::pclose (pipe);
        return found;
    }

private:
    std::string name, log;
    pid_t pid = -1;
};

/** Busy processes on every core asked for, ended when destroyed. */
class BusyLoops
{
public:
    explicit BusyLoops (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const auto pid = ::fork();
            if (pid == 0)
            {
                volatile unsigned long spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (pid > 0)
                pids.push_back (pid);
        }
    }
    ~BusyLoops()
    {
        for (const auto pid : pids)
            ::kill (pid, SIGKILL);
        for (const auto pid : pids)
            ::waitpid (pid, nullptr, 0);
    }

private:
    std::vector<pid_t> pids;
};

/** The application's settings file: JACK, its system ports, 48 kHz and 256 samples. */
void writeSettingsSelectingJack (const std::filesystem::path& home, bool inputHeard)
{
    std::filesystem::create_directories (home / ".config");
    std::ofstream settings (home / ".config" / "Vandrelith.settings");
    settings << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                "  <VALUE name=\"audioSetup\">\n"
                "    <DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioInputDeviceName=\"system\"\n"
                "                 audioDeviceRate=\"48000\" audioDeviceBufferSize=\"256\"/>\n"
                "  </VALUE>\n"
             << "  <VALUE name=\"shouldMuteInput\" val=\"" << (inputHeard ? 0 : 1) << "\"/>\n</PROPERTIES>\n";
}

struct Options
{
    int quits = 10;
    double playSeconds = 3.0;
    int busyLoops = 0;
    bool openbox = false, resize = false, tone = false;
    std::string application = VANDRELITH_STANDALONE_PATH;
};

std::optional<Options> parse (int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        const auto hasValue = i + 1 < argc;
        if (argument == "--quits" && hasValue)
            options.quits = std::max (1, std::atoi (argv[++i]));
        else if (argument == "--play-seconds" && hasValue)
            options.playSeconds = std::max (0.0, std::atof (argv[++i]));
        else if (argument == "--busy-loops" && hasValue)
            options.busyLoops = std::max (0, std::atoi (argv[++i]));
        else if (argument == "--openbox")
            options.openbox = true;
        else if (argument == "--app" && hasValue)
            options.application = argv[++i];
        else if (argument == "--tone")
            options.tone = true;
        else if (argument == "--resize")
            options.resize = true;
        else
            return std::nullopt;
    }
    return options;
}

/** The application's main window once it shows the editor: named so, at least at the editor's
    smallest size, with the editor's dark background in many places. */
unsigned long editorWindowOf (const X11Display& display, pid_t app)
{
    for (const auto& window : display.shownTopLevelWindows())
    {
        if (window.processId != app || window.name != "Vandrelith")
            continue;
        const auto size = display.sizeOf (window.id);
        if (size.width >= 708 && size.height >= 485 && display.capture (window.id).shareNear (0x252528, 3) > 0.05)
            return window.id;
    }
    return 0;
}

/** One start, play and quit; the milliseconds from the close request to the exit, or a negative
    number when the run failed (with the reason printed). */
double timeOneQuit (const Options& options, const PrivateJackServer& jack, const std::string& displayName)
{
    ScratchFolder home;
    writeSettingsSelectingJack (home.path, options.tone);
    const auto log = (home.path / "output.log").string();
    auto environment = environmentWith ({ "HOME=" + home.path.string(), "XDG_DATA_HOME=" + (home.path / "data").string(),
                                          "DISPLAY=" + displayName, "JACK_DEFAULT_SERVER=" + jack.serverName(),
                                          "JACK_NO_START_SERVER=1", "JACK_NO_AUDIO_RESERVATION=1" });

    X11Display display (displayName.c_str());
    const auto app = spawnLogged ({ options.application }, environment, log);
    if (app < 0)
        return std::printf ("cannot start the application\n"), -1.0;

    int status = 0;
    const auto exited = [&] { return ::waitpid (app, &status, WNOHANG) == app; };
    const auto fail = [&] (const char* reason)
    {
        ::kill (app, SIGKILL);
        ::waitpid (app, nullptr, 0);
        std::ifstream output (log);
        std::printf ("%s; the application's output:\n%s\n", reason, std::string (std::istreambuf_iterator<char> (output), {}).c_str());
        return -1.0;
    };

    unsigned long window = 0;
    if (! waitUntil ([&] { return (window = editorWindowOf (display, app)) != 0; }, 120000))
        return fail ("the window never showed the editor");
    if (! waitUntil ([&] { return jack.listsPort ("Vandrelith:"); }, 30000))
        return fail ("the application never joined the JACK server");
    if (options.tone)
        for (const auto* input : { "Vandrelith:in_1", "Vandrelith:in_2" })
            if (jack.listsPort (input))
                if (const auto connect = jack.run ({ "/usr/bin/jack_connect", "tone:60_bpm", input }); connect > 0)
                    ::waitpid (connect, nullptr, 0);

    std::this_thread::sleep_for (std::chrono::duration<double> (options.playSeconds));
    if (options.resize)
    {
        // As a drag of the window's corner: a step a frame, the close request right after the last.
        for (int step = 1; step <= 12; ++step)
        {
            ::XResizeWindow (display.get(), window, (unsigned) (1010 + step * 16), (unsigned) (721 + step * 11));
            ::XSync (display.get(), False);
            std::this_thread::sleep_for (std::chrono::milliseconds (16));
        }
    }

    const auto asked = Clock::now();
    display.askToClose (window);
    if (! waitUntil (exited, 60000))
        return fail ("still running 60 s after the close request");
    const auto elapsed = millisecondsSince (asked);
    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        std::printf ("  (the application ended with status %d)\n", status);
    return elapsed;
}
} // namespace

int main (int argc, char** argv)
{
    const auto options = parse (argc, argv);
    if (! options)
    {
        std::fprintf (stderr, "usage: %s [--quits N] [--play-seconds S] [--busy-loops N] [--tone] [--openbox] [--resize] [--app FILE]\n", argv[0]);
        return 2;
    }

    try
    {
        ScratchFolder scratch;
        PrivateJackServer jack (scratch.path);
        PrivateXServer server (options->openbox ? PrivateXServer::WindowManager::openbox : PrivateXServer::WindowManager::none);
        BusyLoops load (options->busyLoops);
        // A bass tone for the application's input: an 80 Hz note held for most of each beat.
        const auto tone = options->tone ? jack.run ({ "/usr/bin/jack_metro", "-n", "tone", "-b", "60", "-f", "80", "-A", "0.5", "-D", "900" }) : -1;
        if (options->tone && ! waitUntil ([&] { return jack.listsPort ("tone:"); }, 20000))
            throw std::runtime_error ("the tone did not start");

        std::printf ("quitting with JACK playing: %d quits, %.1f s of audio each, %d busy loops%s%s%s\n", options->quits,
                     options->playSeconds, options->busyLoops, options->tone ? ", an 80 Hz tone in" : "", options->openbox ? ", openbox" : "", options->resize ? ", resized" : "");
        std::vector<double> times;
        for (int quit = 0; quit < options->quits; ++quit)
        {
            const auto ms = timeOneQuit (*options, jack, server.name());
            if (ms < 0)
                return 1;
            std::printf ("  quit %2d: %7.1f ms\n", quit + 1, ms);
            std::fflush (stdout);
            times.push_back (ms);
        }
        endProcess (tone);
        std::sort (times.begin(), times.end());
        std::printf ("close request to exit: min %.1f ms, median %.1f ms, max %.1f ms\n", times.front(), times[times.size() / 2],
                     times.back());
    }
    catch (const std::exception& error)
    {
        std::fprintf (stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
