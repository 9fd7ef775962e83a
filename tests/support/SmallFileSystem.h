#pragma once

#include <juce_core/juce_core.h>

#include <sched.h>
#include <sys/mount.h>

// The mount header's BLOCK_SIZE macro would rewrite a member of that name in headers read after it.
#undef BLOCK_SIZE

/** A folder on a file system of a given size, so that writing there runs out of space for real. The
    tmpfs is mounted in a mount namespace of the calling thread only: the system and the process's
    other threads never see it, so whatever should meet the full disk runs on this thread. Needs the
    right to mount (root, in a container that grants it); whyNot() says when there is none. */
class SmallFileSystem
{
public:
    SmallFileSystem (const juce::File& folderToCover, juce::int64 bytes) : folder (folderToCover)
    {
        folder.createDirectory();
        const auto options = "size=" + juce::String (bytes) + ",mode=0755";

        // The new namespace is private, so the mount stays in it.
        if (::unshare (CLONE_NEWNS) != 0 || ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            problem = "no right to make a mount namespace";
        else if (::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV, options.toRawUTF8()) != 0)
            problem = "a tmpfs can't be mounted on the folder";
    }

    ~SmallFileSystem()
    {
        if (isMounted())
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    bool isMounted() const noexcept { return problem.isEmpty(); }
    const juce::String& whyNot() const noexcept { return problem; }

    SmallFileSystem (const SmallFileSystem&) = delete;
    SmallFileSystem& operator= (const SmallFileSystem&) = delete;

private:
    juce::File folder;
    juce::String problem;
};
