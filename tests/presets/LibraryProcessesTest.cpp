// Two host processes on one library: each process here is this test program run again, on the same
// data folder, doing what the test tells it.
#include "LibraryProcessSupport.h"
#include "PictureTestSupport.h"
#include "presets/FileWriteFault.h"
#include "presets/ScratchFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace preset_test;

namespace
{
//==============================================================================
// What another process does.
juce::String causeName (ppm::FileFailure cause)
{
    // The switch has no default label, so a compiler that warns about unhandled enumerators points
    // here when a cause is added. A value that matches no label falls through to the "?" below.
    // The tests compare these words literally, as in "refused busy".
    switch (cause)
    {
        case ppm::FileFailure::none: return "none";
        case ppm::FileFailure::noSpace: return "no space";
        case ppm::FileFailure::notWritable: return "not writable";
        case ppm::FileFailure::damaged: return "damaged";
        case ppm::FileFailure::busy: return "busy";
        case ppm::FileFailure::cancelled: return "cancelled";
        case ppm::FileFailure::other: return "other";
    }
    return "?";
}

// Posts a marker call and pumps messages until the marker has run. Posted calls are delivered in
// order, so whatever was queued before it has run too; a call that one of those posts in turn lies
// behind the marker and may still be waiting. It must run on the message thread, or the marker
// would not be delivered by this pumping.
void deliverPostedCalls()
{
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    while (! *delivered)
        pumpMessages (2);
}

juce::String importAnswering (ppm::PresetManager& library, const juce::File& archive)
{
    // The callbacks report into this local, so the queue is drained before the function reads its
    // causes and returns.
    ImportRecorder recorder;
    auto callbacks = recorder.callbacks (false);
    // A yes is given inside the question itself, because nobody is there to answer later: the
    // import goes straight on to replace a pack that exists.
    callbacks.askOverwrite = [] (const juce::String&, std::function<void (bool)> reply) { reply (true); };
    const auto found = library.importPackArchives ({ archive }, callbacks);
    deliverPostedCalls();

    if (! found)
        return "nothing found";
    juce::StringArray refusals;
    for (const auto cause : recorder.causes)
        refusals.add ("refused " + causeName (cause));
    // No recorded cause counts as success. Two causes would read "refused busy, refused no space".
    return refusals.isEmpty() ? "installed" : refusals.joinIntoString (", ");
}

/** What a task does to the pack of that name: "export" (to the file given), "delete", "deactivate". */
juce::String onPackNamed (ppm::PresetManager& library, const juce::String& verb, const juce::String& packName, const juce::String& argument)
{
    // A task carries only text, so the pack is looked up by name in this process's own list. The
    // first match decides and each branch returns at once, which also means the walk never goes on
    // after a deletion has changed the library.
    for (const auto& pack : library.getPacks())
    {
        if (pack.name != packName)
            continue;
        if (verb == "export")
            return library.exportPackToArchive (pack, juce::File (argument)) ? "exported" : "failed";
        if (verb == "delete")
            return library.deletePack (pack) ? "deleted" : "failed";
        // Reached for every verb that is neither "export" nor "delete"; the caller passes only
        // "deactivate" besides those. The call yields no answer here, so "done" says that it was
        // made, not that it was saved.
        library.setPackActive (pack, false);
        return "done";
    }
    return "no such pack";
}

std::optional<ppm::FileWriteFault::Step> stepNamed (const juce::String& name)
{
    using Step = ppm::FileWriteFault::Step;
    // The words a task may put after "at". The step flaggedRename is not among them, since the
    // "no-flags" line stands for it. A word missing here gives nullopt, and faultsOf then skips
    // the line without a complaint, so a new step has to be added to this table before a task can
    // name it.
    const std::pair<const char*, Step> steps[] = { { "create", Step::create },     { "write", Step::write },
                                                   { "sync", Step::sync },         { "rename", Step::rename },
                                                   { "setAside", Step::setAside }, { "placed", Step::placed },
                                                   { "movedOut", Step::movedOut }, { "removing", Step::removing },
                                                   { "recorded", Step::recorded }, { "unmarked", Step::unmarked },
                                                   { "marked", Step::marked },
                                                   { "staged", Step::staged } };
    for (const auto& [text, step] : steps)
        if (name == text)
            return step;
    return std::nullopt;
}

/** The task's interruption ("at", step, "die" or "pause", name part) and the file system it
    pretends ("no-flags": one without RENAME_NOREPLACE and RENAME_EXCHANGE), from the task's lines. */
std::vector<std::unique_ptr<ppm::FileWriteFault>> faultsOf (const juce::StringArray& lines, const juce::File& pausedMark)
{
    // Each fault is owned by this vector, so the caller has to keep the vector for as long as the
    // operation runs.
    std::vector<std::unique_ptr<ppm::FileWriteFault>> faults;
    for (const auto& line : lines)
    {
        // EINVAL is what Linux answers to a rename with flags that the file system does not
        // support. Such a line has no tabs, so it is then skipped as an interruption.
        if (line == "no-flags")
            faults.push_back (std::make_unique<ppm::FileWriteFault> (ppm::FileWriteFault::Step::flaggedRename, EINVAL));

        // A line such as "at", "rename", "die", ".zzorv", joined by tabs, gives four parts. The
        // name part may be empty but its tab may not be left out, as three parts are not enough.
        // Lines with the task's folder, verb and names go through here too and fail the test for
        // "at".
        const auto parts = juce::StringArray::fromTokens (line, "\t", {});
        if (parts.size() != 4 || parts[0] != "at" || ! stepNamed (parts[1]))
            continue;

        // A crash at that moment, or a stop there until the test ends the process itself.
        std::function<void()> action = [] { ::kill (::getpid(), SIGKILL); };
        // SIGKILL cannot be caught, so no destructor or handler tidies up after it. It is the
        // default: only the word "pause" selects the other action.
        if (parts[2] == "pause")
            action = [pausedMark]
            {
                // The mark is written before the stop, so whoever finds it knows that the process
                // has already reached the step.
                pausedMark.replaceWithText ("paused");
                // pause() returns once a signal handler has run, so a single call would let the
                // operation go on.
                for (;;)
                    ::pause();
            };
        faults.push_back (std::make_unique<ppm::FileWriteFault> (*stepNamed (parts[1]), std::move (action), parts[3]));
    }
    return faults;
}
} // namespace

// The body of each child process. The prefix keeps it out of ordinary runs, where no task is set.
// It reads its task from the environment, opens the library, reports ready, waits for the go, does
// the one operation and writes the outcome as text; the test on the other side sees nothing but
// these files and what is left on disk.
TEST (LibraryInAnotherProcess, DISABLED_doesWhatItIsTold)
{
    const auto* task = std::getenv (libraryTaskVariable);
    ASSERT_NE (task, nullptr) << "the tests of two processes on one library run this";
    const auto lines = juce::StringArray::fromLines (juce::String::fromUTF8 (task));
    // The lines are, in order, the sync folder, this process's index, the verb, the data folder
    // and then the verb's arguments: pack or archive at 4, target file or preset name at 5.
    // StringArray answers an empty string for an index past its end, so a task like "hold" can
    // stop after the data folder.
    const juce::File sync (lines[0]);
    const auto index = lines[1];
    const auto verb = lines[2];

    const ScopedPresetsFormat format { 1 };
    ppm::PresetManager library (pluginOptions (juce::File (lines[3])), [] { return makeObject ({ { "valueTreeXml", "<Vandrelith/>" } }); },
                                [] (const juce::var&) { return true; });
    library.initialise();

    // A task folder held until the end, or left behind as by a process that died.
    auto held = verb == "hold" || verb == "abandon" ? ppm::ScratchFolder::make (library.getTemporaryOperationsFolder()) : nullptr;
    // The path is taken while the pointer is still held, as "abandon" gives it up next. Verbs
    // without a task folder report an empty text.
    const auto heldFolder = held != nullptr ? held->getFolder().getFullPathName() : juce::String();
    // Never destroyed: the process ends holding it, as one that died would, and the system drops its lock.
    [[maybe_unused]] static ppm::ScratchFolder* abandoned = nullptr;
    if (verb == "abandon")
        abandoned = held.release();

    // The ready file carries the held folder's path to the test. Waiting for "go" only after
    // start-up means that processes released together begin their operations close to each other,
    // not one while another is still initialising.
    ASSERT_TRUE (sync.getChildFile ("ready-" + index).replaceWithText (heldFolder));
    ASSERT_TRUE (waitForFile (sync.getChildFile ("go")));

    // Made after initialise() and the ready mark, so an interruption strikes the operation and not
    // the start of the library.
    const auto faults = faultsOf (lines, sync.getChildFile ("paused-" + index));
    // "hold" and "abandon" match no branch below and keep this answer. Their work is the folder
    // made above.
    juce::String result = "done";
    if (verb == "import")
        result = importAnswering (library, juce::File (lines[4]));
    else if (verb == "export" || verb == "delete" || verb == "deactivate")
        result = onPackNamed (library, verb, lines[4], lines[5]);
    else if (verb == "save")
        result = library.savePresetAs (lines[5], library.getOptions().presetsFolder.getChildFile (lines[4] + "/" + lines[5] + ".zorv"), true) ? "saved"
                                                                                                                                      : "failed";
    else if (verb == "list")
    {
        // What a new start shows, once what it tidies up in the background is over.
        waitForLibraryWork();
        library.reloadDatabase();
        juce::StringArray names;
        for (const auto& pack : library.getPacks())
            names.add (pack.name);
        result = names.joinIntoString (", ");
    }
    ASSERT_TRUE (sync.getChildFile ("result-" + index).replaceWithText (result));
}

TEST (LibraryProcesses, anImportStartedWhileAnotherProcessImportsLeavesBothWhole)
{
    // The question has to be open while the other process runs: this import's unpacked files then
    // lie in the shared scratch folder, where the other's tidying could take them for leftovers.
    PackLibrary library;
    const auto in = library.folder.root.getChildFile ("incoming");
    const auto mine = numberedPack ("Deep Cuts", 20);
    const auto theirs = numberedPack ("Fresh", 20);

    // This import has unpacked its archive and waits for the answer to its question ...
    ImportRecorder recorder;
    ASSERT_TRUE (library.manager->importPackArchives ({ writeArchive (in.getChildFile ("mine.zzorv"), mine.zip) }, recorder.callbacks()));
    ASSERT_EQ (recorder.asked, juce::StringArray ({ "Deep Cuts" }));

    // ... while another process imports from start to end.
    ProcessesOnOneLibrary other (library.folder.root.getChildFile ("sync"));
    // It installs "Fresh" and this process replaces "Deep Cuts", so neither has a reason to refuse
    // the other as busy.
    other.start (importTask (library, writeArchive (in.getChildFile ("theirs.zzorv"), theirs.zip)));
    EXPECT_EQ (other.runAll().joinIntoString (", "), "installed");

    // Only now does the first import go on, from files unpacked before the other process started.
    recorder.replies[0] (true);
    pumpMessages();
    EXPECT_EQ (recorder.refused, std::vector<Refusal>());
    EXPECT_EQ (snapshot (library.packFolder ("Deep Cuts")), mine.files);
    EXPECT_EQ (snapshot (library.packFolder ("Fresh")), theirs.files);
    EXPECT_EQ (library.scratch().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (LibraryProcesses, twoProcessesImportingOneArchiveAtOnceLeaveOneWholePack)
{
    PackLibrary library;
    const auto pack = numberedPack ("Crowd", 60);
    const auto archive = writeArchive (library.folder.root.getChildFile ("incoming/crowd.zzorv"), pack.zip);

    // The first round installs a new pack twice over, the others replace it twice over.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        // A new sync folder for each round: the "go" and result files of the round before would
        // otherwise release the processes at once and pass for their answers.
        ProcessesOnOneLibrary processes (library.folder.root.getChildFile ("sync" + juce::String (round)));
        processes.start (importTask (library, archive));
        processes.start (importTask (library, archive));

        const auto outcomes = processes.runAll();
        // The one that comes second may be turned away or may install after the first, depending
        // on timing, so both answers are accepted. At least one has to succeed.
        for (const auto& outcome : outcomes)
            EXPECT_TRUE (outcome == "installed" || outcome == "refused busy") << outcome;
        EXPECT_TRUE (outcomes.contains ("installed")) << outcomes.joinIntoString (", ");

        // Both bring the same archive, so the files must be equal whoever won; a mixture or a gap
        // shows here. The hidden entries checked next would be packs set aside during the
        // replacement and not removed.
        EXPECT_EQ (snapshot (library.packFolder ("Crowd")), pack.files);
        EXPECT_EQ (hiddenEntries (library.options.presetsFolder).joinIntoString (", "), "");
        EXPECT_EQ (library.scratch().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

TEST (LibraryProcesses, twoProcessesExportingOnePackToOneFileLeaveOneWholeArchive)
{
    PackLibrary library;
    std::map<juce::String, std::string> expected;
    // The archive keeps the pack's folder as the first part of each path, so the expected keys are
    // "Deep Cuts/" and the file name.
    for (const auto& preset : library.pack ("Deep Cuts").presets)
        expected["Deep Cuts/" + preset.file.getFileName()] = fileBytes (preset.file);
    for (int i = 0; i < 150; ++i)
    {
        // For i = 7 the file is P007.zorv while the preset inside is named P7.
        const auto file = library.packFolder ("Deep Cuts").getChildFile ("P" + juce::String (i).paddedLeft ('0', 3) + ".zorv");
        writePreset (file, "P" + juce::String (i));
        expected["Deep Cuts/" + file.getFileName()] = fileBytes (file);
    }

    // Bytes that don't compress keep each writer busy for a while.
    juce::MemoryBlock noise (1024 * 1024);
    // The fixed seed gives the same bytes in each run.
    juce::Random random (44);
    random.fillBitsRandomly (noise.getData(), noise.getSize());
    const auto sample = library.packFolder ("Deep Cuts").getChildFile ("sample.bin");
    sample.replaceWithData (noise.getData(), noise.getSize());
    expected["Deep Cuts/sample.bin"] = fileBytes (sample);

    const auto destination = library.folder.root.getChildFile ("out/Deep Cuts.zzorv");
    destination.getParentDirectory().createDirectory();

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        ProcessesOnOneLibrary processes (library.folder.root.getChildFile ("sync" + juce::String (round)));
        processes.start (exportTask (library, "Deep Cuts", destination));
        processes.start (exportTask (library, "Deep Cuts", destination));

        // Unlike two imports of one pack, neither export may be refused: both have to report
        // success for the same destination.
        EXPECT_EQ (processes.runAll().joinIntoString (", "), "exported, exported");
        // Both write the same content, so bytes of two writers mixed in one file would show as an
        // unreadable or differing archive.
        EXPECT_EQ (archiveContent (destination), expected);
        EXPECT_EQ (hiddenEntries (destination.getParentDirectory()).joinIntoString (", "), "");
        EXPECT_EQ (library.scratch().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

TEST (LibraryProcesses, anExportHoldsThePackAsItWasWhenAnotherProcessInstallsOneOfItsNameMeanwhile)
{
    PackLibrary library;
    const auto picture = library.thumbnails().getChildFile ("Deep Cuts.png");
    picture_test::write (picture, picture_test::png (40, 30, juce::Colours::teal));
    // The picture was written behind the library's back, so the list is read again before the pack
    // is exported.
    library.manager->reloadDatabase();

    const auto packFolder = library.packFolder ("Deep Cuts");
    std::map<juce::String, std::string> asItWas;
    for (const auto& [path, bytes] : snapshot (packFolder))
        asItWas["Deep Cuts/" + path] = bytes;
    // The picture lives outside the pack's folder but is expected inside it in the archive, under
    // the pack's name.
    asItWas["Deep Cuts/Deep Cuts.png"] = fileBytes (picture);

    // Once the export has looked at the pack, another process's install puts a pack of the same
    // name and files, and its picture, in their places (the one replaced is still being removed).
    auto installed = false;
    // The other process is played by this one: the action runs inside the export, at the first
    // creation of a file with ".zzorv" in its name. That fixes the moment, which a real second
    // process could not.
    const ppm::FileWriteFault installMeanwhile (ppm::FileWriteFault::Step::create, [&]
    {
        // The action runs at each matching creation, so the flag lets the swap happen once. A
        // second run would try to move the new pack to a name already taken.
        if (std::exchange (installed, true))
            return;
        // A failed ASSERT leaves only this action, not the test.
        ASSERT_TRUE (packFolder.moveFileTo (library.packFolder (".Deep Cuts.removing-1")));
        writePreset (packFolder.getChildFile ("Alpha.zorv"), "Alpha from elsewhere");
        writePreset (packFolder.getChildFile ("Beta.zorv"), "Beta from elsewhere");
        picture_test::write (picture, picture_test::png (40, 30, juce::Colours::red));
    }, ".zzorv");

    const auto destination = library.folder.root.getChildFile ("out/Deep Cuts.zzorv");
    ASSERT_TRUE (library.manager->exportPackToArchive (library.pack ("Deep Cuts"), destination));
    // Without this the test could pass with no swap having taken place.
    EXPECT_TRUE (installed);
    EXPECT_EQ (archiveContent (destination), asItWas);
}

TEST (LibraryProcesses, whatADeadProcessLeftInTheScratchFolderGoesOnceOldAndWhatALiveOneHoldsStays)
{
    PackLibrary library;
    const auto root = library.folder.root.getFullPathName();

    // The live and the dead processes have sync folders of their own, because one "go" releases a
    // whole group: the dead ones have to end while the live one still waits with its lock held.
    ProcessesOnOneLibrary live (library.folder.root.getChildFile ("live"));
    live.start ({ "hold", root });
    ProcessesOnOneLibrary dead (library.folder.root.getChildFile ("dead"));
    dead.start ({ "abandon", root });
    dead.start ({ "abandon", root });
    EXPECT_EQ (dead.runAll().joinIntoString (", "), "done, done");

    // Entries no task locked lie right in the scratch folder (a task died before it could).
    writeBytes (library.scratch().getChildFile ("Bass_unzipped/Bass/Low.zorv"), "x");
    writeBytes (library.scratch().getChildFile ("Bass.zzorv"), "x");

    struct Case
    {
        const char* what;
        juce::File entry;
        bool old, removed;
    };
    // An entry goes only if it is old and no process holds its lock. The first row is old but
    // locked and the third unlocked but new, so both stay; the second and fourth meet both
    // conditions.
    const Case cases[] = {
        { "a live process's task folder, old", juce::File (live.ready (0)), true, false },
        { "a dead process's task folder, old", juce::File (dead.ready (0)), true, true },
        { "a dead process's task folder, new", juce::File (dead.ready (1)), false, false },
        { "an old folder without a lock", library.scratch().getChildFile ("Bass_unzipped"), true, true },
        { "a new file", library.scratch().getChildFile ("Bass.zzorv"), false, false },
    };

    const auto anHourAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    for (const auto& c : cases)
    {
        // Stops the test if a process reported no folder: an empty path is not a child of the
        // scratch folder.
        ASSERT_TRUE (c.entry.isAChildOf (library.scratch())) << c.what;
        if (c.old)
        {
            // Set after all files are written, since adding an entry to a folder renews its
            // modification time and would make it new again.
            ASSERT_TRUE (c.entry.setLastModificationTime (anHourAgo)) << c.what;
        }
    }

    // Any task of any process tidies up as it makes its own folder.
    ImportRecorder recorder;
    EXPECT_TRUE (library.manager->importPackArchives ({ writeArchive (library.folder.root.getChildFile ("incoming/fresh.zzorv"), numberedPack ("Fresh", 2).zip) },
                                                      recorder.callbacks()));
    pumpMessages();

    for (const auto& c : cases)
        EXPECT_EQ (c.entry.exists(), ! c.removed) << c.what;

    // The live one removes its own folder when its task is over.
    EXPECT_EQ (live.runAll().joinIntoString (", "), "done");
    // The path was reported at the start, so it can still be asked about after the process has
    // ended.
    EXPECT_FALSE (juce::File (live.ready (0)).exists());
}
