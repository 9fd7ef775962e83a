#pragma once

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

/** CPU time and wake-ups of every thread of this process, read from the kernel: what a host's
    meter cannot split up. Threads are told apart by their system names ("rtinfer worker",
    "Resonator 0", ...). */
namespace thread_cpu
{
struct Thread
{
    long tid = 0;
    std::string name;
    double cpuSeconds = 0.0;
    long wakeUps = 0; // voluntary context switches: each is one sleep and the wake-up after it
};

inline long currentTid() { return (long) ::syscall (SYS_gettid); }

/** The CPU clock of any thread of this process, in nanoseconds (the kernel's per-thread
    scheduler clock; finer than the tick counts in /proc). */
inline double threadCpuSeconds (long tid)
{
    const auto clock = (clockid_t) ((~(clockid_t) tid) << 3) | 6; // per-thread, scheduler clock
    timespec now {};
    if (clock_gettime (clock, &now) != 0)
        return 0.0;
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

inline double currentThreadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

inline double processCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

inline std::vector<Thread> snapshot()
{
    std::vector<Thread> threads;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/task", error))
    {
        Thread thread;
        thread.tid = std::stol (entry.path().filename().string());
        std::ifstream comm (entry.path() / "comm");
        std::getline (comm, thread.name);
        std::ifstream status (entry.path() / "status");
        for (std::string line; std::getline (status, line);)
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                thread.wakeUps = std::stol (line.substr (line.find (':') + 1));
        thread.cpuSeconds = threadCpuSeconds (thread.tid);
        threads.push_back (thread);
    }
    return threads;
}

/** What each thread present in both snapshots used in between. */
inline std::vector<Thread> difference (const std::vector<Thread>& before, const std::vector<Thread>& after)
{
    std::vector<Thread> used;
    for (const auto& end : after)
    {
        const auto start = std::find_if (before.begin(), before.end(), [&] (const Thread& t) { return t.tid == end.tid; });
        if (start == before.end())
            continue;
        auto thread = end;
        thread.cpuSeconds -= start->cpuSeconds;
        thread.wakeUps -= start->wakeUps;
        used.push_back (thread);
    }
    return used;
}
} // namespace thread_cpu
