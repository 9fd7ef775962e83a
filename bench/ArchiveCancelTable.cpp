#include "ArchiveCancelTable.h"

#include "BenchPackFiles.h"
#include "BenchPresetLibrary.h"
#include "tests/support/PathsBelow.h"

#include "presets/LibraryWorker.h"
#include "presets/PresetManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace
{
namespace ppm = plain_preset_manager::presets;
using bench_presets::packNamed;
using TaskClock = std::chrono::steady_clock;

constexpr juce::int64 bigPictureBytes = 60 * 1024 * 1024;
constexpr int entriesOfDeletedPack = 120002;
constexpr double stopPoints[] = { 0.1, 0.3, 0.5, 0.7, 0.9 };

double cancelBenchMsSince (TaskClock::time_point start)
{
    return std::chrono::duration<double, std::milli> (TaskClock::now() - start).count();
}

/** What a progress view can show of the task: when none of it changes, the bar stands still. */
auto shownOf (const ppm::TaskProgress& progress)
{
    return std::make_tuple (progress.stage.load(), progress.done.load(), progress.total.load(), progress.bytesDone.load());
}

struct Watched
{
    double wholeMs = 0.0;
    double longestStillMs = 0.0;
    double cancellableForMs = 0.0;        // until the task said it would only finish
    std::optional<double> cancelToEndMs; // when Cancel came while the task could still stop
};

/** Runs the message loop until over() and samples the progress at each turn (about 1 ms); raises
    Cancel cancelAtMs after the start when that is not negative. */
Watched watchTask (TaskClock::time_point start, const ppm::TaskProgress& progress, const std::function<bool()>& over, double cancelAtMs)
{
    auto* messages = juce::MessageManager::getInstance();
    Watched watched;
    auto shown = shownOf (progress);
    auto lastMove = start;
    std::optional<TaskClock::time_point> raised;
    std::optional<double> committedAt;

    while (! over())
    {
        messages->runDispatchLoopUntil (1);
        const auto now = TaskClock::now();
        if (! committedAt && ! progress.canBeCancelled())
            committedAt = cancelBenchMsSince (start);
        if (cancelAtMs >= 0.0 && ! raised && cancelBenchMsSince (start) >= cancelAtMs)
        {
            progress.cancel();
            if (progress.canBeCancelled() && ! over())
                raised = now;
            cancelAtMs = -1.0;
        }

        if (const auto next = shownOf (progress); next != shown)
        {
            watched.longestStillMs = std::max (watched.longestStillMs, std::chrono::duration<double, std::milli> (now - lastMove).count());
            shown = next;
            lastMove = now;
        }
    }

    watched.wholeMs = cancelBenchMsSince (start);
    watched.longestStillMs = std::max (watched.longestStillMs, cancelBenchMsSince (lastMove));
    watched.cancellableForMs = committedAt.value_or (watched.wholeMs);
    if (raised)
        watched.cancelToEndMs = cancelBenchMsSince (*raised);
    return watched;
}

std::unique_ptr<ppm::PresetManager> makeBenchLibrary (const juce::File& root)
{
    auto library = std::make_unique<ppm::PresetManager> (bench_presets::pluginOptions (root), [] { return juce::var(); },
                                                         [] (const juce::var&) { return true; });
    library->initialise();
    return library;
}

/** One kind of task: how to start it, what on disk a stopped one must leave as it was, and how
    to undo a run that went to its end. */
struct CancelledTask
{
    const char* what;
    std::function<std::shared_ptr<const ppm::TaskProgress> (std::function<void()> over)> start;
    std::function<std::set<juce::String>()> state;
    std::function<void()> undo;
};

/** Runs the task whole, then stopped at each point of the time it can be stopped, and prints a row. */
void measureCancel (const CancelledTask& task)
{
    const auto run = [&task] (double cancelAtMs)
    {
        auto over = false;
        const auto start = TaskClock::now();
        const auto progress = task.start ([&over] { over = true; });
        const auto watched = watchTask (start, *progress, [&over] { return over; }, cancelAtMs);

        // The task is over for the user once it said so; what the library's thread tidies up after
        // that delays only the next run, which starts once it is done.
        while (ppm::LibraryWorker::isAnyBusy())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        return watched;
    };

    const auto whole = run (-1.0);
    task.undo();

    std::printf ("  %-22s %9.0f ms %9.0f ms  ", task.what, whole.wholeMs, whole.longestStillMs);
    double longest = 0.0;
    juce::StringArray leftBehind;
    for (const auto point : stopPoints)
    {
        const auto before = task.state();
        const auto stopped = run (whole.cancellableForMs * point);
        if (! stopped.cancelToEndMs)
        {
            std::printf ("    late");
            task.undo();
            continue;
        }

        std::printf (" %7.0f", *stopped.cancelToEndMs);
        longest = std::max (longest, *stopped.cancelToEndMs);
        const auto after = task.state();
        for (const auto& path : after)
            if (before.count (path) == 0)
                leftBehind.addIfNotAlreadyThere ("+" + path);
        for (const auto& path : before)
            if (after.count (path) == 0)
                leftBehind.addIfNotAlreadyThere ("-" + path);
    }
    std::printf ("   %7.0f ms   %s\n", longest, leftBehind.isEmpty() ? "nothing" : "changed:");
    for (int i = 0; i < std::min (leftBehind.size(), 6); ++i)
        std::printf ("      %s\n", leftBehind[i].toRawUTF8());
}
} // namespace

int runArchiveCancelTable (int presetCount)
{
    const auto root = bench_presets::freshRoot ("vandrelith-archive-cancel-");
    auto source = makeBenchLibrary (root.getChildFile ("source"));
    auto target = makeBenchLibrary (root.getChildFile ("target"));
    // Read in the file format the libraries' options chose.
    const auto templates = bench_presets::factoryPresets();

    const auto packFolder = source->getOptions().presetsFolder.getChildFile ("Big");
    bench_presets::writePack (packFolder, presetCount, templates);
    bench_presets::writeFile (packFolder.getChildFile ("cover.png"), bigPictureBytes);
    source->createPack ("Big");

    std::printf ("Cancel and progress: a pack of %d presets and a %d MB picture\n", presetCount, (int) (bigPictureBytes >> 20));
    std::printf ("  %-22s %12s %12s   %-40s %10s   %s\n", "", "whole task", "bar still", "Cancel to end at 10 30 50 70 90 % of it", "longest", "left");

    // Export; a stop leaves the destination's folder empty. The first whole export is kept to import.
    const auto outFolder = root.getChildFile ("out");
    outFolder.createDirectory();
    const auto archive = outFolder.getChildFile ("Big.zzorv");
    const auto imported = root.getChildFile ("Big.zzorv");
    measureCancel ({ "export",
                     [&] (std::function<void()> over)
                     { return source->exportPackInBackground (*packNamed (*source, "Big"), archive, [over] (const ppm::PackExportResult&) { over(); }); },
                     [&] { return pathsBelow (outFolder); },
                     [&] { archive.existsAsFile() && ! imported.existsAsFile() ? archive.moveFileTo (imported) : archive.deleteFile(); } });

    // Import of that archive into a library without the pack; a stop leaves the library as it was.
    const auto targetRoot = root.getChildFile ("target");
    measureCancel ({ "import",
                     [&] (std::function<void()> over)
                     {
                         ppm::PresetManager::ImportCallbacks callbacks;
                         callbacks.onFinished = [over] (bool) { over(); };
                         return target->importPackArchivesInBackground (juce::Array<juce::File> { imported }, std::move (callbacks));
                     },
                     [&] { return pathsBelow (targetRoot); },
                     [&]
                     {
                         target->getOptions().presetsFolder.getChildFile ("Big").deleteRecursively();
                         target->reloadDatabase();
                     } });

    // Deletion: it can stop only until its folder moves out whole, so the stops lie in that time.
    const auto doomed = source->getOptions().presetsFolder.getChildFile ("Doomed");
    const auto makeDoomed = [&]
    {
        bench_presets::writePack (doomed, 2, templates);
        bench_presets::writeEntries (doomed, entriesOfDeletedPack - 1 - 2);
        source->createPack ("Doomed");
    };
    makeDoomed();
    measureCancel ({ "delete 120,002 entries",
                     [&] (std::function<void()> over)
                     {
                         source->reloadDatabase();
                         return source->deletePackInBackground (*packNamed (*source, "Doomed"), [over] (ppm::FileFailure) { over(); });
                     },
                     [&] { return pathsBelow (source->getOptions().presetsFolder); },
                     [&] { makeDoomed(); } });
    std::printf ("  (Cancel to end: from the stop to the task's report that it is over, which closes the browser's\n"
                 "   progress; a deletion can be stopped only until its folder moves out whole, and its stops lie\n"
                 "   in that time; \"late\": the task ended before the stop. \"bar still\": the longest time in\n"
                 "   which neither the stage, nor a count, nor the bytes done changed)\n");

    target.reset();
    source.reset();
    root.deleteRecursively();
    return 0;
}
