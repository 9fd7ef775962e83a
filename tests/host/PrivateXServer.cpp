/*
 * Starts a virtual X server as a child process, waits until it reports its display number, and
 * puts a window manager on it when asked. The order is fixed: the manager needs the display name,
 * and the name comes from the number the server writes to a pipe. Both programs are started by one
 * helper and stopped by another, and a third asks the display whether it is managed. A constructor
 * that throws gets no destructor call, so each failure after the server's start ends the children
 * itself.
 */
#include "PrivateXServer.h"

#include "LaggingWindowManager.h"

#include <X11/Xlib.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <csignal>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
constexpr const char* serverProgram = "/usr/bin/Xvfb";
constexpr const char* openboxProgram = "/usr/bin/openbox";

// Returns -1 when the program cannot be started, which callers test as pid <= 0. An empty display
// leaves DISPLAY out of the child's environment altogether.
pid_t spawn (std::vector<std::string> arguments, const std::string& display, posix_spawn_file_actions_t* actions)
{
    // The display of our own takes clients without a key; a key file of another display makes the
    // window manager give up at once.
    std::vector<std::string> variables;
    for (auto** variable = environ; *variable != nullptr; ++variable)
        if (std::string (*variable).rfind ("DISPLAY=", 0) != 0 && std::string (*variable).rfind ("XAUTHORITY=", 0) != 0)
            variables.emplace_back (*variable);
    if (! display.empty())
        variables.push_back ("DISPLAY=" + display);

    // These pointers lead into the strings of arguments and variables, so neither list may change
    // from here until the spawn call. Both arrays must end in a null pointer.
    std::vector<char*> argv, envp;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);
    for (auto& variable : variables)
        envp.push_back (variable.data());
    envp.push_back (nullptr);

    pid_t pid = -1;
    if (::posix_spawn (&pid, arguments.front().c_str(), actions, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return pid;
}

// Asks politely for up to 100 x 20 ms, about two seconds, then kills. The guard matters: kill with
// 0 or -1 would signal a whole group of processes instead of one child.
void end (pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill (pid, SIGTERM);
    for (int i = 0; i < 100; ++i)
    {
        // WNOHANG gives 0 while the child still runs; its pid comes back once it has ended, and
        // that call also reaps it.
        if (::waitpid (pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    ::kill (pid, SIGKILL);
    ::waitpid (pid, nullptr, 0);
}

/** A window manager holds the screen's WM_S0 selection once it manages the screen. */
bool managed (const std::string& display)
{
    auto* x = ::XOpenDisplay (display.c_str());
    if (x == nullptr)
        return false;
    const auto owner = ::XGetSelectionOwner (x, ::XInternAtom (x, "WM_S0", False));
    ::XCloseDisplay (x);
    return owner != 0;
}
} // namespace

bool PrivateXServer::installed (WindowManager windowManager)
{
    // Only openbox is looked up as a program of its own; none and lagging ask for the server's
    // program.
    return ::access (windowManager == WindowManager::openbox ? openboxProgram : serverProgram, X_OK) == 0;
}

PrivateXServer::PrivateXServer (WindowManager windowManager, int screenWidth, int screenHeight)
{
    // The server picks a free display number and writes it to the pipe once it accepts clients.
    int pipeEnds[2];
    if (::pipe (pipeEnds) != 0)
        throw std::runtime_error ("no pipe");

    // These actions take place in the child: it drops the read end and keeps the write end, whose
    // descriptor number it gets as an argument.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init (&actions);
    ::posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);
    ::posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    server = spawn ({ serverProgram, "-displayfd", std::to_string (pipeEnds[1]), "-screen", "0",
                      std::to_string (screenWidth) + "x" + std::to_string (screenHeight) + "x24", "-nolisten", "tcp" },
                    {}, &actions);
    ::posix_spawn_file_actions_destroy (&actions);
    ::close (pipeEnds[1]);

    std::string number;
    char c = 0;
    // Stops at the newline, or at end of file when the server dies early. The latter is seen only
    // because the parent has closed its own write end. "99" and a newline give the display ":99".
    while (server > 0 && ::read (pipeEnds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close (pipeEnds[0]);
    if (number.empty())
    {
        end (server);
        throw std::runtime_error ("the private X server did not start");
    }
    displayName = ":" + number;

    if (windowManager == WindowManager::lagging)
    {
        try
        {
            lagging = std::make_unique<LaggingWindowManager> (displayName);
        }
        catch (...)
        {
            end (server);
            throw;
        }
    }

    if (windowManager == WindowManager::openbox)
    {
        const auto log = "/tmp/vandrelith-openbox" + displayName.substr (1) + ".log";
        // Now and then openbox cannot open the new display yet and ends at once; a later start holds.
        int status = 0;
        // Starts as true so that the first attempt runs. The pauses before the five later ones
        // grow from 250 to 1250 ms.
        auto ended = true;
        std::string said;
        for (int attempt = 0; attempt < 6 && ended; ++attempt)
        {
            if (attempt > 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (250 * attempt));
            posix_spawn_file_actions_t quiet;
            ::posix_spawn_file_actions_init (&quiet);
            ::posix_spawn_file_actions_addopen (&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            ::posix_spawn_file_actions_addopen (&quiet, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            manager = spawn ({ openboxProgram, "--sm-disable" }, displayName, &quiet);
            ::posix_spawn_file_actions_destroy (&quiet);

            // Up to a minute on a busy machine; it ends once the manager holds the screen or has ended.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
            ended = manager <= 0;
            // When the deadline passes with the manager still running, ended stays false: there is
            // no further attempt, and the check after the loop decides.
            while (! ended && ! managed (displayName) && std::chrono::steady_clock::now() < deadline)
            {
                ended = ::waitpid (manager, &status, WNOHANG) == manager;
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
            }

            std::ifstream in (log);
            said.assign ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
            ::unlink (log.c_str());
            // The child has been reaped or never started, so its pid must not reach end.
            if (ended)
                manager = -1;
        }
        if (ended || ! managed (displayName))
        {
            end (manager);
            end (server);
            throw std::runtime_error ("the window manager did not start (status " + std::to_string (status) + "): " + said);
        }
    }
}

PrivateXServer::~PrivateXServer()
{
    // The managers go before the server, so that their display is still there while they stop.
    lagging.reset();
    end (manager);
    end (server);
}
