#pragma once

#include "presets/LibraryWorker.h"
#include "presets/PresetFileFormat.h"
#include "presets/PresetManager.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <filesystem>
#include <ostream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <sys/stat.h>

namespace plain_preset_manager::presets
{
/** Failure causes by name in test output. */
inline void PrintTo (FileFailure failure, std::ostream* out)
{
    constexpr const char* names[] = { "none", "noSpace", "notWritable", "damaged", "busy", "cancelled", "other" };
    *out << names[(size_t) failure];
}
} // namespace plain_preset_manager::presets

namespace preset_test
{
namespace ppm = plain_preset_manager::presets;

/** A fresh folder under the system's temporary folder, removed with everything in it. The name is
    unique, not just unused: test processes run side by side, and two that looked for an unused name
    at the same moment would share one folder. */
struct TemporaryFolder
{
    TemporaryFolder()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("vandrelith-presets-test-" + juce::Uuid().toString()))
    {
        root.createDirectory();
    }

    /** A folder of its own that stands for a library's scratch root where no library is. */
    juce::File work() const
    {
        const auto folder = root.getChildFile ("work");
        folder.createDirectory();
        return folder;
    }

    // Removed by the standard library, which takes names as bytes: tests leave names there that the
    // framework's directory iteration could not read.
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all (std::filesystem::path (root.getFullPathName().toStdString()), ignored);
    }

    juce::File root;
};

/** A fresh folder on another file system than the temporary folder's (the shared-memory tmpfs), as
    a user's presets folder on another disk is, removed with everything in it. None where that is no
    other file system or can't be written. */
struct FolderOnAnotherFileSystem
{
    FolderOnAnotherFileSystem()
    {
        const juce::File shared ("/dev/shm");
        struct stat here {}, there {};
        if (::stat (juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName().toRawUTF8(), &here) != 0
            || ::stat (shared.getFullPathName().toRawUTF8(), &there) != 0 || here.st_dev == there.st_dev)
            return;

        const auto made = shared.getChildFile ("vandrelith-presets-test-" + juce::Uuid().toString());
        if (made.createDirectory().wasOk())
            folder = made;
    }

    ~FolderOnAnotherFileSystem()
    {
        std::error_code ignored;
        if (folder)
            std::filesystem::remove_all (std::filesystem::path (folder->getFullPathName().toStdString()), ignored);
    }

    FolderOnAnotherFileSystem (const FolderOnAnotherFileSystem&) = delete;
    FolderOnAnotherFileSystem& operator= (const FolderOnAnotherFileSystem&) = delete;

    std::optional<juce::File> folder;
};

/** Selects a file encoding for one test and restores the previous one. */
struct ScopedPresetsFormat
{
    explicit ScopedPresetsFormat (int format) : previous (ppm::presetsFormat.exchange (format)) {}
    ~ScopedPresetsFormat() { ppm::presetsFormat = previous; }
    int previous;
};

inline juce::var makeObject (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* object = new juce::DynamicObject();
    for (const auto& [name, value] : properties)
        object->setProperty (name, value);
    return object;
}

/** The library as this plug-in configures it, rooted in a temporary folder. */
inline ppm::PresetManager::Options pluginOptions (const juce::File& root)
{
    ppm::PresetManager::Options options;
    options.pluginName = "Vandrelith";
    options.vendor = "ZORV Audio";
    options.extension = ".zorv";
    options.presetsFolder = root.getChildFile ("presets/Vandrelith");
    options.settingsFolder = root.getChildFile ("settings/Vandrelith");
    options.metadataFile = options.settingsFolder.getChildFile ("preset_metadata.xml");
    options.initPresetName = "INIT";
    options.stockPacks = { "Factory" };
    options.packOrder = { "Factory", "User" };
    return options;
}

/** Writes a preset file the way the library does, with a state that names the preset. */
inline void writePreset (const juce::File& file,
                         const juce::String& name,
                         const juce::String& plugin = "Vandrelith",
                         const juce::String& presetId = {})
{
    file.getParentDirectory().createDirectory();
    const auto preset = makeObject ({ { "name", name },
                                      { "plugin", plugin },
                                      { "vendor", "ZORV Audio" },
                                      { "preset_id", presetId.isNotEmpty() ? presetId : juce::Uuid().toString() },
                                      { "format_version", 1 },
                                      { "state", makeObject ({ { "valueTreeXml", "<Vandrelith preset=\"" + name + "\"/>" } }) } });
    ppm::writeFormattedVarFile (file, preset);
}

/** Listener that records what it heard and on which thread. */
struct RecordingListener : ppm::PresetManager::Listener
{
    void presetDatabaseChanged() override
    {
        ++databaseChanges;
        recordThread();
    }

    void currentPresetChanged (const ppm::PresetInfo* preset) override
    {
        currentChanges.add (preset != nullptr ? preset->name : juce::String ("<none>"));
        recordThread();
    }

    void presetDirtyStateChanged (bool dirty) override
    {
        dirtyChanges.push_back (dirty);
        recordThread();
    }

    void reset()
    {
        databaseChanges = 0;
        currentChanges.clear();
        dirtyChanges.clear();
        callsOffMessageThread = 0;
    }

    void recordThread()
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++callsOffMessageThread;
    }

    int databaseChanges = 0;
    juce::StringArray currentChanges;
    std::vector<bool> dirtyChanges;
    std::atomic<int> callsOffMessageThread { 0 };
};

/** Holds the process's library thread from the moment it is made until release(): work posted
    meanwhile waits behind it, so that a test acts between a task's start and its file work. */
class LibraryThreadHold
{
public:
    LibraryThreadHold()
    {
        queue.inBackground ([state = state]
        {
            std::unique_lock<std::mutex> guard (state->lock);
            state->holding = true;
            state->changed.notify_all();
            state->changed.wait (guard, [&state] { return state->released; });
        });
    }

    ~LibraryThreadHold() { release(); }

    /** Waits until the hold has the thread: everything posted before it is over. */
    void waitUntilHolding()
    {
        std::unique_lock<std::mutex> guard (state->lock);
        state->changed.wait (guard, [this] { return state->holding; });
    }

    void release()
    {
        const std::lock_guard<std::mutex> guard (state->lock);
        state->released = true;
        state->changed.notify_all();
    }

    LibraryThreadHold (const LibraryThreadHold&) = delete;
    LibraryThreadHold& operator= (const LibraryThreadHold&) = delete;

private:
    struct State
    {
        std::mutex lock;
        std::condition_variable changed;
        bool holding = false;
        bool released = false;
    };

    std::shared_ptr<State> state = std::make_shared<State>();
    ppm::LibraryWorker::Queue queue;
};

inline void pumpMessages (int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Runs the message loop until no library has background work waiting, running or on its way to
    the message thread: what the browser started in the background is over. The bound only ends a
    test that would otherwise hang. */
inline void waitForLibraryWork()
{
    const auto giveUp = juce::Time::getMillisecondCounter() + 300000u;
    do
        pumpMessages (2);
    while (ppm::LibraryWorker::isAnyBusy() && juce::Time::getMillisecondCounter() < giveUp);

    if (ppm::LibraryWorker::isAnyBusy())
        throw std::runtime_error ("the library's background work never ended");
}
} // namespace preset_test
