#pragma once

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/mount.h>
#include <unistd.h>

// The mount header's BLOCK_SIZE macro would rewrite a member of that name in headers read after it.
#undef BLOCK_SIZE

/** A disk that really is full or read-only, for the tests that must meet one. The calling test runs
    again in a child process, in a user and mount namespace of its own (unshare -rm, which works
    without root where user namespaces are allowed), with a small tmpfs mounted on a fresh folder;
    in the child, folder() names it. An in-process namespace would not do: a process with threads
    can't enter a user namespace, and a mount namespace of one thread hides the disk from the others. */
struct SmallFileSystem
{
    static constexpr const char* variable = "VANDRELITH_SMALL_FILE_SYSTEM";
    static constexpr const char* mountedMark = "small file system mounted";

    /** The tmpfs in the child; none in the parent. */
    static std::optional<juce::File> folder()
    {
        if (const auto* path = std::getenv (variable))
            return juce::File (path);
        return std::nullopt;
    }

    enum class Outcome
    {
        passed,
        failed,
        refused // no namespace or no tmpfs here: the child never ran
    };

    struct Run
    {
        Outcome outcome;
        juce::String output;
    };

    /** Runs the current test in the child, on a tmpfs of the given size ("1m"). */
    static Run runCurrentTest (const juce::String& size)
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        char executable[4096] {};
        const auto length = ::readlink ("/proc/self/exe", executable, sizeof (executable) - 1);
        char pattern[] = "/tmp/vandrelith-small-fs-XXXXXX";
        if (test == nullptr || length <= 0 || ::mkdtemp (pattern) == nullptr)
            return { Outcome::refused, "no executable or folder for the child" };

        const juce::File mountPoint (pattern);
        const juce::ScopeGuard removeMountPoint { [mountPoint] { mountPoint.deleteRecursively(); } };

        juce::ChildProcess child;
        const auto script = juce::String ("mount -t tmpfs -o size=\"$3\" tmpfs \"$1\" || exit 77; echo '") + mountedMark
                          + "'; export " + variable + "=\"$1\"; exec \"$0\" --gtest_filter=\"$2\"";
        const juce::StringArray command { "unshare", "-rm", "sh", "-c", script, juce::String::fromUTF8 (executable, (int) length),
                                          mountPoint.getFullPathName(),
                                          juce::String (test->test_suite_name()) + "." + test->name(), size };
        if (! child.start (command))
            return { Outcome::refused, "unshare could not be started" };

        const auto output = child.readAllProcessOutput();
        child.waitForProcessToFinish (60000);
        if (! output.contains (mountedMark))
            return { Outcome::refused, output.trim().isEmpty() ? juce::String ("unshare did not run") : output.trim() };
        return { child.getExitCode() == 0 ? Outcome::passed : Outcome::failed, output };
    }

    /** In the child: another small disk on a folder of its own (beside the first one, or where only
        part of a library should meet a full disk), there until this goes. */
    class Mount
    {
    public:
        Mount (const juce::File& folderToCover, const juce::String& size) : folder (folderToCover)
        {
            EXPECT_TRUE (folder.createDirectory().wasOk());
            mounted = ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, ("size=" + size).toRawUTF8()) == 0;
            EXPECT_TRUE (mounted) << strerror (errno);
        }

        // Gone before the folder it covers is removed with the rest of the test's files.
        ~Mount()
        {
            if (mounted)
                ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
        }

        Mount (const Mount&) = delete;
        Mount& operator= (const Mount&) = delete;

    private:
        juce::File folder;
        bool mounted = false;
    };

    /** Fills the file system until it takes no more; the filler stays. */
    static void fill (const juce::File& mounted, const char* fillerName = "filler")
    {
        const auto descriptor = ::open (mounted.getChildFile (fillerName).getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE (descriptor, 0);
        char block[4096] {};
        while (::write (descriptor, block, sizeof (block)) > 0) {}
        ASSERT_EQ (errno, ENOSPC);
        ::close (descriptor);
    }

    /** Mounts the tmpfs again, read-only. */
    static void makeReadOnly (const juce::File& mounted)
    {
        ASSERT_EQ (::mount (nullptr, mounted.getFullPathName().toRawUTF8(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << strerror (errno);
    }
};
