#include "presets/PresetManager.h"

#include "presets/AtomicFileWrite.h"
#include "presets/FolderEntries.h"
#include "presets/GonePackEntries.h"
#include "presets/LibraryLeftovers.h"
#include "presets/PackArchive.h"
#include "presets/PackImport.h"
#include "presets/PackNames.h"
#include "presets/PackPictureReader.h"
#include "presets/PackRemoval.h"
#include "presets/PresetDatabaseScanner.h"
#include "presets/PresetFileFormat.h"
#include "presets/PresetListFilter.h"
#include "presets/RegularFile.h"
#include "presets/ScratchFolder.h"
#include "presets/TreeCopy.h"
#include "presets/Utf8Text.h"
#include "presets/WholeFolderRemoval.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace plain_preset_manager::presets
{
namespace
{
PresetManager::Options withDefaults (PresetManager::Options options)
{
    if (! options.extension.startsWithChar ('.'))
        options.extension = "." + options.extension;

    if (options.presetsFolder == juce::File())
        options.presetsFolder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                    .getChildFile (options.pluginName)
                                    .getChildFile ("Presets");

    if (options.settingsFolder == juce::File())
        options.settingsFolder = options.presetsFolder.getParentDirectory().getChildFile ("Settings");

    if (options.metadataFile == juce::File())
        options.metadataFile = options.settingsFolder.getChildFile (juce::String ("preset_metadata")
                                                                    + (presetsFormat.load() == 1 ? ".xml" : ".json"));

    return options;
}

bool isMessageThread()
{
    // Without a message manager there is no loop to post to: the calling thread is the only one.
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || messageManager->isThisTheMessageThread();
}

// GCC 12 takes the framework's iterator bookkeeping (a local registered in the list for the length of
// the call and removed after it) for a dangling pointer.
#if defined(__GNUC__) && ! defined(__clang__) && __GNUC__ >= 12
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
template <typename Callback>
void notify (juce::ListenerList<PresetManager::Listener>& listeners, Callback&& callback)
{
    listeners.call (std::forward<Callback> (callback));
}
#if defined(__GNUC__) && ! defined(__clang__) && __GNUC__ >= 12
 #pragma GCC diagnostic pop
#endif

// The same file under two names, as a case-insensitive file system shows one file.
bool isSameFile (const juce::File& a, const juce::File& b)
{
    return a == b || (a.exists() && b.exists() && a.getFileIdentifier() == b.getFileIdentifier());
}

// A plain rename: File::moveFileTo deletes what is at the target first, and copies where it can't rename.
bool renameOnDisk (const juce::File& from, const juce::File& to)
{
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

bool isLink (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
}

// Whether the metadata has a pack or preset entry of any of the keys, removing them when asked.
bool findEntries (juce::var& metadata, const juce::StringArray& keys, bool remove)
{
    auto found = false;
    for (const auto* group : { "packs", "presets" })
        if (auto* entries = metadata.getProperty (group, {}).getDynamicObject())
            for (const auto& key : keys)
                if (entries->hasProperty (key))
                {
                    found = true;
                    if (remove)
                        entries->removeProperty (key);
                }
    return found;
}

bool dropEntries (juce::var& metadata, const juce::StringArray& keys)
{
    return findEntries (metadata, keys, true);
}
} // namespace

PresetManager::PresetManager (Options optionsToUse, GetStateFunction getStateFunction, ApplyStateFunction applyStateFunction)
    : options (withDefaults (std::move (optionsToUse))),
      getState (std::move (getStateFunction)),
      applyState (std::move (applyStateFunction))
{
}

PresetManager::~PresetManager()
{
    // No step of this library's background work may reach the message thread once it is gone.
    background->stop();
    cancelPendingUpdate();
    listeners.clear();
}

void PresetManager::initialise()
{
    options.presetsFolder.createDirectory();
    options.settingsFolder.createDirectory();
    getThumbnailFolder().createDirectory();

    // Before this process first lists the packs: what tasks that died left half done.
    LibraryLeftovers::recoverAtFirstScan (options.presetsFolder, options.settingsFolder, getTemporaryOperationsFolder());

    loadMetadata();
    reloadDatabase();
}

void PresetManager::addListener (Listener* listener)
{
    listeners.add (listener);
}

void PresetManager::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

//==============================================================================
void PresetManager::setDirty (bool shouldBeDirty)
{
    if (dirty.exchange (shouldBeDirty) == shouldBeDirty)
        return;

    // The processor calls this from parameter listeners on the audio and automation threads; the
    // listener list and the listeners' components belong to the message thread. Only a change of
    // the flag posts, so a stream of automation posts at most once per load.
    if (isMessageThread())
        deliverDirtyState();
    else
        triggerAsyncUpdate();
}

bool PresetManager::isDirty() const noexcept
{
    return dirty.load();
}

void PresetManager::handleAsyncUpdate()
{
    deliverDirtyState();
}

void PresetManager::deliverDirtyState()
{
    // Several changes before the update runs collapse into the latest value; a flip back to the
    // value listeners already know tells them nothing.
    const auto value = dirty.load();
    if (value == notifiedDirty)
        return;

    notifiedDirty = value;
    notify (listeners, [value] (Listener& l) { l.presetDirtyStateChanged (value); });
}

void PresetManager::clearDirtyAfterLoadOrSave()
{
    dirty.store (false);
    deliverDirtyState();
}

//==============================================================================
juce::File PresetManager::getThumbnailFolder() const
{
    return options.settingsFolder.getChildFile ("thumbnails");
}

juce::File PresetManager::getSharedThumbnailFolder() const
{
    return getThumbnailFolder();
}

juce::File PresetManager::getGenericThumbnailFolder() const
{
    return options.settingsFolder.getChildFile ("generic");
}

juce::File PresetManager::getTemporaryOperationsFolder() const
{
    options.settingsFolder.createDirectory();

    // Archive tasks make and remove their own folders in it: through a link here they would write
    // and remove them somewhere else.
    const auto folder = options.settingsFolder.getChildFile ("tmp_op");
    ensureRealFolder (folder);
    return folder;
}

juce::String PresetManager::getMetadataKey (const juce::File& file)
{
    return metadataKeyFor (file);
}

void PresetManager::loadMetadata()
{
    metadata = scanCache->readVarFile (options.metadataFile);
    ensureChildObject (metadata, "packs");
    ensureChildObject (metadata, "presets");
    dropEntries (metadata, keysOfDeletedPacks);
}

bool PresetManager::saveMetadata (FileFailure* failure)
{
    options.metadataFile.getParentDirectory().createDirectory();
    if (! writeFormattedVarFile (options.metadataFile, metadata, failure))
        return false;

    // What was read left out the entries of deleted packs: now the file does too.
    keysOfDeletedPacks.clear();
    return true;
}

bool PresetManager::isStockPack (const PackInfo& pack) const
{
    return PresetDatabaseScanner::indexOfPackNameIgnoreCase (options.stockPacks, pack.name) >= 0;
}

bool PresetManager::isProtectedPack (const PackInfo& pack) const
{
    return ! pack.isUserPack || isStockPack (pack) || pack.name.equalsIgnoreCase (options.initPresetName);
}

bool PresetManager::isProtectedPreset (const PresetInfo& preset) const
{
    if (preset.name.equalsIgnoreCase (options.initPresetName))
        return true;

    if (preset.packIndex < 0 || preset.packIndex >= (int) packs.size())
        return true;

    return isProtectedPack (packs[(size_t) preset.packIndex]);
}

//==============================================================================
void PresetManager::reloadDatabase()
{
    adoptScanResult (prepareScan (options, *scanCache, databaseGeneration, listedScanFingerprint, keysOfDeletedPacks));
}

PresetManager::PreparedScan PresetManager::prepareScan (const Options& options, PresetScanCache& cache, int generation,
                                                        std::optional<juce::uint64> earlierFingerprint, const juce::StringArray& keysToForget)
{
    PreparedScan scan;
    scan.generation = generation;
    PresetScanCache::Look metadataLook;
    scan.metadata = cache.readVarFile (options.metadataFile, &metadataLook);
    ensureChildObject (scan.metadata, "packs");
    ensureChildObject (scan.metadata, "presets");
    scan.forgotEntries = dropEntries (scan.metadata, keysToForget);

    options.presetsFolder.createDirectory();
    auto found = PresetDatabaseScanner (options, scan.metadata, cache).rescan (earlierFingerprint, metadataLook);
    scan.packs = std::move (found.packs);
    scan.namesLeftOut = std::move (found.namesLeftOut);
    scan.fingerprint = found.fingerprint;
    scan.unchanged = found.unchanged;
    if (! scan.unchanged && GonePackEntries::drop (scan.metadata, options.presetsFolder, scan.packs))
        scan.forgotEntries = true;
    return scan;
}

void PresetManager::adoptScan (PreparedScan scan)
{
    // A scan read elsewhere knows nothing of the entries this library forgot, and took their flags.
    if (scan.generation != databaseGeneration || findEntries (scan.metadata, keysOfDeletedPacks, false))
        reloadDatabase();
    else
        adoptScanResult (std::move (scan));
}

void PresetManager::adoptScanResult (PreparedScan scan)
{
    ++databaseGeneration;
    metadata = std::move (scan.metadata);

    // What names no pack any more goes from the file too, as soon as the disk takes it.
    if (scan.forgotEntries)
        saveMetadata();

    // Lists that leave out a pack being deleted show less than the disk: no later scan may keep them.
    listedScanFingerprint = packsBeingDeleted.empty() ? scan.fingerprint : std::nullopt;
    if (scan.unchanged)
    {
        // The lists already show what is on disk; they stay, with every record handed out. (Only
        // lists that showed all of it gave a fingerprint to compare with.)
        jassert (packsBeingDeleted.empty());
        notify (listeners, [] (Listener& l) { l.presetDatabaseChanged(); });
        return;
    }

    // Every edit and every host state restore rescans; forgetting the current preset here would make
    // "next" jump back to the top of the list. It stays current while its file is still there.
    const auto previousCurrent = currentPreset != nullptr ? std::optional<PresetInfo> (*currentPreset) : std::nullopt;
    currentPreset = nullptr;
    unlistedCurrent.reset();
    packs = std::move (scan.packs);
    namesLeftOut = std::move (scan.namesLeftOut);
    leaveOutPacksBeingDeleted();

    if (previousCurrent && previousCurrent->file.existsAsFile() && ! isInPackBeingDeleted (previousCurrent->file))
    {
        auto kept = *previousCurrent;
        kept.packIndex = -1;
        makeCurrent (kept);
    }

    notify (listeners, [] (Listener& l) { l.presetDatabaseChanged(); });
}

std::optional<PresetInfo> PresetManager::readPresetHeader (const juce::File& presetFile, int packIndex) const
{
    return PresetDatabaseScanner (options, metadata, *scanCache).readPresetHeader (presetFile, packIndex);
}

juce::File PresetManager::findThumbnailForPackName (const juce::String& packName) const
{
    return PresetDatabaseScanner (options, metadata, *scanCache).findThumbnailForPackName (packName);
}

juce::File PresetManager::findGenericThumbnailForPack (const juce::File& packFolder) const
{
    return PresetDatabaseScanner (options, metadata, *scanCache).findGenericThumbnailForPack (packFolder);
}

//==============================================================================
bool PresetManager::loadPresetFromFile (const juce::File& file)
{
    if (! file.existsAsFile() || applyState == nullptr)
        return false;

    const auto preset = parseFormattedVarFile (file);
    if (preset.isVoid())
        return false;

    auto state = preset.getProperty ("state", {});
    if (state.isVoid())
        state = preset;

    if (! applyState (state))
        return false;

    currentPreset = findListedPreset (file);
    unlistedCurrent.reset();
    clearDirtyAfterLoadOrSave();

    notify (listeners, [this] (Listener& l) { l.currentPresetChanged (currentPreset); });
    return true;
}

bool PresetManager::loadPreset (const PresetInfo& preset)
{
    // The record may live in the pack list, which the apply callback is free to rebuild.
    const auto chosen = preset;

    if (! loadPresetFromFile (chosen.file))
        return false;

    makeCurrent (chosen);
    notify (listeners, [this] (Listener& l) { l.currentPresetChanged (currentPreset); });
    return true;
}

const PresetInfo* PresetManager::findPresetByName (const juce::String& name) const
{
    const auto wanted = name.trim();
    if (wanted.isEmpty())
        return nullptr;

    for (const auto& pack : packs)
        for (const auto& preset : pack.presets)
            if (preset.name.equalsIgnoreCase (wanted))
                return &preset;

    return nullptr;
}

void PresetManager::setCurrentPresetWithoutLoading (const PresetInfo* preset)
{
    if (preset != nullptr)
    {
        makeCurrent (*preset);
    }
    else
    {
        currentPreset = nullptr;
        unlistedCurrent.reset();
    }

    notify (listeners, [this] (Listener& l) { l.currentPresetChanged (currentPreset); });
}

FilteredPresetList PresetManager::getFilteredPresets (const PresetFilter& filter) const
{
    return PresetListFilter::apply (packs, filter);
}

const PresetInfo* PresetManager::getAdjacentPreset (bool next, const PresetFilter& filter) const
{
    return PresetListFilter::adjacent (getFilteredPresets (filter), currentPreset, next, options.initPresetName);
}

bool PresetManager::loadNextPreset (const PresetFilter& filter)
{
    const auto* preset = getAdjacentPreset (true, filter);
    return preset != nullptr && loadPreset (*preset);
}

bool PresetManager::loadPreviousPreset (const PresetFilter& filter)
{
    const auto* preset = getAdjacentPreset (false, filter);
    return preset != nullptr && loadPreset (*preset);
}

bool PresetManager::loadRandomPreset (const PresetFilter& filter)
{
    const auto view = getFilteredPresets (filter);
    if (view.presets.empty())
        return false;

    const auto index = juce::Random::getSystemRandom().nextInt ((int) view.presets.size());
    return loadPreset (*view.presets[(size_t) index]);
}

bool PresetManager::savePreset (const juce::String& name, const PackInfo& pack, bool overwrite)
{
    if (isProtectedPack (pack))
        return failWith (FileFailure::other);

    return savePresetAs (name, pack.folder.getChildFile (sanitiseFileName (name) + options.extension), overwrite);
}

bool PresetManager::savePresetAs (const juce::String& name, const juce::File& file, bool overwrite)
{
    lastFailure = FileFailure::none;
    if (isInsideProtectedPack (file))
        return failWith (FileFailure::other);

    file.getParentDirectory().createDirectory();
    const auto preset = createPresetObject (name);

    // A write that failed left the file as it was: there is nothing new to list.
    if (! writePresetFile (file, preset, overwrite, &lastFailure))
        return false;

    reloadDatabase();

    // The scan may have kept the preset loaded before; the state now belongs to the saved file.
    currentPreset = findListedPreset (file);
    unlistedCurrent.reset();

    if (currentPreset != nullptr)
    {
        clearDirtyAfterLoadOrSave();
        notify (listeners, [this] (Listener& l) { l.currentPresetChanged (currentPreset); });
    }

    return true;
}

bool PresetManager::presetExistsInPack (const juce::String& name, const PackInfo& pack) const
{
    return pack.folder.getChildFile (sanitiseFileName (name) + options.extension).existsAsFile();
}

juce::var PresetManager::createPresetObject (const juce::String& name) const
{
    auto* preset = new juce::DynamicObject();
    juce::var result (preset);

    preset->setProperty ("name", name);
    preset->setProperty ("plugin", options.pluginName);
    preset->setProperty ("vendor", options.vendor);
    preset->setProperty ("preset_id", juce::Uuid().toString());
    preset->setProperty ("format_version", 1);
    preset->setProperty ("state", getState != nullptr ? getState() : juce::var());

    return result;
}

bool PresetManager::writePresetFile (const juce::File& file, const juce::var& preset, bool overwrite, FileFailure* failure) const
{
    if (file.exists() && ! overwrite)
    {
        if (failure != nullptr)
            *failure = FileFailure::other;
        return false;
    }

    // Noted before its temporary exists: a pack folder is the user's too, and after a crash only a
    // temporary the library noted there goes. (Tidying up the scratch folder waits for a task in
    // the background: this may be the message thread.)
    const auto note = ScratchFolder::make (getTemporaryOperationsFolder(), nullptr, "write", false);
    if (note != nullptr)
        note->recordDestination (file);

    const auto written = writeFormattedVarFile (file, preset, failure);
    if (note != nullptr)
        note->remove();
    return written;
}

bool PresetManager::deletePreset (const PresetInfo& preset)
{
    const auto file = preset.file;

    if (isProtectedPreset (preset) || ! file.existsAsFile())
        return false;

    const auto deleted = file.deleteFile();
    reloadDatabase();
    return deleted;
}

//==============================================================================
bool PresetManager::saveMetadataOrRestore()
{
    if (saveMetadata (&lastFailure))
        return true;

    // The file is as it was: so is the metadata, or the next edit that saves would save this one too.
    loadMetadata();
    return false;
}

bool PresetManager::saveMetadataAndRescan()
{
    if (! saveMetadataOrRestore())
        return false;

    reloadDatabase();
    return true;
}

bool PresetManager::failWith (FileFailure cause)
{
    lastFailure = cause == FileFailure::none ? FileFailure::other : cause;
    return false;
}

juce::DynamicObject* PresetManager::packEntry (const juce::File& packFolder)
{
    auto* packEntries = ensureChildObject (metadata, "packs");
    const juce::Identifier key (getMetadataKey (packFolder));

    if (auto* entry = packEntries->getProperty (key).getDynamicObject())
        return entry;

    auto* entry = new juce::DynamicObject();
    packEntries->setProperty (key, juce::var (entry));
    return entry;
}

bool PresetManager::isDirectPackFolder (const juce::File& folder) const
{
    // Names such as ".." sanitise to themselves; a record made up by a caller may point anywhere.
    // Pack operations create, move and delete folders, so they stay right inside the presets folder.
    // Hidden folders are staging copies the scan never lists, so a pack can't take such a name.
    return folder.getParentDirectory() == options.presetsFolder
        && ! folder.getFileName().startsWithChar ('.');
}

void PresetManager::deletePackImages (const juce::String& sanitisedName, const juce::File& keep) const
{
    PackArchive::deletePackPictures (getThumbnailFolder(), sanitisedName, keep);
}

bool PresetManager::createPack (const juce::String& name)
{
    lastFailure = FileFailure::none;

    // A pack whose name differs only by trailing spaces or dots is this one.
    const auto folder = PackNames::folderFor (options.presetsFolder, sanitiseFileName (name));
    if (! isDirectPackFolder (folder))
        return failWith (FileFailure::other);

    const auto existed = folder.isDirectory();
    if (folder.createDirectory().failed())
        return failWith (fileFailureFromErrno (errno));

    loadMetadata();
    auto* entry = packEntry (folder);
    entry->setProperty ("isUserPack", true);
    entry->setProperty ("isActive", true);

    if (! existed)
        assignNextGenericThumbnailToPack (folder);

    if (saveMetadataAndRescan())
        return true;

    // Without its entry the new folder would list as a pack nobody created.
    if (! existed)
        ::rmdir (folder.getFullPathName().toRawUTF8());
    return false;
}

bool PresetManager::renamePack (const PackInfo& pack, const juce::String& newName)
{
    // The record lives in the pack list, which the rescan at the end replaces.
    const auto oldFolder = pack.folder;
    const auto oldName = pack.name;
    const auto isUserPack = pack.isUserPack;
    const auto isActive = pack.isActive;

    lastFailure = FileFailure::none;
    if (isProtectedPack (pack) || ! isDirectPackFolder (oldFolder))
        return failWith (FileFailure::other);

    const auto newBaseName = sanitiseFileName (newName);
    const auto newFolder = oldFolder.getSiblingFile (newBaseName);
    if (! isDirectPackFolder (newFolder))
        return failWith (FileFailure::other);

    // A change of letter case only: a case-insensitive file system reports the new name as taken
    // by the pack's own folder, which is no reason to refuse.
    const auto caseOnly = newFolder.getFileName() != oldFolder.getFileName()
                          && newFolder.getFileName().equalsIgnoreCase (oldFolder.getFileName());
    if (newFolder.exists() && ! (caseOnly && isSameFile (newFolder, oldFolder)))
        return failWith (FileFailure::other);

    // Nor beside a pack whose name differs only by trailing spaces or dots, unless that is this one.
    if (const auto namesake = PackNames::folderFor (options.presetsFolder, newBaseName); namesake != newFolder && namesake != oldFolder)
        return failWith (FileFailure::other);

    const auto oldKey = getMetadataKey (oldFolder);
    const auto oldImage = findThumbnailForPackName (oldName);

    if (! renameOnDisk (oldFolder, newFolder))
        return failWith (fileFailureFromErrno (errno));

    auto* packEntries = ensureChildObject (metadata, "packs");
    auto entryValue = packEntries->getProperty (oldKey);
    auto* entry = entryValue.getDynamicObject();
    if (entry == nullptr)
    {
        entry = new juce::DynamicObject();
        entryValue = juce::var (entry);
    }

    entry->setProperty ("isUserPack", isUserPack);
    entry->setProperty ("isActive", isActive);

    juce::File movedImage;
    if (oldImage.existsAsFile())
    {
        const auto newImage = getThumbnailFolder().getChildFile (newBaseName + oldImage.getFileExtension().toLowerCase());
        if (renameOnDisk (oldImage, newImage))
            movedImage = newImage;
        entry->setProperty ("thumbnail", (movedImage != juce::File() ? newImage : oldImage).getFullPathName());
    }

    // The old name's entry would hand its flags to a new pack later put under that name.
    if (const auto newKey = getMetadataKey (newFolder); newKey != oldKey)
        packEntries->removeProperty (oldKey);
    packEntries->setProperty (getMetadataKey (newFolder), entryValue);
    if (! saveMetadataOrRestore())
    {
        // Its entry still names the old folder: the pack goes back there, or the list shows the truth.
        const auto imageBack = movedImage == juce::File() || renameOnDisk (movedImage, oldImage);
        if (! (renameOnDisk (newFolder, oldFolder) && imageBack))
            reloadDatabase();
        return false;
    }

    // Pictures of other extensions left under the new name belonged to no pack.
    if (movedImage != juce::File())
        deletePackImages (newBaseName, movedImage);

    reloadDatabase();
    return true;
}

std::optional<PackRemoval> PresetManager::describeRemoval (const PackInfo& pack) const
{
    if (isProtectedPack (pack) || ! isDirectPackFolder (pack.folder) || isInPackBeingDeleted (pack.folder))
        return std::nullopt;

    PackRemoval removal;
    removal.folder = pack.folder;
    removal.presetExtension = options.extension;
    removal.thumbnails = getThumbnailFolder();
    removal.workFolder = getTemporaryOperationsFolder();
    removal.sanitisedName = sanitiseFileName (pack.name);

    // A pack that is a link goes as a link, and nothing is looked at through it: only the presets
    // it listed lose their entries.
    if (isLink (pack.folder))
    {
        removal.listedPresetKeys.emplace();
        for (const auto& preset : pack.presets)
            removal.listedPresetKeys->add (getMetadataKey (preset.file));
    }
    return removal;
}

void PresetManager::forgetDeletedPack (const juce::File& folder, const juce::StringArray& presetKeys)
{
    ensureChildObject (metadata, "packs")->removeProperty (getMetadataKey (folder));
    auto* presetEntries = ensureChildObject (metadata, "presets");
    for (const auto& key : presetKeys)
        presetEntries->removeProperty (key);

    // The pack is gone whatever the metadata says. Should its entries stay in the file (a full
    // disk), a new pack in that folder must not take them over: they are left out of what this
    // library reads until a save succeeds, and the pack's entry also of every later scan's.
    if (saveMetadata())
        return;
    keysOfDeletedPacks.add (getMetadataKey (folder));
    keysOfDeletedPacks.addArray (presetKeys);
}

bool PresetManager::deletePack (const PackInfo& pack)
{
    lastFailure = FileFailure::none;
    const auto removal = describeRemoval (pack);
    if (! removal)
        return failWith (FileFailure::other);

    // A pack goes whole or not at all; whatever happened on disk, the list shows what is there.
    TaskProgress progress;
    const auto moved = removal->moveOut (progress);
    auto failure = moved.removal.failure;
    if (failure == FileFailure::none)
        failure = PackRemoval::finish (moved, progress);
    if (failure != FileFailure::none)
    {
        reloadDatabase();
        return failWith (failure);
    }

    forgetDeletedPack (removal->folder, moved.presetKeys);
    reloadDatabase();
    return true;
}

std::shared_ptr<const TaskProgress> PresetManager::deletePackInBackground (const PackInfo& pack, std::function<void (FileFailure)> done)
{
    auto progress = std::make_shared<TaskProgress>();
    const auto finish = [done] (FileFailure failure)
    {
        if (done != nullptr)
            done (failure);
    };

    const auto removal = describeRemoval (pack);
    if (! removal)
    {
        background->onMessageThread ([finish] { finish (FileFailure::other); });
        return progress;
    }

    // The pack leaves the lists now; a scan meanwhile leaves it out too, until it is gone or back.
    const auto folder = removal->folder;
    packsBeingDeleted.push_back (folder);
    adoptScanResult ({ metadata, packs, databaseGeneration, namesLeftOut, {}, false });

    background->inBackground ([this, removal = *removal, progress, finish, queue = background]
    {
        const auto moved = removal.moveOut (*progress, [queue] { return ! queue->isStopping(); });

        // Gone from the presets folder: the library forgets its entries at once, while its content
        // goes. The lists already leave it out, so they need no rescan now.
        queue->onMessageThread ([this, moved, finish]
        {
            const auto& folderMoved = moved.removal.original;
            packsBeingDeleted.erase (std::remove (packsBeingDeleted.begin(), packsBeingDeleted.end(), folderMoved), packsBeingDeleted.end());

            if (moved.removal.failure != FileFailure::none)
            {
                reloadDatabase();
                finish (moved.removal.failure);
                return;
            }

            forgetDeletedPack (folderMoved, moved.presetKeys);
            if (! moved.removal.staged)
            {
                reloadDatabase();
                finish (FileFailure::none);
            }
        });

        if (! moved.removal.staged)
            return;

        // Past the rename even a library that goes away finishes: a half emptied pack helps nobody.
        const auto failure = PackRemoval::finish (moved, *progress);
        queue->onMessageThread ([this, failure, finish]
        {
            if (failure != FileFailure::none)
            {
                reloadDatabase();
                finish (failure);
                return;
            }

            // The rescan that ends every change reads on the library thread, as an import's does.
            background->inBackground ([this, options = options, generation = databaseGeneration, finish, queue = background]
            {
                const juce::SharedResourcePointer<PresetScanCache> cache;
                auto scan = prepareScan (options, *cache, generation);
                queue->onMessageThread ([this, scan = std::move (scan), finish]() mutable
                {
                    adoptScan (std::move (scan));
                    finish (FileFailure::none);
                });
            });
        });
    });
    return progress;
}

bool PresetManager::isInPackBeingDeleted (const juce::File& file) const
{
    for (const auto& folder : packsBeingDeleted)
        if (file == folder || file.isAChildOf (folder))
            return true;
    return false;
}

void PresetManager::leaveOutPacksBeingDeleted()
{
    if (packsBeingDeleted.empty())
        return;

    packs.erase (std::remove_if (packs.begin(), packs.end(), [this] (const PackInfo& pack) { return isInPackBeingDeleted (pack.folder); }),
                 packs.end());
    namesLeftOut.erase (std::remove_if (namesLeftOut.begin(), namesLeftOut.end(),
                                        [this] (const NamesLeftOut& names) { return ! names.packFolders && isInPackBeingDeleted (names.folder); }),
                        namesLeftOut.end());
    for (size_t index = 0; index < packs.size(); ++index)
        for (auto& preset : packs[index].presets)
            preset.packIndex = (int) index;
}

void PresetManager::setPackActive (const PackInfo& pack, bool active)
{
    lastFailure = FileFailure::none;
    const auto image = findThumbnailForPackName (pack.name);
    auto* entry = packEntry (pack.folder);
    entry->setProperty ("isUserPack", pack.isUserPack);
    entry->setProperty ("isActive", active);

    if (image.existsAsFile())
        entry->setProperty ("thumbnail", image.getFullPathName());

    saveMetadataAndRescan();
}

void PresetManager::setPresetColourTag (const PresetInfo& preset, PresetColourTag tag)
{
    lastFailure = FileFailure::none;
    auto* entry = new juce::DynamicObject();
    entry->setProperty ("colourTag", toString (tag));
    ensureChildObject (metadata, "presets")->setProperty (getMetadataKey (preset.file), juce::var (entry));
    saveMetadataAndRescan();
}

bool PresetManager::canTakeThumbnail (const PackInfo& pack, const juce::File& image) const
{
    // What a look at the name can tell; a file too large to be a picture is refused before it is
    // copied, and a name that is not UTF-8 before anything reads it as text.
    return ! isProtectedPack (pack) && Utf8Text::hasStrictPath (image) && RegularFile::exists (image)
        && PackArchive::hasPictureExtension (image) && image.getSize() <= PackPictureReader::largestFileBytes;
}

PresetManager::StagedThumbnail PresetManager::stageThumbnail (const juce::File& image, const juce::File& thumbnails,
                                                              const juce::String& baseName)
{
    thumbnails.createDirectory();
    const auto extension = image.getFileExtension().toLowerCase();

    // The copy is what gets checked: the user's file may change after a look at it. It is made anew,
    // never through whatever (a dangling link, say) took its name meanwhile, and is whole and synced
    // before anything renames it into place.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const auto copy = thumbnails.getNonexistentChildFile ("__thumbnail_import_" + baseName, extension, false);
        auto failure = FileFailure::none;
        const auto copied = TreeCopy::copyFile (image, copy, true, &failure);
        if (copied == TreeCopy::FileCopy::nameTaken)
            continue;
        if (copied == TreeCopy::FileCopy::failed)
            return { {}, failure, nullptr };

        // Held until it is in place or gone: whoever tidies up takes only a copy nobody holds (and,
        // until it is held, one older than any check takes).
        if (PackPictureReader::isReadable (copy))
            return { copy, FileFailure::none, std::make_shared<EntryLock> (EntryLock::hold (copy)) };

        copy.deleteFile();
        return { {}, FileFailure::damaged, nullptr };
    }
    return { {}, FileFailure::other, nullptr };
}

bool PresetManager::installStagedThumbnail (const juce::File& packFolder, const StagedThumbnail& stagedThumbnail)
{
    lastFailure = FileFailure::none;
    const auto& staged = stagedThumbnail.file;
    if (staged == juce::File())
        return failWith (stagedThumbnail.failure);

    const PackInfo* pack = nullptr;
    for (const auto& listed : packs)
        if (listed.folder == packFolder)
            pack = &listed;

    if (pack == nullptr || isProtectedPack (*pack))
    {
        staged.deleteFile();
        return failWith (FileFailure::other);
    }

    const auto isUserPack = pack->isUserPack;
    const auto isActive = pack->isActive;
    const auto baseName = sanitiseFileName (pack->name);
    const auto destination = getThumbnailFolder().getChildFile (baseName + staged.getFileExtension().toLowerCase());

    // The entry first: when it can't be saved, the old image is still in place. Nothing reads the
    // entry's path, so one that names a picture which then failed to arrive misleads nobody.
    auto* entry = packEntry (packFolder);
    entry->setProperty ("isUserPack", isUserPack);
    entry->setProperty ("isActive", isActive);
    entry->setProperty ("thumbnail", destination.getFullPathName());

    if (! saveMetadataOrRestore())
    {
        staged.deleteFile();
        return false;
    }

    // Replacing in one step keeps the old image until the new one is in place; only then go the
    // images of the other extensions.
    if (const auto moved = AtomicFileWrite::moveIntoPlace (staged, destination); moved != FileFailure::none)
    {
        staged.deleteFile();
        return failWith (moved);
    }

    deletePackImages (baseName, destination);
    reloadDatabase();
    return true;
}

bool PresetManager::setPackThumbnail (const PackInfo& pack, const juce::File& image)
{
    if (! canTakeThumbnail (pack, image))
        return failWith (FileFailure::other);

    const auto folder = pack.folder;
    return installStagedThumbnail (folder, stageThumbnail (image, getThumbnailFolder(), sanitiseFileName (pack.name)));
}

std::shared_ptr<const TaskProgress> PresetManager::setPackThumbnailInBackground (const PackInfo& pack, const juce::File& image,
                                                                                  std::function<void (bool)> done)
{
    auto progress = std::make_shared<TaskProgress>();
    // One decode, over in seconds at most: nothing to stop half way.
    progress->cancellable.store (false);
    const auto finish = [done] (bool installed)
    {
        if (done != nullptr)
            done (installed);
    };

    if (! canTakeThumbnail (pack, image))
    {
        background->onMessageThread ([this, finish]
        {
            failWith (FileFailure::other);
            finish (false);
        });
        return progress;
    }

    background->inBackground ([this, progress, finish, image, folder = pack.folder, thumbnails = getThumbnailFolder(),
                               baseName = sanitiseFileName (pack.name), queue = background]
    {
        progress->enter (TaskProgress::Stage::checking, 1);
        const auto staged = stageThumbnail (image, thumbnails, baseName);

        // Only the message thread touches the library, and only while it is there.
        queue->onMessageThread ([this, finish, folder, staged] { finish (installStagedThumbnail (folder, staged)); });
    });
    return progress;
}

std::vector<juce::File> PresetManager::getGenericThumbnailFiles() const
{
    std::vector<juce::File> images;
    const auto folder = getGenericThumbnailFolder();

    if (const auto entries = FolderEntries::list (folder, OpenFolder::Links::follow))
        for (const auto& entry : *entries)
            if (entry.name && (entry.kind == FolderEntry::Kind::file || entry.kind == FolderEntry::Kind::link))
                if (const auto image = folder.getChildFile (*entry.name);
                    PackArchive::hasPictureExtension (image) && RegularFile::exists (image))
                    images.push_back (image);

    std::sort (images.begin(), images.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getFileName().compareIgnoreCase (b.getFileName()) < 0;
    });
    return images;
}

void PresetManager::assignNextGenericThumbnailToPack (const juce::File& packFolder)
{
    const auto images = getGenericThumbnailFiles();
    if (images.empty())
        return;

    const auto count = (int) images.size();
    const auto stored = metadata.getProperty ("nextGenericThumbnailIndex", {});
    const auto index = stored.isVoid() ? 0 : juce::jlimit (0, count - 1, static_cast<int> (stored));

    packEntry (packFolder)->setProperty ("genericThumbnail", images[(size_t) index].getFileName());
    ensureObject (metadata)->setProperty ("nextGenericThumbnailIndex", (index + 1) % count);
}

//==============================================================================
PackExport PresetManager::describeExport (const PackInfo& pack, const juce::File& destination) const
{
    PackExport request;
    request.packFolder = pack.folder;
    request.packImage = findThumbnailForPackName (pack.name);
    request.destination = PackArchive::withArchiveExtension (destination);
    request.archiveName = sanitiseFileName (pack.name);
    request.scratchRoot = getTemporaryOperationsFolder();
    return request;
}

bool PresetManager::canExport (const PackInfo& pack, const juce::File& destination) const
{
    // A destination whose name is not UTF-8 is refused before anything reads it as text.
    return ! isProtectedPack (pack) && pack.folder.isDirectory() && Utf8Text::hasStrictPath (destination);
}

bool PresetManager::exportPackToArchive (const PackInfo& pack, const juce::File& destination)
{
    lastFailure = FileFailure::none;
    if (! canExport (pack, destination))
        return failWith (FileFailure::other);

    TaskProgress progress;
    const auto result = describeExport (pack, destination).run (progress, nullptr);
    if (result.outcome == PackExportResult::Outcome::exported)
        return true;

    return failWith (result.cause);
}

std::shared_ptr<const TaskProgress> PresetManager::exportPackInBackground (const PackInfo& pack, const juce::File& destination,
                                                                           std::function<void (const PackExportResult&)> done)
{
    auto progress = std::make_shared<TaskProgress>();
    const auto finish = [done] (const PackExportResult& result)
    {
        if (done != nullptr)
            done (result);
    };

    if (! canExport (pack, destination))
    {
        background->onMessageThread ([finish] { finish ({}); });
        return progress;
    }

    background->inBackground ([request = describeExport (pack, destination), progress, finish, queue = background]
    {
        auto result = request.run (*progress, [queue, progress] { return queue->isStopping() || progress->isCancelled(); });
        if (result.outcome == PackExportResult::Outcome::stopped && progress->isCancelled())
            result.cause = FileFailure::cancelled;
        queue->onMessageThread ([finish, result] { finish (result); });
    });
    return progress;
}

bool PresetManager::importPackArchives (const juce::Array<juce::File>& archives, ImportCallbacks callbacks)
{
    return PackImport::start (*this, TaskSteps::atOnce(), archives, std::move (callbacks)).packsFound->load() == 1;
}

std::shared_ptr<const TaskProgress> PresetManager::importPackArchivesInBackground (const juce::Array<juce::File>& archives,
                                                                                  ImportCallbacks callbacks)
{
    return PackImport::start (*this, background, archives, std::move (callbacks)).progress;
}

bool PresetManager::importedPackBelongsToThisPlugin (const juce::File& folder) const
{
    return PackArchive::belongsToPlugin (folder, options);
}

bool PresetManager::copyImportedPackThumbnail (const juce::File& unpackedPackFolder, juce::File* unreadablePicture) const
{
    return PackArchive::copyPackPicture (unpackedPackFolder, getThumbnailFolder(), unreadablePicture);
}

//==============================================================================
void PresetManager::makeCurrent (const PresetInfo& preset)
{
    if (const auto* listed = findListedPreset (preset.file))
    {
        currentPreset = listed;
        unlistedCurrent.reset();
        return;
    }

    // A record no pack lists (a caller's own copy, for example): keep a copy, never the caller's address.
    unlistedCurrent = preset;
    currentPreset = &*unlistedCurrent;
}

const PresetInfo* PresetManager::findListedPreset (const juce::File& file) const
{
    for (const auto& pack : packs)
        for (const auto& preset : pack.presets)
            if (preset.file == file)
                return &preset;

    return nullptr;
}

bool PresetManager::isInsideProtectedPack (const juce::File& file) const
{
    for (const auto& pack : packs)
        if (isProtectedPack (pack) && file.isAChildOf (pack.folder))
            return true;

    return false;
}
} // namespace plain_preset_manager::presets
