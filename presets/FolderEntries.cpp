/*
 * Lists folders through open descriptors and walks the tree below one. Names are kept as bytes,
 * and each look or step down starts from the parent's descriptor, so renaming a folder during a
 * walk does not lead it elsewhere. walk hands an open root to a recursive walker, which shows
 * entries to the visitor and enters the folders it accepts, within the limits.
 */
#include "presets/FolderEntries.h"

#include "presets/Utf8Text.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plain_preset_manager::presets
{
namespace
{
FolderEntry::Kind kindOf (mode_t mode) noexcept
{
    if (S_ISDIR (mode))
        return FolderEntry::Kind::folder;
    if (S_ISREG (mode))
        return FolderEntry::Kind::file;
    if (S_ISLNK (mode))
        return FolderEntry::Kind::link;
    return FolderEntry::Kind::other;
}

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
} // namespace

OpenFolder::OpenFolder (OpenFolder&& other) noexcept : descriptor (std::exchange (other.descriptor, -1))
{
}

OpenFolder& OpenFolder::operator= (OpenFolder&& other) noexcept
{
    if (this != &other)
    {
        // Closed before the new descriptor is taken over, or the old one would leak.
        if (descriptor >= 0)
            ::close (descriptor);
        descriptor = std::exchange (other.descriptor, -1);
    }
    return *this;
}

OpenFolder::~OpenFolder()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

OpenFolder OpenFolder::open (const juce::File& folder, Links links)
{
    // O_NOFOLLOW concerns only the last part of the path; links among the parent folders are still
    // followed.
    const auto flags = folderFlags | (links == Links::never ? O_NOFOLLOW : 0);
    return OpenFolder (::open (folder.getFullPathName().toRawUTF8(), flags));
}

OpenFolder OpenFolder::child (const std::string& bytes) const
{
    // Only a single name may pass: ".." or a slash could lead out of this folder, and with an
    // absolute path openat would ignore the descriptor.
    if (descriptor < 0 || bytes.empty() || bytes == "." || bytes == ".." || bytes.find ('/') != std::string::npos)
        return {};

    // O_NOFOLLOW: a link swapped in after the folder was looked at is not entered either.
    return OpenFolder (::openat (descriptor, bytes.c_str(), folderFlags | O_NOFOLLOW));
}

std::vector<FolderEntry> OpenFolder::entries (size_t maxEntries, bool* complete) const
{
    std::vector<FolderEntry> result;
    // Set first, so that each early return below reports an incomplete listing.
    if (complete != nullptr)
        *complete = false;
    if (descriptor < 0)
        return result;

    // The listing needs a descriptor of its own, which closedir closes; this one stays for the looks.
    const auto listing = ::fcntl (descriptor, F_DUPFD_CLOEXEC, 0);
    if (listing < 0)
        return result;

    // The duplicate shares its read position with the original, so the stream is rewound before
    // reading; otherwise a second listing would start where the first one ended. When fdopendir
    // fails it has not taken the descriptor over, hence the close.
    auto* folder = ::fdopendir (listing);
    if (folder == nullptr)
    {
        ::close (listing);
        return result;
    }
    ::rewinddir (folder);

    auto cut = false;
    while (const auto* item = ::readdir (folder))
    {
        const auto length = ::strnlen (item->d_name, sizeof (item->d_name));
        if ((length == 1 && item->d_name[0] == '.') || (length == 2 && item->d_name[0] == '.' && item->d_name[1] == '.'))
            continue;

        // Tested before adding, so a folder with exactly maxEntries entries does not count as cut;
        // one more does.
        if (result.size() >= maxEntries)
        {
            cut = true;
            break;
        }

        FolderEntry entry;
        entry.bytes.assign (item->d_name, length);
        entry.name = Utf8Text::toString (entry.bytes.data(), entry.bytes.size());

        struct stat info {};
        // When the look fails, say because the entry has just been removed, it stays in the list
        // as Kind::other with size and time 0, and a walk won't enter it.
        if (::fstatat (descriptor, entry.bytes.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        {
            entry.kind = kindOf (info.st_mode);
            entry.size = S_ISREG (info.st_mode) ? (juce::int64) info.st_size : 0;
            entry.modifiedMs = (juce::int64) info.st_mtim.tv_sec * 1000 + info.st_mtim.tv_nsec / 1000000;
        }
        result.push_back (std::move (entry));
    }

    ::closedir (folder);
    if (complete != nullptr)
        *complete = ! cut;
    return result;
}

//==============================================================================
std::optional<std::vector<FolderEntry>> FolderEntries::list (const juce::File& folder, OpenFolder::Links links)
{
    const auto open = OpenFolder::open (folder, links);
    if (! open.isOpen())
        return std::nullopt;
    return open.entries (maxEntriesPerFolder);
}

namespace
{
struct Walker
{
    const FolderEntries::Limits& limits;
    const std::function<bool (const FolderEntries::Path&)>& visit;
    FolderEntries::Walk result;
    // Points into the listings of the folders now being walked, which live on the call stack. A
    // visitor must copy what it wants to keep beyond its call.
    FolderEntries::Path path;
    size_t visited = 0;

    void walkFolder (const OpenFolder& folder, int depth)
    {
        auto complete = false;
        const auto entries = folder.entries (FolderEntries::maxEntriesPerFolder, &complete);
        if (! complete)
            result.complete = false;

        for (const auto& entry : entries)
        {
            // With a limit of 3, the fourth entry raises visited to 4, marks the walk incomplete
            // and is not shown to the visitor.
            if (++visited > limits.entries)
            {
                result.complete = false;
                return;
            }

            path.push_back (&entry);
            // The visitor sees entries of every kind, but its answer counts only for folders.
            const auto enter = visit (path) && entry.kind == FolderEntry::Kind::folder;

            // The root has depth 0. With a limit of 1, the folders directly in the root are
            // entered, and those inside them are visited and counted as too deep. This leaves
            // complete as it was.
            if (enter && depth >= limits.depth)
            {
                ++result.tooDeepFolders;
            }
            else if (enter)
            {
                if (const auto child = folder.child (entry.bytes); child.isOpen())
                    walkFolder (child, depth + 1);
                else
                    ++result.unreadableFolders;
            }
            path.pop_back();

            // The limit may have been hit further down; each level returns here, so the whole walk
            // ends.
            if (visited > limits.entries)
                return;
        }
    }
};
} // namespace

FolderEntries::Walk FolderEntries::walk (const juce::File& root, OpenFolder::Links rootLinks, const Limits& limits,
                                         const std::function<bool (const Path&)>& visit)
{
    return walk (OpenFolder::open (root, rootLinks), limits, visit);
}

FolderEntries::Walk FolderEntries::walk (const OpenFolder& root, const Limits& limits, const std::function<bool (const Path&)>& visit)
{
    Walker walker { limits, visit, {}, {} };
    // complete is still true in this result, so a caller has to look at opened first.
    if (! root.isOpen())
        return walker.result;

    walker.result.opened = true;
    walker.walkFolder (root, 0);
    return walker.result;
}

std::optional<juce::String> FolderEntries::textOf (const Path& path)
{
    juce::StringArray names;
    for (const auto* entry : path)
    {
        if (! entry->name)
            return std::nullopt;
        names.add (*entry->name);
    }
    return names.joinIntoString ("/");
}
} // namespace plain_preset_manager::presets
