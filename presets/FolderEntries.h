#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plain_preset_manager::presets
{
/** One entry of a folder as the file system holds it: its name's bytes, the name as text only when
    those bytes are strict UTF-8 (see Utf8Text), and what lstat says it is. A link is a link, never
    what it points to. */
struct FolderEntry
{
    enum class Kind
    {
        folder,
        file, // a regular file
        link,
        other // a FIFO, socket or device
    };

    std::string bytes;
    std::optional<juce::String> name;
    Kind kind = Kind::other;
    juce::int64 size = 0; // what lstat says of a regular file
    juce::int64 modifiedMs = 0;
};

/** A folder held open by its descriptor, so that what is reached from it stays inside it: entries
    are looked at and folders entered relative to it, and never through a link. Every walk of the
    library goes through here instead of the framework's directory iterators, which make strings of
    names before anything checked their bytes. */
class OpenFolder
{
public:
    enum class Links
    {
        follow, // the folder itself may be reached through a link (the presets folder, a listed pack)
        never
    };

    OpenFolder() = default;
    OpenFolder (OpenFolder&& other) noexcept;
    OpenFolder& operator= (OpenFolder&& other) noexcept;
    ~OpenFolder();

    static OpenFolder open (const juce::File& folder, Links links);

    /** A real folder directly inside this one; not open when the entry is anything else. */
    OpenFolder child (const std::string& bytes) const;

    bool isOpen() const noexcept { return descriptor >= 0; }
    int getDescriptor() const noexcept { return descriptor; }

    /** The entries, "." and ".." left out, in the order the file system lists them, at most
        maxEntries of them; complete is false when there were more or the listing failed. */
    std::vector<FolderEntry> entries (size_t maxEntries, bool* complete = nullptr) const;

private:
    explicit OpenFolder (int descriptorToOwn) noexcept : descriptor (descriptorToOwn) {}

    int descriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (OpenFolder)
};

/** Listings and walks of library folders, bounded, never through a link. */
struct FolderEntries
{
    /** More than any pack, library or archive holds; a folder listing more is cut there. */
    static constexpr size_t maxEntriesPerFolder = 100000;

    /** What a folder directly holds; nothing when it cannot be opened as a folder. */
    static std::optional<std::vector<FolderEntry>> list (const juce::File& folder, OpenFolder::Links links);

    struct Limits
    {
        int depth = 32;          // folders below the root that are entered
        size_t entries = 200000; // entries visited in all
    };

    struct Walk
    {
        bool opened = false;      // the root was a real folder (a link is none) and could be read
        bool complete = true;     // every entry was visited within the limits
        int unreadableFolders = 0;
        int tooDeepFolders = 0;
    };

    /** The path of an entry below the root: its parents' entries and the entry itself, last. */
    using Path = std::vector<const FolderEntry*>;

    /** Visits every entry below the root, a folder before what it holds; visit answers whether to
        go into a folder. Never enters a link below the root; the root itself only as rootLinks says. */
    static Walk walk (const juce::File& root, OpenFolder::Links rootLinks, const Limits& limits,
                      const std::function<bool (const Path& path)>& visit);

    /** The same below a folder the caller holds open: what is visited is what that folder holds,
        whatever has since taken its name. */
    static Walk walk (const OpenFolder& root, const Limits& limits, const std::function<bool (const Path& path)>& visit);

    /** The entry's path below the root as text joined by slashes, or nothing when a name in it
        is not text. */
    static std::optional<juce::String> textOf (const Path& path);
};
} // namespace plain_preset_manager::presets
