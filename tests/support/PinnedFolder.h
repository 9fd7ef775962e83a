#pragma once

#include <juce_core/juce_core.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// The mount header's BLOCK_SIZE macro would rewrite a member of that name in headers read after it.
#undef BLOCK_SIZE

/** A folder that can neither be renamed nor removed while what it holds can be written and deleted:
    a writable folder under a read-only parent. Permissions don't bind root, so under root the folder
    becomes a mount point instead (a small tmpfs, mounted in a mount namespace of the calling thread
    only, so the system never sees it), with what it held copied onto the mount. Neither works for
    root without the right to mount; isPinned() then says why not. */
class PinnedFolder
{
public:
    explicit PinnedFolder (const juce::File& folderToPin) : folder (folderToPin)
    {
        folder.createDirectory();

        if (::geteuid() != 0)
        {
            const auto parent = folder.getParentDirectory().getFullPathName();
            struct stat info {};
            if (::stat (parent.toRawUTF8(), &info) == 0 && ::chmod (parent.toRawUTF8(), 0555) == 0)
                restoreParentMode = info.st_mode & 07777;
            else
                problem = "the parent folder's mode can't be changed";
            return;
        }

        // The new namespace is private, so the mount below stays in it.
        if (::unshare (CLONE_NEWNS) != 0 || ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            problem = "running as root without the right to mount (permissions don't bind root, a mount point would)";
        else if (! mountCopyOfContent())
            problem = "a tmpfs can't be mounted on the folder";
    }

    ~PinnedFolder()
    {
        if (mounted)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
        if (restoreParentMode >= 0)
            ::chmod (folder.getParentDirectory().getFullPathName().toRawUTF8(), (mode_t) restoreParentMode);
    }

    bool isPinned() const noexcept { return problem.isEmpty(); }
    const juce::String& whyNotPinned() const noexcept { return problem; }

    PinnedFolder (const PinnedFolder&) = delete;
    PinnedFolder& operator= (const PinnedFolder&) = delete;

private:
    bool mountCopyOfContent()
    {
        const auto copy = folder.getSiblingFile (".pinned-content");
        if (! folder.copyDirectoryTo (copy))
            return false;

        mounted = ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0755") == 0;
        const auto copiedBack = mounted && copy.copyDirectoryTo (folder);
        copy.deleteRecursively();
        return copiedBack;
    }

    juce::File folder;
    juce::String problem;
    bool mounted = false;
    int restoreParentMode = -1;
};
