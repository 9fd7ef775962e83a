// When a host closes the last instance, the framework stops the threads it keeps for the process.
// A thread killed there aborts the host (it dies inside one of its waits) or leaves code running
// that the host may unload next: each stop waits for its thread to end, however long a busy machine
// keeps that thread from running.

#include "HostTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace
{
std::atomic<bool> napStarted { false };

/** Keeps the thread it lands on from running for longer than the framework's stops once waited. */
void napForFiveSeconds (int)
{
    napStarted = true;
    timespec left { 5, 0 };
    while (::nanosleep (&left, &left) != 0 && errno == EINTR)
    {
    }
}

/** The system's id of this process's thread of that name, if there is one. */
std::optional<pid_t> threadNamed (const std::string& name)
{
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        std::string taskName;
        std::getline (std::ifstream (task.path() / "comm"), taskName);
        if (taskName == name)
            return (pid_t) std::stoi (task.path().filename().string());
    }
    return std::nullopt;
}

template <typename Condition>
bool waitFor (Condition condition)
{
    // A bound for failing, not an expectation: the wait ends once the condition holds.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes (2);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return true;
}
} // namespace

TEST (PluginShutdown, closingTheLastInstanceWaitsForTheFrameworksTimerThreadHoweverLongItTakes)
{
    // In a process of its own, the framework's first and last instance in it.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            struct sigaction nap {};
            nap.sa_handler = napForFiveSeconds;
            ::sigaction (SIGUSR2, &nap, nullptr);

            std::optional<VstHost> host;
            host.emplace (pluginPath());
            host->start (48000.0, 512);
            std::optional<pid_t> timerThread;
            if (! waitFor ([&] { return (timerThread = threadNamed ("JUCE Timer")).has_value(); }))
            {
                std::fprintf (stderr, "the framework started no timer thread\n");
                std::_Exit (2);
            }

            // The timer thread kept from running, as a loaded machine may keep it, while the host closes.
            ::syscall (SYS_tgkill, ::getpid(), *timerThread, SIGUSR2);
            waitFor ([] { return napStarted.load(); });
            host.reset();
            std::fflush (stderr);
            std::_Exit (0);
        },
        testing::ExitedWithCode (0), testing::Not (testing::HasSubstr ("killing thread by force")));
}
