// A background task of the library (import, export, pack deletion) stops within a chunk of its work
// wherever Cancel comes, even inside one large file, and its bar moves within one archive and one
// file. The task runs on the test's thread, and Cancel is raised from the questions the task asks
// as it goes, at a point given by its own progress: what happens after that is counted in the bytes
// the thread read and wrote, not in time.
#include "ImportTestSupport.h"
#include "PackTestSupport.h"
#include "ZipTestSupport.h"
#include "presets/PackExport.h"
#include "presets/PackImport.h"
#include "presets/PackRemoval.h"
#include "support/PathsBelow.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <optional>
#include <random>

using namespace preset_test;

namespace
{
using Stage = ppm::TaskProgress::Stage;

constexpr juce::int64 largeFileBytes = 16 * 1024 * 1024;

// Past a stop the task may finish the chunk at hand and tidy up; a task that goes on with its
// large file moves megabytes.
constexpr juce::int64 workAfterStopBound = 1024 * 1024;

/** What this thread has read and written through the system so far, in bytes. */
juce::int64 bytesThroughThisThread()
{
    std::ifstream io ("/proc/thread-self/io");
    juce::int64 total = 0;
    std::string key;
    juce::int64 value = 0;
    while (io >> key >> value)
        if (key == "rchar:" || key == "wchar:")
            total += value;
    return total;
}

juce::MemoryBlock noise (juce::int64 bytes)
{
    juce::MemoryBlock block ((size_t) bytes);
    std::minstd_rand random (11);
    auto* data = static_cast<juce::uint8*> (block.getData());
    for (size_t i = 0; i < block.getSize(); ++i)
        data[i] = (juce::uint8) (random() >> 7);
    return block;
}

/** A picture that decodes and does not compress: a few megabytes of PNG. */
juce::MemoryBlock largePicture()
{
    juce::Image image (juce::Image::RGB, 1200, 1200, false);
    std::minstd_rand random (5);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random() | 0xff000000u));
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

/** A zip whose last entry is stored as it is: writing the archive costs no compression time. */
juce::MemoryBlock zipWithStoredLast (const std::vector<ZipItem>& items)
{
    juce::ZipFile::Builder builder;
    for (size_t i = 0; i < items.size(); ++i)
        builder.addEntry (new juce::MemoryInputStream (items[i].content, true), i + 1 == items.size() ? 0 : 9, items[i].path,
                          juce::Time::getCurrentTime());
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

/** The steps of a task, run one after another on the test's thread. What the task asks between
    its chunks (whether the library is going away) goes to asked(), each step it hands the message
    thread to posted() first. */
struct SteppedTask : ppm::TaskSteps
{
    void inBackground (std::function<void()> step) override { steps.push_back (std::move (step)); }
    void onMessageThread (std::function<void()> step) override
    {
        if (posted != nullptr)
            posted();
        steps.push_back (std::move (step));
    }

    bool isStopping() const noexcept override
    {
        if (asked != nullptr)
            asked();
        return false;
    }

    void runAll()
    {
        while (! steps.empty())
        {
            auto step = std::move (steps.front());
            steps.pop_front();
            step();
        }
    }

    std::deque<std::function<void()>> steps;
    std::function<void()> asked, posted;
};

/** Cancel, raised at the first question at which the point is reached; and the bar as the task's
    questions saw it until then. */
struct StopPoint
{
    std::function<bool (const ppm::TaskProgress&)> reached;
    std::optional<juce::int64> movedAtStop;
    std::vector<std::pair<Stage, float>> bar;
    std::vector<float> barAfterStop; // at each later question, while the bar shows

    void ask (const ppm::TaskProgress& progress)
    {
        if (movedAtStop)
        {
            if (const auto share = progress.fraction())
                barAfterStop.push_back (*share);
            return;
        }
        bar.emplace_back (progress.stage.load(), progress.fraction().value_or (-1.0f));
        if (reached != nullptr && reached (progress))
        {
            movedAtStop = bytesThroughThisThread();
            progress.cancel();
        }
    }

    /** The distinct shares of the bar seen in the stage, in the order seen. */
    std::vector<float> barIn (Stage stage) const
    {
        std::vector<float> shares;
        for (const auto& [seenStage, share] : bar)
            if (seenStage == stage && (shares.empty() || shares.back() != share))
                shares.push_back (share);
        return shares;
    }
};

/** A library and an archive of one pack: a few presets and one large file, the last entry. */
struct ImportCase
{
    explicit ImportCase (ZipItem large)
        : ImportCase (std::vector<ZipItem> { presetEntry ("Big/Alpha.zorv", "Alpha"), presetEntry ("Big/Beta.zorv", "Beta"), std::move (large) })
    {
    }

    explicit ImportCase (const std::vector<ZipItem>& items)
    {
        library.packFolder ("Big").deleteRecursively();
        library.manager->reloadDatabase();
        archive = writeArchive (outside.root.getChildFile ("Big.zzorv"), zipWithStoredLast (items));
    }

    /** Imports the archive, asking the stop point at every question; posted() runs as the task
        hands a step to the message thread. */
    bool run (StopPoint& point, std::function<void()> posted = nullptr)
    {
        const auto steps = std::make_shared<SteppedTask>();
        auto finished = false;
        ppm::PackImportCallbacks callbacks = recorder.callbacks (false);
        callbacks.onFinished = [&finished] (bool) { finished = true; };

        const auto started = ppm::PackImport::start (*library.manager, steps, { archive }, std::move (callbacks));
        steps->asked = [&point, progress = started.progress] { point.ask (*progress); };
        steps->posted = std::move (posted);
        steps->runAll();
        pumpMessages (10);
        return finished;
    }

    PackLibrary library;
    TemporaryFolder outside;
    juce::File archive;
    ImportRecorder recorder;
};

/** A pack whose own picture is one large file, exported to where an older archive lies. */
struct ExportCase
{
    ExportCase()
    {
        writePreset (library.packFolder ("Big").getChildFile ("Alpha.zorv"), "Alpha");
        const auto bytes = noise (largeFileBytes);
        library.thumbnails().createDirectory();
        library.thumbnails().getChildFile ("Big.png").replaceWithData (bytes.getData(), bytes.getSize());
        writeBytes (destination, "the older archive");
    }

    ppm::PackExportResult run (StopPoint& point)
    {
        ppm::PackExport request;
        request.packFolder = library.packFolder ("Big");
        request.packImage = library.thumbnails().getChildFile ("Big.png");
        request.destination = destination;
        request.archiveName = "Big";
        return request.run (progress, [this, &point]
        {
            point.ask (progress);
            return progress.isCancelled();
        });
    }

    PackLibrary library;
    TemporaryFolder outside;
    juce::File destination = outside.root.getChildFile ("Big.zzorv");
    ppm::TaskProgress progress;
};
} // namespace

TEST (TaskStops, anImportStopsWithinAChunkOfOneLargeFileAndLeavesNothing)
{
    const auto picture = largePicture();
    struct Case
    {
        const char* label;
        ZipItem large;
        Stage stage;
        double share; // of the stage's bytes done when Cancel comes
    };
    const Case cases[] = {
        { "unpacking one large entry", { "Big/notes.bin", noise (largeFileBytes) }, Stage::unpacking, 0.75 },
        { "writing the pack's picture beside the thumbnails", { "Big/Big.png", picture }, Stage::installing, 0.2 },
        { "copying the picture into the staged pack", { "Big/Big.png", picture }, Stage::installing, 0.7 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ImportCase import (c.large);
        const auto before = snapshot (import.library.folder.root);

        StopPoint point;
        point.reached = [&c] (const ppm::TaskProgress& p)
        {
            return p.stage.load() == c.stage && p.bytesTotal.load() > 0 && (double) p.bytesDone.load() >= c.share * (double) p.bytesTotal.load();
        };
        ASSERT_TRUE (import.run (point));

        ASSERT_TRUE (point.movedAtStop.has_value()) << "the task never counted its way to the point while it asked whether to stop";
        EXPECT_LE (bytesThroughThisThread() - *point.movedAtStop, workAfterStopBound);
        EXPECT_EQ (snapshot (import.library.folder.root), before) << "what the import wrote is gone, and nothing else changed";
        EXPECT_TRUE (import.recorder.refused.empty()) << "a stopped archive is not reported";
        EXPECT_EQ (import.library.findPack ("Big"), nullptr);
    }
}

TEST (TaskStops, aStoppedInstallIsOverAtTheStopAndRemovesItsStagedCopyAfter)
{
    // Two packs, each of many small files and a large picture; Cancel comes while the first is
    // copied into the folder it is staged in beside the packs.
    const auto picture = largePicture();
    std::vector<ZipItem> items;
    for (const juce::String pack : { "Big", "Bigger" })
    {
        items.push_back (presetEntry (pack + "/Alpha.zorv", "Alpha"));
        for (int i = 0; i < 200; ++i)
            items.push_back (zipText (pack + "/samples/" + juce::String (i) + ".txt", "sample " + juce::String (i)));
        items.push_back ({ pack + "/" + pack + ".png", picture });
    }
    ImportCase import (items);
    const auto before = snapshot (import.library.folder.root);

    const auto presets = import.library.packFolder ("Big").getParentDirectory();
    const auto stagedEntries = [&presets]
    {
        const auto paths = pathsBelow (presets);
        return std::count_if (paths.begin(), paths.end(), [] (const juce::String& path) { return path.contains (".incoming-"); });
    };

    StopPoint point;
    std::optional<juce::int64> stagedAtStop;
    point.reached = [&] (const ppm::TaskProgress& p)
    {
        if (p.stage.load() != Stage::installing || stagedEntries() < 50)
            return false;
        stagedAtStop = stagedEntries();
        return true;
    };

    // What was staged each time the task handed a step to the message thread after the stop; the
    // last of them tells the browser that the task is over.
    std::vector<juce::int64> stagedWhenPosted;
    ASSERT_TRUE (import.run (point, [&]
    {
        if (stagedAtStop)
            stagedWhenPosted.push_back (stagedEntries());
    }));

    ASSERT_TRUE (stagedAtStop.has_value()) << "the task never staged its copy while it asked whether to stop";
    EXPECT_LE (bytesThroughThisThread() - *point.movedAtStop, workAfterStopBound);
    ASSERT_FALSE (stagedWhenPosted.empty());
    // The file at hand goes with its chunk; the rest of the copy waits until the task is over.
    EXPECT_GE (stagedWhenPosted.back(), *stagedAtStop - 1) << "entries of the staged copy removed before the task was over";
    for (const auto share : point.barAfterStop)
        EXPECT_LE (share, point.bar.back().second) << "the bar moved on after Cancel";
    EXPECT_EQ (snapshot (import.library.folder.root), before) << "what the import staged is gone once it ran, and nothing else changed";
    EXPECT_TRUE (import.recorder.refused.empty());
    EXPECT_EQ (import.library.findPack ("Big"), nullptr);
    EXPECT_EQ (import.library.findPack ("Bigger"), nullptr);
}

TEST (TaskStops, anExportStopsWithinAChunkOfItsLargePictureAndLeavesTheOlderArchive)
{
    struct Case
    {
        const char* label;
        // When Cancel comes: after this many questions past the point where this share of the bytes was read.
        double share;
        int questionsLater;
    };
    const Case cases[] = {
        { "while the picture is read and compressed", 0.5, 0 },
        // Its bytes are all read; the next question comes once the archive takes them.
        { "while the archive takes the compressed picture", 1.0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ExportCase exportCase;
        const auto before = pathsBelow (exportCase.outside.root);

        StopPoint point;
        auto questionsPast = 0;
        point.reached = [&c, &questionsPast] (const ppm::TaskProgress& p)
        {
            const auto past = p.stage.load() == Stage::exporting && p.bytesTotal.load() > 0
                           && (double) p.bytesDone.load() >= c.share * (double) p.bytesTotal.load();
            return past && questionsPast++ == c.questionsLater;
        };
        const auto result = exportCase.run (point);

        ASSERT_TRUE (point.movedAtStop.has_value()) << "the export never counted its way to the point while it asked whether to stop";
        EXPECT_LE (bytesThroughThisThread() - *point.movedAtStop, workAfterStopBound);
        EXPECT_EQ (result.outcome, ppm::PackExportResult::Outcome::stopped);
        EXPECT_EQ (pathsBelow (exportCase.outside.root), before) << "no temporary stays";
        EXPECT_EQ (fileBytes (exportCase.destination), "the older archive");
    }
}

TEST (TaskStops, aPackDeletionStopsWithinOneFolderOfItsEntriesBeforeItsFolderMoves)
{
    PackLibrary library;
    const auto folder = library.packFolder ("Many");
    writePreset (folder.getChildFile ("Alpha.zorv"), "Alpha");
    for (int f = 0; f < 20; ++f)
        for (int i = 0; i < 100; ++i)
            writeBytes (folder.getChildFile ("part " + juce::String (f) + "/" + juce::String (i) + ".dat"), "entry");
    const auto entries = pathsBelow (folder);

    ppm::TaskProgress progress;
    auto questions = 0;
    std::optional<int> raisedAt;
    const ppm::PackRemoval removal { folder, ".zorv", library.thumbnails(), library.scratch(), "Many", std::nullopt };
    const auto moved = removal.moveOut (progress, [&]
    {
        if (++questions == 300)
        {
            raisedAt = questions;
            progress.cancel();
        }
        return true;
    });

    ASSERT_TRUE (raisedAt.has_value()) << "the deletion asked only " << questions << " times while it walked 2,000 entries";
    EXPECT_LE (questions - *raisedAt, 100) << "no further than the folder at hand";
    EXPECT_EQ (moved.removal.failure, ppm::FileFailure::cancelled);
    EXPECT_FALSE (moved.removal.staged.has_value());
    EXPECT_EQ (pathsBelow (folder), entries);
    EXPECT_TRUE (progress.canBeCancelled()) << "stopped before its point of no return";
}

TEST (TaskStops, theBarMovesWithinOneArchiveAndWithinOneFile)
{
    const auto moves = [] (const std::vector<float>& bar)
    {
        const auto inside = std::count_if (bar.begin(), bar.end(), [] (float share) { return share > 0.0f && share < 1.0f; });
        return inside >= 8 && std::is_sorted (bar.begin(), bar.end());
    };

    // One archive of one pack with one large entry: unpacked, then installed.
    {
        ImportCase import ({ "Big/Big.png", largePicture() });
        StopPoint watched;
        ASSERT_TRUE (import.run (watched));
        EXPECT_TRUE (moves (watched.barIn (Stage::unpacking))) << "unpacking showed " << watched.barIn (Stage::unpacking).size() << " shares";
        EXPECT_TRUE (moves (watched.barIn (Stage::installing))) << "installing showed " << watched.barIn (Stage::installing).size() << " shares";
        EXPECT_NE (import.library.findPack ("Big"), nullptr);
    }

    // A pack of one preset and one large picture: the picture alone moves the bar.
    {
        ExportCase exportCase;
        StopPoint watched;
        EXPECT_EQ (exportCase.run (watched).outcome, ppm::PackExportResult::Outcome::exported);
        EXPECT_TRUE (moves (watched.barIn (Stage::exporting))) << "exporting showed " << watched.barIn (Stage::exporting).size() << " shares";
    }
}
