#pragma once

// Host processes on one library: each process is this test program run again, on the same data
// folder, doing what the test tells it (LibraryInAnotherProcess in LibraryProcessesTest.cpp).
#include "ImportTestSupport.h"
#include "PackTestSupport.h"
#include "ZipTestSupport.h"
#include "support/ChildProcess.h"

#include <map>
#include <memory>
#include <thread>

namespace preset_test
{
inline constexpr const char* libraryTaskVariable = "VANDRELITH_LIBRARY_TASK";
inline constexpr const char* libraryTaskTest = "LibraryInAnotherProcess.DISABLED_doesWhatItIsTold";

/** Waits for a file another process writes; the bound only ends a test that would hang. */
inline bool waitForFile (const juce::File& file)
{
    const auto giveUp = juce::Time::getMillisecondCounter() + 120000u;
    while (! file.exists())
    {
        if (juce::Time::getMillisecondCounter() > giveUp)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

/** Processes on one library that start their work at one moment: each makes its library, says it is
    ready (with what it holds), waits for the word, does its task and writes what came of it. */
class ProcessesOnOneLibrary
{
public:
    explicit ProcessesOnOneLibrary (const juce::File& folderToUse) : sync (folderToUse) { sync.createDirectory(); }

    /** A task: a verb, the library's data folder, and what the verb takes. */
    void start (const juce::StringArray& task)
    {
        juce::StringArray lines { sync.getFullPathName(), juce::String ((int) children.size()) };
        lines.addArray (task);
        children.push_back (std::make_unique<ChildProcess> (libraryTaskTest, libraryTaskVariable, lines.joinIntoString ("\n").toStdString()));
    }

    /** What the process said when it was ready. */
    juce::String ready (size_t index) const
    {
        const auto file = sync.getChildFile ("ready-" + juce::String ((int) index));
        return waitForFile (file) ? file.loadFileAsString() : juce::String ("never ready");
    }

    /** Once every one is ready, all start their tasks. */
    void go()
    {
        for (size_t i = 0; i < children.size(); ++i)
            ready (i);
        sync.getChildFile ("go").create();
    }

    /** What came of each task, once all are over; a process that failed (a sanitizer's report
        included) says so. */
    juce::StringArray results()
    {
        juce::StringArray outcomes;
        for (size_t i = 0; i < children.size(); ++i)
        {
            const auto status = children[i]->wait();
            const auto file = sync.getChildFile ("result-" + juce::String ((int) i));
            auto outcome = file.existsAsFile() ? file.loadFileAsString() : juce::String ("no result");
            if (status != 0)
                outcome << " (ended with " << status << ")";
            outcomes.add (outcome);
        }
        return outcomes;
    }

    juce::StringArray runAll()
    {
        go();
        return results();
    }

    /** Waits until the process stopped at the moment its task was told to stop at. */
    bool paused (size_t index) const { return waitForFile (sync.getChildFile ("paused-" + juce::String ((int) index))); }

    /** Ends the process as kill -9 does: nothing of it runs any more. */
    void kill (size_t index) { children[index]->kill(); }

private:
    juce::File sync;
    std::vector<std::unique_ptr<ChildProcess>> children;
};

inline juce::StringArray importTask (const PackLibrary& library, const juce::File& archive)
{
    return { "import", library.folder.root.getFullPathName(), archive.getFullPathName() };
}

inline juce::StringArray exportTask (const PackLibrary& library, const juce::String& pack, const juce::File& destination)
{
    return { "export", library.folder.root.getFullPathName(), pack, destination.getFullPathName() };
}

/** A pack archive of numbered presets, and the files its pack folder holds once installed. */
struct PackArchiveFiles
{
    juce::MemoryBlock zip;
    std::map<juce::String, std::string> files;
};

inline PackArchiveFiles numberedPack (const juce::String& name, int presets)
{
    PackArchiveFiles pack;
    std::vector<ZipItem> items;
    for (int i = 0; i < presets; ++i)
    {
        const auto fileName = "P" + juce::String (i).paddedLeft ('0', 3) + ".zorv";
        items.push_back (presetEntry (name + "/" + fileName, name + " " + juce::String (i)));
        pack.files[fileName] = std::string (static_cast<const char*> (items.back().content.getData()), items.back().content.getSize());
    }
    pack.zip = makeZip (items);
    return pack;
}

/** Every entry of an archive with its bytes; empty when it is no archive. */
inline std::map<juce::String, std::string> archiveContent (const juce::File& archive)
{
    std::map<juce::String, std::string> content;
    juce::ZipFile zip (archive);
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        juce::MemoryBlock bytes;
        if (in != nullptr)
            in->readIntoMemoryBlock (bytes);
        content[zip.getEntry (i)->filename] = std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
    }
    return content;
}

/** Names in the folder that start with a dot: staging copies and temporaries left behind. */
inline juce::StringArray hiddenEntries (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*"))
        names.add (file.getFileName());
    return names;
}
} // namespace preset_test
