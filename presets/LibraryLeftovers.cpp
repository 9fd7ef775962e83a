#include "presets/LibraryLeftovers.h"

#include "presets/AtomicFileWrite.h"
#include "presets/EntryLock.h"
#include "presets/FolderEntries.h"
#include "presets/LibraryWorker.h"
#include "presets/PackArchive.h"
#include "presets/RenameWithoutReplacing.h"
#include "presets/ScratchFolder.h"
#include "presets/StagingName.h"
#include "presets/Utf8Text.h"
#include "presets/WholeFolderRemoval.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <unistd.h>

namespace plain_preset_manager::presets
{
namespace
{
enum class Leftover
{
    none,
    incoming,    // an install's staging folder, which may hold the user's pack set aside
    removing,    // a folder being emptied, or an older version's staging folder
    temporary,   // a file being written
    unnamedAside // an older version's ".previous": a pack set aside without its name
};

bool isDigits (const std::string& bytes, size_t from)
{
    for (auto i = from; i < bytes.size(); ++i)
        if (bytes[i] < '0' || bytes[i] > '9')
            return false;
    return true;
}

bool isHexPair (const std::string& bytes, size_t from)
{
    const auto dash = bytes.find ('-', from);
    const auto isHex = [&bytes] (size_t begin, size_t end)
    {
        if (end <= begin)
            return false;
        for (auto i = begin; i < end; ++i)
            if (! std::isxdigit (static_cast<unsigned char> (bytes[i])))
                return false;
        return true;
    };
    return dash != std::string::npos && isHex (from, dash) && isHex (dash + 1, bytes.size());
}

bool startsWith (const std::string& bytes, const char* prefix)
{
    return bytes.rfind (prefix, 0) == 0;
}

// The names of older versions too: ".incoming-XXXXXX", ".removing", ".removing2", ".previous",
// ".previous2", ".writing-<pid>-<count>".
Leftover leftoverNamed (const std::string& bytes)
{
    if (const auto parsed = StagingName::parse (bytes))
    {
        switch (parsed->step)
        {
            case StagingName::Step::incoming: return Leftover::incoming;
            case StagingName::Step::removing: return Leftover::removing;
            case StagingName::Step::part:     return Leftover::temporary;
        }
    }

    // An older version's staging folder holds its copy as "pack", and never a pack set aside.
    if (startsWith (bytes, ".incoming-") && bytes.size() == 16)
        return Leftover::removing;
    if (startsWith (bytes, ".removing") && isDigits (bytes, 9))
        return Leftover::removing;
    if (startsWith (bytes, ".previous") && isDigits (bytes, 9))
        return Leftover::unnamedAside;
    if (startsWith (bytes, ".writing-") && isHexPair (bytes, 9))
        return Leftover::temporary;
    return Leftover::none;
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

// On the library's thread: a leftover may hold tens of thousands of files. Its lock stays held
// until it is gone, so no other look takes it up meanwhile.
void removeLater (const juce::File& entry, EntryLock lock)
{
    auto held = std::make_shared<EntryLock> (std::move (lock));
    LibraryWorker::afterwards ([entry, held] { WholeFolderRemoval::removeInPlace (entry); });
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

// An older version set packs aside under ".previous" and lost their names with it.
void putBackUnnamed (const OpenFolder& presets, const std::string& name)
{
    for (int number = 1; number <= 100; ++number)
    {
        const auto candidate = juce::String (LibraryLeftovers::recoveredPackName) + (number == 1 ? juce::String() : " " + juce::String (number));
        if (renameWithoutReplacing (presets.getDescriptor(), name.c_str(), presets.getDescriptor(), candidate.toRawUTF8()))
        {
            ::fsync (presets.getDescriptor());
            return;
        }
        if (errno != EEXIST)
            return;
    }
}

void removeDeadTemporaries (const OpenFolder& folder, const std::function<bool (const std::string&)>& whose)
{
    for (const auto& entry : folder.entries (FolderEntries::maxEntriesPerFolder))
    {
        if (entry.kind != FolderEntry::Kind::file || leftoverNamed (entry.bytes) != Leftover::temporary)
            continue;

        const auto parsed = StagingName::parse (entry.bytes);
        if (whose != nullptr && ! (parsed && whose (parsed->holds)))
            continue;

        auto [state, lock] = EntryLock::tryTake (folder.getDescriptor(), entry.bytes);
        if (state == EntryLock::State::held || ! isOld (modifiedMsOf (entry, lock)))
            continue;

        // Let go first: a FUSE file system keeps a file removed while open until it is closed.
        lock.release();
        ::unlinkat (folder.getDescriptor(), entry.bytes.c_str(), 0);
    }
}
} // namespace

void LibraryLeftovers::recoverPacks (const juce::File& presetsFolder)
{
    const auto presets = OpenFolder::open (presetsFolder, OpenFolder::Links::follow);
    if (! presets.isOpen())
        return;

    for (const auto& entry : presets.entries (FolderEntries::maxEntriesPerFolder))
    {
        const auto kind = leftoverNamed (entry.bytes);
        if (kind == Leftover::none || ! entry.name)
            continue;

        auto [state, lock] = EntryLock::tryTake (presets.getDescriptor(), entry.bytes);
        if (state == EntryLock::State::held)
            continue;

        const auto file = presetsFolder.getChildFile (*entry.name);
        const auto old = isOld (modifiedMsOf (entry, lock));

        // Where no lock can be taken, a pack set aside is put back only once its install would be
        // long over; with one, a set-aside only exists after its install locked the folder, so a
        // free lock says the install died.
        if (kind == Leftover::incoming && entry.kind == FolderEntry::Kind::folder && (state == EntryLock::State::free || old)
            && putBackSetAsidePacks (presets, entry.bytes))
        {
            removeLater (file, std::move (lock));
            continue;
        }

        if (! old)
            continue;

        if (kind == Leftover::unnamedAside)
        {
            if (entry.kind == FolderEntry::Kind::folder || entry.kind == FolderEntry::Kind::link)
                putBackUnnamed (presets, entry.bytes);
        }
        else if (kind == Leftover::temporary)
        {
            lock.release();
            WholeFolderRemoval::removeInPlace (file);
        }
        else
        {
            removeLater (file, std::move (lock));
        }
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

    LibraryWorker::afterwards ([presetsFolder, settingsFolder, scratchRoot]
    {
        ScratchFolder::removeAbandoned (scratchRoot);
        for (const auto& folder : { settingsFolder, settingsFolder.getChildFile ("thumbnails") })
            removeAbandonedTemporariesIn (folder);

        // Only the packs' own folders: a pack that is a link is someone else's folder.
        const auto presets = OpenFolder::open (presetsFolder, OpenFolder::Links::follow);
        for (const auto& entry : presets.entries (FolderEntries::maxEntriesPerFolder))
            if (entry.kind == FolderEntry::Kind::folder && ! entry.bytes.empty() && entry.bytes.front() != '.')
                if (const auto pack = presets.child (entry.bytes); pack.isOpen())
                    removeDeadTemporaries (pack, nullptr);
    });
}

void LibraryLeftovers::removeAbandonedTemporaries (const juce::File& target)
{
    const auto targetName = StagingName::shortened (target.getFileName());
    const auto isArchive = target.getFileExtension().equalsIgnoreCase (PackArchive::extension);
    const auto folder = OpenFolder::open (target.getParentDirectory(), OpenFolder::Links::follow);
    removeDeadTemporaries (folder, [&] (const std::string& holds)
    {
        if (holds == targetName)
            return true;
        const auto name = Utf8Text::toString (holds.data(), holds.size());
        return isArchive && name && name->endsWithIgnoreCase (PackArchive::extension);
    });
}

void LibraryLeftovers::removeAbandonedTemporariesIn (const juce::File& folder)
{
    removeDeadTemporaries (OpenFolder::open (folder, OpenFolder::Links::follow), nullptr);
}
} // namespace plain_preset_manager::presets
