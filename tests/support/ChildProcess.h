#pragma once

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

/** This test program run again, as a process of its own, for one test that reads what to do from an
    environment variable: another host process on the same files. A child still running when this
    goes is killed. */
class ChildProcess
{
public:
    ChildProcess (const std::string& test, const std::string& variable, const std::string& value)
    {
        char program[4096] {};
        const auto length = ::readlink ("/proc/self/exe", program, sizeof (program) - 1);
        if (length <= 0)
            throw std::runtime_error ("this program's path can't be read");

        std::vector<std::string> arguments { program, "--gtest_also_run_disabled_tests", "--gtest_brief=1", "--gtest_filter=" + test };
        std::vector<std::string> environment;
        for (auto** entry = environ; *entry != nullptr; ++entry)
            if (std::string (*entry).rfind (variable + "=", 0) != 0)
                environment.emplace_back (*entry);
        environment.push_back (variable + "=" + value);

        auto argv = pointersTo (arguments);
        auto envp = pointersTo (environment);
        if (::posix_spawn (&pid, program, nullptr, nullptr, argv.data(), envp.data()) != 0)
            throw std::runtime_error ("the child process can't be started");
    }

    ~ChildProcess()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGKILL);
            wait();
        }
    }

    /** Ends it as kill -9 does and waits for it. */
    void kill()
    {
        if (pid > 0)
            ::kill (pid, SIGKILL);
        wait();
    }

    /** Waits for it to end: its exit status, or -1 when a signal ended it. */
    int wait()
    {
        if (pid <= 0)
            return -1;
        int status = 0;
        while (::waitpid (pid, &status, 0) < 0)
            if (errno != EINTR)
                return pid = -1;
        pid = -1;
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }

    ChildProcess (const ChildProcess&) = delete;
    ChildProcess& operator= (const ChildProcess&) = delete;

private:
    static std::vector<char*> pointersTo (std::vector<std::string>& strings)
    {
        std::vector<char*> pointers;
        for (auto& s : strings)
            pointers.push_back (s.data());
        pointers.push_back (nullptr);
        return pointers;
    }

    pid_t pid = -1;
};
