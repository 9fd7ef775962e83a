#include "presets/PresetManager.h"

#include "presets/PresetDatabaseScanner.h"
#include "presets/PresetFileFormat.h"
#include "presets/PresetListFilter.h"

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
} // namespace

PresetManager::PresetManager (Options optionsToUse, GetStateFunction getStateFunction, ApplyStateFunction applyStateFunction)
    : options (withDefaults (std::move (optionsToUse))),
      getState (std::move (getStateFunction)),
      applyState (std::move (applyStateFunction))
{
}

PresetManager::~PresetManager()
{
    cancelPendingUpdate();
    listeners.clear();
}

void PresetManager::initialise()
{
    options.presetsFolder.createDirectory();
    options.settingsFolder.createDirectory();
    getThumbnailFolder().createDirectory();
    options.settingsFolder.getChildFile ("tmp_op").createDirectory();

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
    const auto folder = options.settingsFolder.getChildFile ("tmp_op");
    folder.createDirectory();
    return folder;
}

juce::String PresetManager::getMetadataKey (const juce::File& file)
{
    return juce::String::toHexString (file.getFullPathName().hashCode64());
}

void PresetManager::loadMetadata()
{
    metadata = parseFormattedVarFile (options.metadataFile);
    ensureChildObject (metadata, "packs");
    ensureChildObject (metadata, "presets");
}

bool PresetManager::saveMetadata() const
{
    options.metadataFile.getParentDirectory().createDirectory();
    return writeFormattedVarFile (options.metadataFile, metadata);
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
    loadMetadata();

    // Every edit and every host state restore rescans; forgetting the current preset here would make
    // "next" jump back to the top of the list. It stays current while its file is still there.
    const auto previousCurrent = currentPreset != nullptr ? std::optional<PresetInfo> (*currentPreset) : std::nullopt;
    currentPreset = nullptr;
    unlistedCurrent.reset();
    packs.clear();

    options.presetsFolder.createDirectory();
    packs = PresetDatabaseScanner (options, metadata).scan();

    if (previousCurrent && previousCurrent->file.existsAsFile())
    {
        auto kept = *previousCurrent;
        kept.packIndex = -1;
        makeCurrent (kept);
    }

    notify (listeners, [] (Listener& l) { l.presetDatabaseChanged(); });
}

std::optional<PresetInfo> PresetManager::readPresetHeader (const juce::File& presetFile, int packIndex) const
{
    return PresetDatabaseScanner (options, metadata).readPresetHeader (presetFile, packIndex);
}

juce::File PresetManager::findThumbnailForPackName (const juce::String& packName) const
{
    return PresetDatabaseScanner (options, metadata).findThumbnailForPackName (packName);
}

juce::File PresetManager::findGenericThumbnailForPack (const juce::File& packFolder) const
{
    return PresetDatabaseScanner (options, metadata).findGenericThumbnailForPack (packFolder);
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
        return false;

    return savePresetAs (name, pack.folder.getChildFile (sanitiseFileName (name) + options.extension), overwrite);
}

bool PresetManager::savePresetAs (const juce::String& name, const juce::File& file, bool overwrite)
{
    if (isInsideProtectedPack (file))
        return false;

    file.getParentDirectory().createDirectory();
    const auto preset = createPresetObject (name);

    if (! writePresetFile (file, preset, overwrite))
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

bool PresetManager::writePresetFile (const juce::File& file, const juce::var& preset, bool overwrite) const
{
    if (file.exists() && ! overwrite)
        return false;

    return writeFormattedVarFile (file, preset);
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
