/*
 * Writes a large preset library to disk, then times what a user of it would wait for and prints
 * the figures beside their goals. The order matters: the library is written and left to settle
 * before the first processor exists, the first instance and its browser are measured while it is
 * alone, and further instances and state restores follow. The breakdown of the construction steps
 * comes last, because it empties the shared scan cache and loads a preset into the first instance.
 * Durations are collected in sample series, from which medians and extremes are printed.
 */
#include "LibraryAtScaleTable.h"

#include "ResidentMemory.h"
#include "SampleSeries.h"
#include "ThreadCpu.h"
#include "presets/PresetFileFormat.h"
#include "presets/PresetManager.h"
#include "presets/PresetScanCache.h"
#include "processor/DataPaths.h"
#include "processor/GlobalSettings.h"
#include "processor/InitPresetFile.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>


namespace
{
namespace ppm = plain_preset_manager::presets;

// The count must divide evenly by packCount, since the writer gives each pack presetCount /
// packCount presets: 5000 / 200 = 25. A remainder would be dropped and the printed total would be
// too high.
constexpr int presetCount = 5000;
constexpr int packCount = 200;
constexpr auto pluginName = "Vandrelith";

// A user's library is older than the few seconds in which a file that was just written can still
// change without its times showing it; the library is left this long before anything reads it.
constexpr int settleMilliseconds = 2500;

// Wall time of one call, taken from the steady clock so that a change of the system time cannot
// distort it. Time spent waiting for the disk or another thread is included.
template <typename Work>
double millisecondsOf (Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

// Processor time summed over the threads of the process. It can exceed the wall time when several
// threads work at once, and falls below it when they wait.
double processCpuMilliseconds()
{
    timespec now {};
    ::clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return 1.0e3 * (double) now.tv_sec + 1.0e-6 * (double) now.tv_nsec;
}

using Figures = SampleSeries;

// createPluginFilter hands back a raw pointer to the base class that the caller must delete; it is
// wrapped here at once. The static cast relies on the factory creating exactly this processor
// type.
std::unique_ptr<AudioPluginAudioProcessor> makeProcessor()
{
    return std::unique_ptr<AudioPluginAudioProcessor> (static_cast<AudioPluginAudioProcessor*> (createPluginFilter()));
}

juce::MemoryBlock packPicturePng()
{
    juce::Image picture (juce::Image::RGB, 512, 512, false);
    {
        // The inner scope ends the drawing context before the image is encoded, so that drawing is
        // finished by the time its pixels are read.
        juce::Graphics g (picture);
        g.setGradientFill (juce::ColourGradient (juce::Colours::darkslategrey, 0, 0, juce::Colours::black, 512, 512, false));
        g.fillAll();
    }
    juce::MemoryBlock png;
    juce::MemoryOutputStream out (png, false);
    juce::PNGImageFormat().writeImageToStream (picture, out);
    return png;
}

/** The factory pack as installed, then 199 expansion packs; every preset a factory preset under a
    new name and id, so each file is as large as a real one. Every pack has its picture; the metadata
    knows every pack and tags every seventh preset. */
void writeLargeLibrary()
{
    ppm::presetsFormat = 1;
    const auto presets = vandrelith::DataPaths::presetsFolder (pluginName);
    const auto settings = vandrelith::DataPaths::settingsFolder (pluginName);
    const auto factory = juce::File (VANDRELITH_SOURCE_DIR).getChildFile ("resources/presets/Factory");

    std::vector<juce::var> templates;
    for (const auto& entry : juce::RangedDirectoryIterator (factory, false, "*.zorv", juce::File::findFiles))
        templates.push_back (ppm::parseFormattedVarFile (entry.getFile()));
    // A directory iterator promises no order, so the templates are sorted by name; preset number n
    // is then built from the same template on each run. At least one template must be found,
    // because their count is the divisor that picks one below.
    std::sort (templates.begin(), templates.end(), [] (const juce::var& a, const juce::var& b)
               { return a["name"].toString() < b["name"].toString(); });

    const auto thumbnails = settings.getChildFile ("thumbnails");
    thumbnails.createDirectory();
    const auto png = packPicturePng();

    juce::var metadata (new juce::DynamicObject());
    auto* packEntries = ppm::ensureChildObject (metadata, "packs");
    auto* presetEntries = ppm::ensureChildObject (metadata, "presets");
    const char* colours[] { "yellow", "orange", "red" };

    const auto perPack = presetCount / packCount;
    for (int p = 0; p < packCount; ++p)
    {
        const auto packName = p == 0 ? juce::String ("Factory") : "Expansion " + juce::String (p).paddedLeft ('0', 3);
        const auto folder = presets.getChildFile (packName);
        folder.createDirectory();

        for (int i = 0; i < perPack; ++i)
        {
            // A running number across packs: the fifth preset (i = 4) of pack 3 is 3 * 25 + 4 =
            // 79. It chooses the template and decides which presets get a tag.
            const auto number = p * perPack + i;
            // Copying a juce::var that holds an object shares the object. Without clone, the new
            // name and id would be written into the template and show up in later presets made
            // from it.
            auto preset = templates[(size_t) number % templates.size()].clone();
            // The Factory pack keeps the original names until the templates run out, then falls
            // back to numbered ones. Elsewhere p = 12 and i = 4 gives "Expansion 012 - Preset 05".
            const auto name = p == 0 && i < (int) templates.size()
                                  ? preset["name"].toString()
                                  : packName + " - Preset " + juce::String (i + 1).paddedLeft ('0', 2);
            preset.getDynamicObject()->setProperty ("name", name);
            preset.getDynamicObject()->setProperty ("preset_id", juce::Uuid().toString().removeCharacters ("-"));
            const auto file = folder.getChildFile (ppm::sanitiseFileName (name) + ".zorv");
            ppm::writeFormattedVarFile (file, preset);

            // Numbers 0, 7, 14 and 21 are tagged yellow, orange, red and yellow again. The last is
            // 4998, which makes 715 tagged presets.
            if (number % 7 == 0)
            {
                auto* tag = new juce::DynamicObject();
                tag->setProperty ("colourTag", colours[(number / 7) % 3]);
                // The key is derived from the file, so it has to be the very file written above.
                // The var takes over the ownership of the new tag object.
                presetEntries->setProperty (ppm::metadataKeyFor (file), juce::var (tag));
            }
        }

        auto* entry = new juce::DynamicObject();
        entry->setProperty ("isUserPack", p != 0);
        entry->setProperty ("isActive", true);
        packEntries->setProperty (ppm::metadataKeyFor (folder), juce::var (entry));
        // One encoded picture serves for every pack, stored under the pack's name, so encoding is
        // paid for only once.
        thumbnails.getChildFile (packName + ".png").replaceWithData (png.getData(), png.getSize());
    }

    // Written after the loop, when the entries for the packs and tagged presets are complete.
    ppm::writeFormattedVarFile (settings.getChildFile ("preset_metadata.xml"), metadata);
}

/** Runs what the message loop has queued, one dispatch at a time, for the given time; each
    dispatch's duration goes to the figures. */
void pumpMessages (int milliseconds, Figures& dispatches)
{
    // The deadline is checked only between dispatches, so one long message can overrun it. Empty
    // dispatches are recorded too, which crowds the series with tiny values; read its longest
    // entry, not its median.
    auto* messages = juce::MessageManager::getInstance();
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        dispatches.add (millisecondsOf ([messages] { messages->runDispatchLoopUntil (0); }));
}

/** The steps of the constructor that touch the library, each timed alone on a further instance. */
void printConstructionSteps (AudioPluginAudioProcessor& processor)
{
    auto& library = *processor.presetManager;
    auto options = library.getOptions();
    const auto presetState = processor.saveStateForPreset();
    // Index 1 skips the pack listed first and takes the next as Factory. With fewer than two packs
    // the pointer stays null and no load is timed.
    const auto* firstFactory = library.getPacks().size() > 1 ? &library.getPacks()[1].presets.front() : nullptr;

    Figures init, metadata, scan, coldScan, load, settings;
    // Holding the shared cache here keeps the same object alive from one manager to the next,
    // through all five rounds.
    const juce::SharedResourcePointer<ppm::PresetScanCache> kept;
    for (int round = 0; round < 5; ++round)
    {
        {
            // The callbacks are stand-alone stubs that return an empty state and report success,
            // so this manager cannot touch the processor. The cache is emptied after construction
            // and just before the timed call, so that the scan starts with nothing kept. The warm
            // scan further down follows it in the same round.
            ppm::PresetManager cold (options, [] { return juce::var(); }, [] (const juce::var&) { return true; });
            kept->clear();
            coldScan.add (millisecondsOf ([&] { cold.initialise(); }));
        }
        init.add (millisecondsOf ([&] { vandrelith::InitPresetFile::write (options, presetState); }));
        ppm::PresetManager manager (options, [] { return juce::var(); }, [] (const juce::var&) { return true; });
        metadata.add (millisecondsOf ([&] { manager.loadMetadata(); }));
        scan.add (millisecondsOf ([&] { manager.initialise(); }));
        // This goes through the processor's own manager, not the one built for this round, so the
        // preset's state really is applied.
        if (firstFactory != nullptr)
            load.add (millisecondsOf ([&] { library.loadPreset (*firstFactory); }));
        // Global settings are read into a deep copy, which leaves the live interface state of the
        // processor as it was.
        juce::ValueTree ui (processor.uiState.tree.createCopy());
        settings.add (millisecondsOf ([&] { vandrelith::GlobalSettings global (vandrelith::DataPaths::settingsFolder (pluginName).getChildFile ("settings.zorv"), ui); }));
    }

    std::printf ("  where a further instance's library time goes (median of 5):\n");
    std::printf ("    writing the INIT preset                      %8.2f ms\n", init.median());
    std::printf ("    reading the metadata                         %8.2f ms\n", metadata.median());
    std::printf ("    initialise: folders, metadata and the scan   %8.2f ms   (%.1f ms when nothing was kept, fastest %.1f ms)\n",
                 scan.median(), coldScan.median(), coldScan.fastest());
    std::printf ("    loading the first Factory preset             %8.2f ms\n", load.median());
    std::printf ("    reading the global settings                  %8.2f ms\n", settings.median());
}
} // namespace

int runLibraryAtScaleTable (int instanceCount)
{
    // At least two instances, so that the series for further instances has a value to report; an
    // argument of 0 or 1 becomes 2.
    instanceCount = juce::jmax (2, instanceCount);

    const auto writing = millisecondsOf ([] { writeLargeLibrary(); });
    std::printf ("Library at scale: %d presets in %d packs written in %.0f ms under %s; left %d ms to settle\n",
                 presetCount, packCount, writing, vandrelith::DataPaths::makerRoot().getFullPathName().toRawUTF8(),
                 settleMilliseconds);
    std::this_thread::sleep_for (std::chrono::milliseconds (settleMilliseconds));

    std::vector<std::unique_ptr<AudioPluginAudioProcessor>> instances;
    // The processor clocks are read outside the wall-clock measurement. Comparing the three shows
    // where the time goes: a wall time above the creating thread's processor time means that
    // thread waited, and a process figure above the thread's means other threads worked.
    const auto cpuBeforeFirst = processCpuMilliseconds();
    const auto threadCpuBeforeFirst = thread_cpu::currentThreadCpuSeconds();
    const auto firstInstance = millisecondsOf ([&] { instances.push_back (makeProcessor()); });
    const auto firstInstanceCpu = processCpuMilliseconds() - cpuBeforeFirst;
    const auto firstInstanceThreadCpu = 1.0e3 * (thread_cpu::currentThreadCpuSeconds() - threadCpuBeforeFirst);
    // The reference stays valid when the vector grows later, because only the owning pointers move
    // and not the processors they own.
    auto& first = *instances.front();
    const auto packsListed = first.presetManager->getPacks().size();
    std::size_t presetsListed = 0;
    for (const auto& pack : first.presetManager->getPacks())
        presetsListed += pack.presets.size();

    // The first browser open, on the first instance while it is alone.
    Figures openStalls, paints, dispatches;
    long residentBeforeKib = 0, residentOpenKib = 0;
    {
        // The editor lives only in this scope, so it is gone before the further instances are
        // timed.
        std::unique_ptr<juce::AudioProcessorEditor> editor (first.createEditor());
        juce::Image frame (juce::Image::ARGB, juce::jmax (1, editor->getWidth()), juce::jmax (1, editor->getHeight()), true);
        const auto paint = [&] { juce::Graphics g (frame); editor->paintEntireComponent (g, true); };
        // An untimed paint and 300 ms of messages come first, so that the editor's own start-up
        // work is not counted as part of opening the browser. The settling series is discarded.
        paint();
        Figures settling;
        pumpMessages (300, settling);
        residentBeforeKib = resident_kib();

        // Times only what happens inside the call that sets the property; work it leaves for the
        // message loop or the next paint appears in the other two series.
        openStalls.add (millisecondsOf ([&] { first.uiState.set (vandrelith::UIState::PRESET_BROWSER_OPEN, true); }));
        // Has to be the first entry in the series, since the report prints the front value as the
        // first paint and searches the remaining 60 for the longest later one.
        paints.add (millisecondsOf (paint));
        // About a second of the message loop, painting a frame every 16 ms as a host's idle would.
        for (int frameIndex = 0; frameIndex < 60; ++frameIndex)
        {
            pumpMessages (16, dispatches);
            paints.add (millisecondsOf (paint));
        }
        // Read while the editor still exists; after the scope closes the figure would no longer
        // describe an open browser.
        residentOpenKib = resident_kib();
    }

    Figures further;
    for (int i = 1; i < instanceCount; ++i)
        further.add (millisecondsOf ([&] { instances.push_back (makeProcessor()); }));

    juce::MemoryBlock chunk;
    // One state, taken from the first instance, is restored into each instance three times over:
    // with 4 instances that makes 12 timings.
    first.getStateInformation (chunk);
    Figures restores;
    for (int round = 0; round < 3; ++round)
        for (auto& instance : instances)
            restores.add (millisecondsOf ([&] { instance->setStateInformation (chunk.getData(), (int) chunk.getSize()); }));

    // Again on the first instance, with its editor and browser open: a restore rebuilds their lists too.
    Figures editorRestores;
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (first.createEditor());
        first.uiState.set (vandrelith::UIState::PRESET_BROWSER_OPEN, true);
        Figures settling;
        pumpMessages (300, settling);

        // A fresh state is saved here, with the browser open, instead of reusing the earlier
        // chunk, so the restore is given a state taken under the conditions being measured.
        juce::MemoryBlock withBrowserOpen;
        first.getStateInformation (withBrowserOpen);
        for (int round = 0; round < 10; ++round)
        {
            editorRestores.add (millisecondsOf ([&] { first.setStateInformation (withBrowserOpen.getData(), (int) withBrowserOpen.getSize()); }));
            // Lets messages queued by a restore run before the next round, so they do not pile up.
            // Their time goes to the discarded series; the reported figure is the
            // setStateInformation call alone.
            pumpMessages (20, settling);
        }
    }

    // The stall is the longest single piece of work, not a sum: an open of 40 ms, a paint of 90 ms
    // and a message of 20 ms would report 90 ms.
    const auto longestStall = juce::jmax (openStalls.longest(), paints.longest(), dispatches.longest());
    std::printf ("  listed: %d packs, %d presets (the INIT pseudo-pack included)\n", (int) packsListed, (int) presetsListed);
    std::printf ("  creating the first instance in the process     %8.1f ms   (goal: under 500 ms)\n", firstInstance);
    std::printf ("    processor time: %.0f ms on the creating thread, %.0f ms on all threads\n", firstInstanceThreadCpu,
                 firstInstanceCpu);
    std::printf ("  creating each further instance (%d)            median %6.1f ms, longest %6.1f ms   (goal: under 100 ms)\n",
                 (int) further.values.size(), further.median(), further.longest());
    std::printf ("  each state restore (%d, message thread)        median %6.1f ms, longest %6.1f ms   (goal: under 50 ms)\n",
                 (int) restores.values.size(), restores.median(), restores.longest());
    std::printf ("  each restore, editor and browser open (%d)     median %6.1f ms, longest %6.1f ms   (goal: under 50 ms)\n",
                 (int) editorRestores.values.size(), editorRestores.median(), editorRestores.longest());
    std::printf ("  first browser open: longest message-thread stall %6.1f ms   (goal: under 150 ms)\n", longestStall);
    std::printf ("    the open itself %.1f ms; first paint %.1f ms; longest later paint %.1f ms; longest message %.1f ms\n",
                 openStalls.longest(), paints.values.front(), *std::max_element (paints.values.begin() + 1, paints.values.end()),
                 dispatches.longest());
    // The readings are in KiB, so dividing by 1024 gives MiB: 92160 prints as 90.0.
    std::printf ("  resident memory with the browser open          %8.1f MB   (goal: under 90 MB; %.1f MB before it opened)\n",
                 residentOpenKib / 1024.0, residentBeforeKib / 1024.0);

    printConstructionSteps (first);
    return 0;
}
