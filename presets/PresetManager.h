#pragma once

#include "presets/EntryLock.h"
#include "presets/FileFailure.h"
#include "presets/LibraryWorker.h"
#include "presets/PackExport.h"
#include "presets/PackRemoval.h"
#include "presets/PresetScanCache.h"
#include "presets/PresetTypes.h"
#include "presets/TaskProgress.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace plain_preset_manager::presets
{
/** The preset database of one plug-in instance: packs and presets on disk, their metadata, the
    current preset and its dirty flag. Everything runs on the message thread except setDirty(),
    which any thread may call; listeners always hear from the message thread. An operation that
    fails answers false (or nothing) and leaves the files as they were; getLastFailure() says why. */
class PresetManager : private juce::AsyncUpdater
{
public:
    using Options = PresetLibraryOptions;
    using ImportCallbacks = PackImportCallbacks;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void presetDatabaseChanged() {}
        virtual void currentPresetChanged (const PresetInfo*) {}
        virtual void presetDirtyStateChanged (bool) {}
    };

    using GetStateFunction = std::function<juce::var()>;
    using ApplyStateFunction = std::function<bool (const juce::var&)>;

    /** Fills the empty options with their defaults; touches no file. */
    PresetManager (Options options, GetStateFunction getState, ApplyStateFunction applyState);
    ~PresetManager() override;

    /** Creates the folders, reads the metadata and scans the library. */
    void initialise();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Safe on any thread. Listeners hear of a change on the message thread: at once when called
        there, else through an asynchronous update. */
    void setDirty (bool shouldBeDirty);

    /** For real-time threads: only changes the flag, so it never locks, allocates or posts (asking
        which thread is calling already locks in the framework). The listeners hear of it when the
        owner's message-thread timer next calls deliverDirtyState(). */
    void setDirtyWithoutNotifying (bool shouldBeDirty) noexcept { dirty.store (shouldBeDirty); }

    /** Message thread: tells the listeners the flag's latest value unless they already know it. */
    void deliverDirtyState();

    bool isDirty() const noexcept;

    const std::vector<PackInfo>& getPacks() const noexcept { return packs; }
    const PresetInfo* getCurrentPreset() const noexcept { return currentPreset; }
    const Options& getOptions() const noexcept { return options; }
    bool isClusterEnabled() const noexcept { return clusterEnabled; }

    /** Why the last operation that changes files failed, none when it succeeded; a refusal (a
        protected pack, a name that is taken) is other. Message thread. */
    FileFailure getLastFailure() const noexcept { return lastFailure; }

    juce::File getThumbnailFolder() const;
    juce::File getSharedThumbnailFolder() const;
    juce::File getGenericThumbnailFolder() const;
    juce::File getTemporaryOperationsFolder() const;

    static juce::String getMetadataKey (const juce::File& file);
    void loadMetadata();
    /** Writes the metadata file whole; failure, when given, names why it could not be. */
    bool saveMetadata (FileFailure* failure = nullptr);

    bool isStockPack (const PackInfo& pack) const;
    bool isProtectedPack (const PackInfo& pack) const;
    bool isProtectedPreset (const PresetInfo& preset) const;

    //==================================================================================
    /** Rebuilds the pack list from disk. The current preset survives when its file still exists;
        every other record handed out before is invalid afterwards. */
    void reloadDatabase();

    /** A rescan read on another thread, for the message thread to take over without reading the
        files again (after an import of hundreds of packs). */
    struct PreparedScan
    {
        juce::var metadata;
        std::vector<PackInfo> packs;
        int generation = 0;
        std::vector<NamesLeftOut> namesLeftOut;
        std::optional<juce::uint64> fingerprint; // see PresetDatabaseScanner::rescan
        bool unchanged = false;                  // what the earlier scan found: packs is empty
        bool forgotEntries = false;              // metadata leaves out entries the file holds
    };

    /** Reads the library as reloadDatabase does; any thread. generation is getDatabaseGeneration()
        as the message thread saw it before the scan began. Given the fingerprint of the scan the
        lists show, it stops as soon as it sees that nothing changed since. The metadata's entries
        of packs that are gone (GonePackEntries) and those of keysToForget are left out. */
    static PreparedScan prepareScan (const Options& options, PresetScanCache& cache, int generation,
                                     std::optional<juce::uint64> earlierFingerprint = {}, const juce::StringArray& keysToForget = {});

    /** Takes a prepared scan as the result of a rescan; when the library rescanned since the scan
        began, it is stale and the library rescans instead. */
    void adoptScan (PreparedScan scan);

    /** What the last scan left out because its name is not UTF-8 (message thread). */
    const std::vector<NamesLeftOut>& getNamesLeftOut() const noexcept { return namesLeftOut; }

    /** Counts the rescans (message thread). */
    int getDatabaseGeneration() const noexcept { return databaseGeneration; }
    std::optional<PresetInfo> readPresetHeader (const juce::File& presetFile, int packIndex) const;
    juce::File findThumbnailForPackName (const juce::String& packName) const;
    juce::File findGenericThumbnailForPack (const juce::File& packFolder) const;

    //==================================================================================
    bool loadPresetFromFile (const juce::File& file);
    bool loadPreset (const PresetInfo& preset);

    /** The first preset, packs in their order, whose name equals the trimmed name ignoring case;
        null when the name is empty or no preset has it. */
    const PresetInfo* findPresetByName (const juce::String& name) const;

    /** Makes a listed preset, or none, current without applying it (the state already holds it,
        restored by the host, say) and tells the listeners. */
    void setCurrentPresetWithoutLoading (const PresetInfo* preset);
    FilteredPresetList getFilteredPresets (const PresetFilter& filter) const;
    const PresetInfo* getAdjacentPreset (bool next, const PresetFilter& filter) const;
    bool loadNextPreset (const PresetFilter& filter = {});
    bool loadPreviousPreset (const PresetFilter& filter = {});
    bool loadRandomPreset (const PresetFilter& filter = {});

    bool savePreset (const juce::String& name, const PackInfo& pack, bool overwrite);
    bool savePresetAs (const juce::String& name, const juce::File& file, bool overwrite);
    bool presetExistsInPack (const juce::String& name, const PackInfo& pack) const;
    juce::var createPresetObject (const juce::String& name) const;
    bool writePresetFile (const juce::File& file, const juce::var& preset, bool overwrite, FileFailure* failure = nullptr) const;

    /** Deletes exactly this preset's file (never another file with the same id or name) and
        rescans; refuses protected presets. Its colour tag stays in the metadata. */
    bool deletePreset (const PresetInfo& preset);

    //==================================================================================
    /** Packs and their metadata. Each changing call saves the metadata and rescans, so every
        record the caller held (the one passed in included) is invalid afterwards. When the metadata
        can't be saved, the call undoes what it changed on disk, nothing is rescanned and
        getLastFailure() says why. */
    bool createPack (const juce::String& name);
    bool renamePack (const PackInfo& pack, const juce::String& newName);

    /** Deletes the whole pack folder or nothing of it (a folder that can't leave the presets
        folder keeps every preset); a failure on disk also rescans. */
    bool deletePack (const PackInfo& pack);

    /** The same with the slow part on the LibraryWorker. The pack leaves the lists at once (a current
        preset in it stops being current); done hears on the message thread how it ended: none when
        the pack is gone, else why it is listed again (cancelled when it was stopped in time). */
    std::shared_ptr<const TaskProgress> deletePackInBackground (const PackInfo& pack, std::function<void (FileFailure)> done);
    void setPackActive (const PackInfo& pack, bool active);
    void setPresetColourTag (const PresetInfo& preset, PresetColourTag tag);
    /** Installs the image as the pack's own picture; false (and nothing changed) when it is no
        PNG or JPEG that PackPictureReader decodes. */
    bool setPackThumbnail (const PackInfo& pack, const juce::File& image);

    /** The same with the copy and the decode (which may take seconds) on the LibraryWorker; done
        hears on the message thread whether the picture was installed (getLastFailure() says why not). */
    std::shared_ptr<const TaskProgress> setPackThumbnailInBackground (const PackInfo& pack, const juce::File& image,
                                                                      std::function<void (bool installed)> done);
    std::vector<juce::File> getGenericThumbnailFiles() const;

    /** Gives the pack the next generic image in turn; changes the in-memory metadata only. */
    void assignNextGenericThumbnailToPack (const juce::File& packFolder);

    //==================================================================================
    /** Pack archives (".zzorv"). Each import works in a folder of its own under the scratch folder,
        which it removes however it ends, and touches nothing else there: other instances and
        processes on the library work there at the same time. An export writes its archive beside
        the destination and replaces the destination only with a whole one (getLastFailure() says
        why not). An archive holds the pack's own regular files only: links and special files are
        left out. */
    bool exportPackToArchive (const PackInfo& pack, const juce::File& destination);

    /** The same on the LibraryWorker, with what was left out; done runs on the message thread. The
        progress's cancel() stops it, and it removes what it wrote. */
    std::shared_ptr<const TaskProgress> exportPackInBackground (const PackInfo& pack, const juce::File& destination,
                                                                std::function<void (const PackExportResult&)> done);

    /** Unpacks the archives, keeps the packs whose presets all belong to this plug-in and installs
        them, asking before it replaces an existing pack. True when installing has started. */
    bool importPackArchives (const juce::Array<juce::File>& archives, ImportCallbacks callbacks);

    /** The same with the unpacking, checks, installs and the rescan's reading on the LibraryWorker;
        the questions and callbacks come on the message thread, onFinished last. The progress's
        cancel() ends it before the next archive or pack; what it unpacked goes, and so does a pack
        it was installing, the pack it would have replaced staying whole. */
    std::shared_ptr<const TaskProgress> importPackArchivesInBackground (const juce::Array<juce::File>& archives,
                                                                        ImportCallbacks callbacks);
    bool importedPackBelongsToThisPlugin (const juce::File& folder) const;

    /** Installs the picture an unpacked pack brings as its thumbnail. A picture that does not
        decode (PackPictureReader) is not installed and, when asked, named in unreadablePicture. */
    bool copyImportedPackThumbnail (const juce::File& unpackedPackFolder, juce::File* unreadablePicture = nullptr) const;

private:
    bool canExport (const PackInfo& pack, const juce::File& destination) const;
    PackExport describeExport (const PackInfo& pack, const juce::File& destination) const;
    bool canTakeThumbnail (const PackInfo& pack, const juce::File& image) const;
    struct StagedThumbnail
    {
        juce::File file; // none when staging failed
        FileFailure failure = FileFailure::none;
        std::shared_ptr<EntryLock> lock; // on the file
    };

    static StagedThumbnail stageThumbnail (const juce::File& image, const juce::File& thumbnails, const juce::String& baseName);
    bool installStagedThumbnail (const juce::File& packFolder, const StagedThumbnail& staged);
    void adoptScanResult (PreparedScan scan);
    bool saveMetadataOrRestore();
    bool saveMetadataAndRescan();
    bool failWith (FileFailure cause);
    std::optional<PackRemoval> describeRemoval (const PackInfo& pack) const;
    void forgetDeletedPack (const juce::File& folder, const juce::StringArray& presetKeys);
    bool isInPackBeingDeleted (const juce::File& file) const;
    void leaveOutPacksBeingDeleted();
    juce::DynamicObject* packEntry (const juce::File& packFolder);
    bool isDirectPackFolder (const juce::File& folder) const;
    void deletePackImages (const juce::String& sanitisedName, const juce::File& keep = {}) const;

    void handleAsyncUpdate() override;
    void clearDirtyAfterLoadOrSave();
    void makeCurrent (const PresetInfo& preset);
    const PresetInfo* findListedPreset (const juce::File& file) const;
    bool isInsideProtectedPack (const juce::File& file) const;

    const bool clusterEnabled = false;
    // What every library of the process read from disk: a host's instances scan the same folders.
    juce::SharedResourcePointer<PresetScanCache> scanCache;
    Options options;
    GetStateFunction getState;
    ApplyStateFunction applyState;
    std::vector<PackInfo> packs;
    std::vector<NamesLeftOut> namesLeftOut;
    juce::var metadata;

    // Points into packs, or at unlistedCurrent when the caller loaded a record that no pack lists.
    const PresetInfo* currentPreset = nullptr;
    std::optional<PresetInfo> unlistedCurrent;

    // Written by any thread (setDirty) and by the message thread (loads and saves); read by any.
    std::atomic<bool> dirty { false };
    // The value listeners last heard; message thread only.
    bool notifiedDirty = false;

    juce::ListenerList<Listener> listeners;

    // Rescans so far; a prepared scan from before the last one is stale. Message thread only.
    int databaseGeneration = 0;

    // Why the last changing operation failed. Message thread only.
    FileFailure lastFailure = FileFailure::none;

    // Pack folders a background deletion has taken out of the lists until they are gone or back.
    std::vector<juce::File> packsBeingDeleted;

    // The metadata keys of packs this library deleted (and of their presets) while the metadata
    // could not be saved: dropped from what it reads until a save succeeds. Message thread only.
    juce::StringArray keysOfDeletedPacks;

    // The fingerprint of the scan the lists show, while they show exactly what it found.
    std::optional<juce::uint64> listedScanFingerprint;

    // This library's long file work; stopped first when the library goes.
    const std::shared_ptr<LibraryWorker::Queue> background = std::make_shared<LibraryWorker::Queue>();

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
} // namespace plain_preset_manager::presets
