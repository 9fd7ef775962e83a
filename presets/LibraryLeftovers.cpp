#include "presets/LibraryLeftovers.h"

#include "presets/EntryLock.h"
#include "presets/FolderEntries.h"
#include "presets/LibraryWorker.h"
#include "presets/PackArchive.h"
#include "presets/RenameWithoutReplacing.h"
#include "presets/ScratchFolder.h"
#include "presets/StagingFolder.h"
#include "presets/StagingName.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace plain_preset_manager::presets
{
namespace
{
bool startsWith (const std::string& bytes, const char* prefix)
{
    return bytes.rfind (prefix, 0) == 0;
}

bool endsWith (const std::string& bytes, const std::string& suffix)
{
    return bytes.size() >= suffix.size() && bytes.compare (bytes.size() - suffix.size(), suffix.size(), suffix) == 0;
}

template <typename IsAllowed>
bool allFrom (const std::string& bytes, size_t from, IsAllowed&& isAllowed)
{
    for (auto i = from; i < bytes.size(); ++i)
        if (! isAllowed (bytes[i]))
            return false;
    return true;
}

juce::int64 oldestLiveMs()
{
    return juce::Time::currentTimeMillis() - (juce::int64) ScratchFolder::abandonedAfterSeconds * 1000;
}

// When the entry last changed: through the lock when one is held, as the entry may have been
// replaced since the folder was listed.
juce::int64 modifiedMsOf (const FolderEntry& entry, const EntryLock& lock)
{
    return lock.isHeld() ? lock.modifiedMs() : entry.modifiedMs;
}

bool isOld (juce::int64 modifiedMs)
{
    return modifiedMs > 0 && modifiedMs <= oldestLiveMs();
}

// The step of a folder a task of this library staged in: a staging name on a real folder that holds
// the mark the task wrote before it moved anything in.
std::optional<StagingName::Step> stagedBy (const OpenFolder& parent, const FolderEntry& entry)
{
    const auto parsed = StagingName::parse (entry.bytes);
    if (entry.kind != FolderEntry::Kind::folder || ! parsed || parsed->step == StagingName::Step::part)
        return std::nullopt;
    if (! StagingFolder::isMarked (parent.child (entry.bytes), entry.bytes))
        return std::nullopt;
    return parsed->step;
}

bool isMkdtempPart (const std::string& bytes, size_t from)
{
    return bytes.size() == from + 6 && allFrom (bytes, from, [] (char c) { return std::isalnum (static_cast<unsigned char> (c)) != 0; });
}

// The previous version's install folder, which has no mark, as that version left it: its staging
// name with mkdtemp's six letters and digits, holding no more than its copy ".copy" and the pack it
// set aside under the pack's own name, both folders.
bool isUnmarkedInstallStaging (const OpenFolder& parent, const FolderEntry& entry)
{
    const auto parsed = StagingName::parse (entry.bytes);
    if (entry.kind != FolderEntry::Kind::folder || ! parsed || parsed->step != StagingName::Step::incoming || ! isMkdtempPart (parsed->unique, 0))
        return false;

    const auto folder = parent.child (entry.bytes);
    auto complete = false;
    const auto entries = folder.entries (3, &complete);
    if (! folder.isOpen() || ! complete || entries.size() > 2)
        return false;

    for (const auto& inside : entries)
    {
        const auto isSetAside = inside.name && StagingName::shortened (*inside.name) == parsed->holds;
        if (inside.kind != FolderEntry::Kind::folder || ! (inside.bytes == ".copy" || isSetAside))
            return false;
    }
    return true;
}

// An older version's install folder, ".incoming-" and mkdtemp's six letters and digits, as it left
// it: empty, or holding only its copy, "pack".
bool isOlderVersionsStaging (const OpenFolder& parent, const FolderEntry& entry)
{
    const auto& bytes = entry.bytes;
    if (entry.kind != FolderEntry::Kind::folder || ! startsWith (bytes, ".incoming-") || ! isMkdtempPart (bytes, 10))
        return false;

    const auto folder = parent.child (bytes);
    auto complete = false;
    const auto entries = folder.entries (2, &complete);
    return folder.isOpen() && complete
        && (entries.empty() || (entries.size() == 1 && entries.front().bytes == "pack" && entries.front().kind == FolderEntry::Kind::folder));
}

// On the library's thread: a leftover may hold tens of thousands of files. Its lock stays held
// until it is gone, so no other look takes it up meanwhile.
void removeLater (const juce::File& entry, EntryLock lock)
{
    auto held = std::make_shared<EntryLock> (std::move (lock));
    LibraryWorker::afterwards ([entry, held] { StagingFolder::removeWhole (entry); });
}

/** Puts back the packs an install set aside in its staging folder (by their own names: no staged
    copy's name is visible) where their places are empty. True when it held any: then the install
    had got that far and the folder is of no more use. */
bool putBackSetAsidePacks (const OpenFolder& presets, const std::string& stagingName)
{
    const auto staging = presets.child (stagingName);
    if (! staging.isOpen())
        return false;

    auto heldAny = false;
    for (const auto& entry : staging.entries (FolderEntries::maxEntriesPerFolder))
    {
        if (entry.bytes.empty() || entry.bytes.front() == '.')
            continue;

        heldAny = true;
        // A place taken means the install had put its pack there: this is the one it replaced.
        if (renameWithoutReplacing (staging.getDescriptor(), entry.bytes.c_str(), presets.getDescriptor(), entry.bytes.c_str()))
            ::fsync (presets.getDescriptor());
    }
    return heldAny;
}

// An older version set packs aside as ".previous", ".previous2"... and lost their names with them;
// only a real folder that holds presets is such a pack.
void putBackUnnamedPacks (const juce::File& presetsFolder, const juce::String& presetExtension)
{
    const auto presets = OpenFolder::open (presetsFolder, OpenFolder::Links::follow);
    for (const auto& entry : presets.entries (FolderEntries::maxEntriesPerFolder))
    {
        if (entry.kind != FolderEntry::Kind::folder || ! entry.name || ! startsWith (entry.bytes, ".previous")
            || ! allFrom (entry.bytes, 9, [] (char c) { return c >= '0' && c <= '9'; }) || ! isOld (entry.modifiedMs)
            || ! PackArchive::holdsPresets (presetsFolder.getChildFile (*entry.name), presetExtension))
            continue;

        for (int number = 1; number <= 100; ++number)
        {
            const auto candidate = juce::String (LibraryLeftovers::recoveredPackName) + (number == 1 ? juce::String() : " " + juce::String (number));
            if (renameWithoutReplacing (presets.getDescriptor(), entry.bytes.c_str(), presets.getDescriptor(), candidate.toRawUTF8()))
            {
                ::fsync (presets.getDescriptor());
                break;
            }
            if (errno != EEXIST)
                break;
        }
    }
}

// A file as the library names it while writing it beside its target (AtomicFileWrite), or as an
// older version did (".writing-<process>-<count>"), the numbers as they are written.
bool isTemporaryName (const std::string& bytes)
{
    if (const auto parsed = StagingName::parse (bytes))
        return parsed->step == StagingName::Step::part && StagingName::isUniqueInProcess (parsed->unique);
    return startsWith (bytes, ".writing-") && StagingName::isUniqueInProcess (bytes.substr (9));
}

// The copy of a chosen pack picture while it is checked (PresetManager), by older versions too.
bool isPictureCopyName (const std::string& bytes)
{
    return startsWith (bytes, "__thumbnail_import_") && (endsWith (bytes, ".png") || endsWith (bytes, ".jpg") || endsWith (bytes, ".jpeg"));
}

/** Removes the regular files directly in the folder that are named as isOurs says, held by no live
    task and old. */
void removeDeadFiles (const OpenFolder& folder, const std::function<bool (const std::string&)>& isOurs)
{
    for (const auto& entry : folder.entries (FolderEntries::maxEntriesPerFolder))
    {
        if (entry.kind != FolderEntry::Kind::file || ! isOurs (entry.bytes))
            continue;

        auto [state, lock] = EntryLock::tryTake (folder.getDescriptor(), entry.bytes);
        if (state == EntryLock::State::held || ! isOld (modifiedMsOf (entry, lock)))
            continue;

        // Let go first: a FUSE file system keeps a file removed while open until it is closed.
        lock.release();
        ::unlinkat (folder.getDescriptor(), entry.bytes.c_str(), 0);
    }
}

// The temporaries of writes to the target, of the writer alone when one is given.
std::function<bool (const std::string&)> temporariesOf (const juce::File& target, const juce::String& writer = {})
{
    return [holds = StagingName::shortened (target.getFileName()), writerPart = (writer + "-").toStdString(), anyWriter = writer.isEmpty()] (const std::string& bytes)
    {
        const auto parsed = StagingName::parse (bytes);
        return parsed && parsed->step == StagingName::Step::part && parsed->holds == holds && StagingName::isUniqueInProcess (parsed->unique)
            && (anyWriter || startsWith (parsed->unique, writerPart.c_str()));
    };
}
} // namespace

void LibraryLeftovers::recoverPacks (const juce::File& presetsFolder)
{
    const auto presets = OpenFolder::open (presetsFolder, OpenFolder::Links::follow);
    if (! presets.isOpen())
        return;

    for (const auto& entry : presets.entries (FolderEntries::maxEntriesPerFolder))
    {
        if (! entry.name)
            continue;
        const auto step = stagedBy (presets, entry);
        const auto isInstall = step == StagingName::Step::incoming || (! step && isUnmarkedInstallStaging (presets, entry));
        if (! step && ! isInstall && ! isOlderVersionsStaging (presets, entry))
            continue;

        auto [state, lock] = EntryLock::tryTake (presets.getDescriptor(), entry.bytes);
        if (state == EntryLock::State::held)
            continue;

        const auto file = presetsFolder.getChildFile (*entry.name);
        const auto old = isOld (modifiedMsOf (entry, lock));

        // Where no lock can be taken, a pack set aside is put back only once its install would be
        // long over; with one, a set-aside only exists after its install locked the folder, so a
        // free lock says the install died.
        if (isInstall && (state == EntryLock::State::free || old) && putBackSetAsidePacks (presets, entry.bytes))
        {
            removeLater (file, std::move (lock));
            continue;
        }

        if (old)
            removeLater (file, std::move (lock));
    }
}

void LibraryLeftovers::recoverAtFirstScan (const juce::File& presetsFolder, const juce::String& presetExtension, const juce::File& settingsFolder,
                                           const juce::File& scratchRoot)
{
    {
        static std::mutex lock;
        static std::set<juce::String> recovered;
        const std::scoped_lock guard (lock);
        if (! recovered.insert (presetsFolder.getFullPathName()).second)
            return;
    }

    recoverPacks (presetsFolder);
    putBackUnnamedPacks (presetsFolder, presetExtension);

    // Temporaries by their names only in the library's own folders: beside the packs and inside
    // them the user may name files as they like.
    LibraryWorker::afterwards ([settingsFolder, scratchRoot]
    {
        ScratchFolder::removeAbandoned (scratchRoot);
        removeDeadFiles (OpenFolder::open (settingsFolder, OpenFolder::Links::follow), isTemporaryName);
        removeDeadFiles (OpenFolder::open (settingsFolder.getChildFile ("thumbnails"), OpenFolder::Links::follow),
                         [] (const std::string& bytes) { return isTemporaryName (bytes) || isPictureCopyName (bytes); });
    });
}

void LibraryLeftovers::removeAbandonedTemporaries (const juce::File& target)
{
    removeDeadFiles (OpenFolder::open (target.getParentDirectory(), OpenFolder::Links::follow), temporariesOf (target));
}

void LibraryLeftovers::removeTemporariesOfDeadWriter (const juce::File& target, const FolderIdentity& folder, const juce::String& writer)
{
    // Never through whatever took the folder's place since (a link to another folder).
    const auto open = OpenFolder::open (target.getParentDirectory(), OpenFolder::Links::follow);
    struct stat info {};
    if (writer.isEmpty() || ! open.isOpen() || ::fstat (open.getDescriptor(), &info) != 0 || info.st_dev != folder.device || info.st_ino != folder.inode)
        return;

    removeDeadFiles (open, temporariesOf (target, writer));
}
} // namespace plain_preset_manager::presets
