#include "presets/LibraryLeftovers.h"

#include "presets/EntryLock.h"
#include "presets/FolderEntries.h"
#include "presets/LibraryWorker.h"
#include "presets/RenameWithoutReplacing.h"
#include "presets/ScratchFolder.h"
#include "presets/StagingFolder.h"
#include "presets/StagingName.h"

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

// A file as the library names it while writing it beside its target (AtomicFileWrite), the numbers
// as they are written.
bool isTemporaryName (const std::string& bytes)
{
    const auto parsed = StagingName::parse (bytes);
    return parsed && parsed->step == StagingName::Step::part && StagingName::isUniqueInProcess (parsed->unique);
}

// The copy of a chosen pack picture while it is checked (PresetManager).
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

// The folder of the entry, when it is still the one recorded with it: never through whatever took
// its place since (a link to another folder).
OpenFolder openRecordedFolder (const juce::File& entry, const LibraryLeftovers::FolderIdentity& folder)
{
    auto open = OpenFolder::open (entry.getParentDirectory(), OpenFolder::Links::follow);
    struct stat info {};
    if (! open.isOpen() || ::fstat (open.getDescriptor(), &info) != 0 || info.st_dev != folder.device || info.st_ino != folder.inode)
        return {};
    return open;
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
        if (! step)
            continue;
        const auto isInstall = *step == StagingName::Step::incoming;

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

void LibraryLeftovers::recoverAtFirstScan (const juce::File& presetsFolder, const juce::File& settingsFolder, const juce::File& scratchRoot)
{
    {
        static std::mutex lock;
        static std::set<juce::String> recovered;
        const std::scoped_lock guard (lock);
        if (! recovered.insert (presetsFolder.getFullPathName()).second)
            return;
    }

    recoverPacks (presetsFolder);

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
    const auto open = openRecordedFolder (target, folder);
    if (writer.isNotEmpty() && open.isOpen())
        removeDeadFiles (open, temporariesOf (target, writer));
}

void LibraryLeftovers::removeUnmarkedStagingOfDeadTask (const juce::File& staging, const FolderIdentity& folder)
{
    const auto name = staging.getFileName().toStdString();
    const auto parsed = StagingName::parse (name);
    if (! parsed || parsed->step == StagingName::Step::part)
        return;

    const auto open = openRecordedFolder (staging, folder);
    if (! open.isOpen())
        return;

    // Held while it goes, so that no other look takes it up meanwhile.
    const auto [state, lock] = EntryLock::tryTake (open.getDescriptor(), name);
    if (state == EntryLock::State::free)
        StagingFolder::removeUnmarked (open, name);
}
} // namespace plain_preset_manager::presets
