// What a task left half done when its process died: the next start (or the next install or delete)
// finishes or undoes it. The tasks run in processes of their own (LibraryInAnotherProcess), which die
// at the chosen moment as a kill -9 would end them.
#include "LibraryProcessSupport.h"
#include "presets/FileWriteFault.h"
#include "presets/FolderEntries.h"
#include "presets/ScratchFolder.h"
#include "presets/StagingFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace preset_test;

namespace
{
/** The moment a task's process dies (or stops, for the test to end it). */
juce::String at (const char* step, const juce::String& namePart, const char* how = "die")
{
    // The fields are joined by tabs, so a name part with blanks stays one field: at ("rename",
    // "Deep Cuts") gives "at", "rename", "die", "Deep Cuts". The name part comes last although it
    // is the second parameter here.
    return juce::String ("at\t") + step + "\t" + how + "\t" + namePart;
}

/** Every entry named in the folder whose name starts with a dot, or every one, made an hour old:
    old enough to be taken for abandoned when nothing holds it. Links are aged as links. */
void ageEntries (const juce::File& folder, bool hiddenOnly = true)
{
    namespace fs = std::filesystem;
    // With an error code the iterator's constructor gives an empty walk for a folder that can't be
    // opened, instead of throwing, so a caller may pass a folder that is not there.
    std::error_code ignored;
    const timespec anHourAgo { ::time (nullptr) - 3600, 0 };
    // utimensat takes the access time first and the modification time second; both are set to the
    // same moment, 3600 seconds back.
    const timespec times[2] { anHourAgo, anHourAgo };
    // The walk does not go down into sub-folders: what lies inside an aged folder keeps its own
    // times, and a caller that needs those old too must age that folder as well, as ageLeftovers
    // does for the packs.
    for (const auto& entry : fs::directory_iterator (fs::path (folder.getFullPathName().toStdString()), ignored))
        if (! hiddenOnly || entry.path().filename().string().front() == '.')
            ::utimensat (AT_FDCWD, entry.path().c_str(), times, AT_SYMLINK_NOFOLLOW);
}

/** The hidden folders directly in the folder that hold no mark of the library's and that no task
    folder in the scratch root names as a staging folder its task was making. */
juce::StringArray unmarkedUnrecordedHiddenFolders (const juce::File& folder, const juce::File& scratchRoot)
{
    // Names only, without their folders: they are compared below with the names of entries in the
    // one folder given.
    std::set<std::string> recorded;
    for (const auto& task : scratchRoot.findChildFiles (juce::File::findDirectories, false))
    {
        std::error_code ignored;
        // The record is a symbolic link whose target is the staging folder's path. Reading the
        // link works even when that folder was not made yet or is gone, which is the very case of
        // a task killed just after recording.
        const auto target = std::filesystem::read_symlink (task.getChildFile (ppm::ScratchFolder::stagingRecordName).getFullPathName().toStdString(),
                                                           ignored);
        // A task folder without a record makes read_symlink fail; that is an ordinary state and
        // the folder adds nothing to the set.
        if (! ignored)
            recorded.insert (target.filename().string());
    }

    juce::StringArray found;
    // Links are followed here because the presets folder may itself be a link to a folder on
    // another file system; what is asked for is the entries behind it.
    const auto open = ppm::OpenFolder::open (folder, ppm::OpenFolder::Links::follow);
    // Names are compared as bytes and become a string only for the report. An entry is reported
    // when four things hold together: it is a folder, it starts with a dot, it carries no valid
    // mark for its name, and no task recorded it. A file starting with a dot is therefore passed
    // over.
    for (const auto& entry : open.entries (ppm::FolderEntries::maxEntriesPerFolder))
        if (entry.kind == ppm::FolderEntry::Kind::folder && entry.bytes.front() == '.'
            && ! ppm::StagingFolder::isMarked (open.child (entry.bytes), entry.bytes) && recorded.count (entry.bytes) == 0)
            found.add (juce::String::fromUTF8 (entry.bytes.data(), (int) entry.bytes.size()));
    return found;
}

/** A library whose "Deep Cuts" holds presets of its own, with an archive that replaces it with other
    ones, an archive of a new pack, and a folder to export to; its presets folder a link to the
    folder elsewhere, when one is given. */
struct InterruptedLibrary
{
    // Nothing is interrupted here: this sets up the state before a task runs. The tests then start
    // a process on the same root folder, let it die, and compare the disk with oldDeepCuts or with
    // the files of the archives.
    explicit InterruptedLibrary (const juce::File& presetsElsewhere = {}) : library (presetsElsewhere)
    {
        // The padding gives Old000.zorv to Old019.zorv, so the cases that stop a removal at
        // "Old010" have a file of that name to stop at, with others beside it.
        for (int i = 0; i < 20; ++i)
            writePreset (library.packFolder ("Deep Cuts").getChildFile ("Old" + juce::String (i).paddedLeft ('0', 3) + ".zorv"), "Old " + juce::String (i));
        // Taken after the twenty presets are written, so it also covers the presets the library's
        // own setup put in the pack. It must come before a task runs, since it is what "undone" is
        // measured against.
        oldDeepCuts = snapshot (library.packFolder ("Deep Cuts"));
        writeArchive (deepCutsArchive, newDeepCuts.zip);
        writeArchive (freshArchive, fresh.zip);
        out.createDirectory();
    }

    juce::StringArray task (const juce::String& verb, const juce::StringArray& arguments) const
    {
        // The order is verb, root folder, then the verb's own arguments: task ("delete", { "Deep
        // Cuts" }) gives three lines with the root in the middle. Tests append the moment of death
        // and "no-flags" after these.
        juce::StringArray lines { verb, library.folder.root.getFullPathName() };
        lines.addArray (arguments);
        return lines;
    }

    /** What a new process on the library lists, once what it tidies up at its start is over. */
    juce::String nextStart (const juce::String& label)
    {
        // The label names a folder of this start's own under the root. Starts on one fixture are
        // given different labels, so that a later start does not run in the folder of an earlier
        // one.
        ProcessesOnOneLibrary next (library.folder.root.getChildFile ("start-" + label));
        next.start (task ("list", {}));
        return next.runAll().joinIntoString (" | ");
    }

    /** Everything hidden that any task could have left, made old. */
    void ageLeftovers()
    {
        ageEntries (library.options.presetsFolder);
        ageEntries (library.options.settingsFolder);
        ageEntries (library.thumbnails());
        ageEntries (out);
        // Here entries without a dot are aged too: the tasks' folders in the scratch root have
        // plain names such as "import-" or "export-" and something after it.
        ageEntries (library.scratch(), false);
        // A preset saved into a pack has its temporary in the pack itself, one level below what
        // was aged above. The search takes in hidden folders, so dot entries directly inside a
        // staging folder are aged as well.
        for (const auto& pack : library.options.presetsFolder.findChildFiles (juce::File::findDirectories, false))
            ageEntries (pack);
    }

    /** Whatever starts with a dot in the folders a task writes to. */
    juce::StringArray leftovers() const
    {
        juce::StringArray found;
        // The folder's name goes in front, so that a failed comparison tells where a leftover
        // lies, and a test can expect, say, "out/.User.zzorv.part-" rather than just a file name.
        for (const auto& folder : { library.options.presetsFolder, library.options.settingsFolder, library.thumbnails(), out })
            for (const auto& name : hiddenEntries (folder))
                found.add (folder.getFileName() + "/" + name);
        // Hidden folders are skipped here because the loop above has already listed them by name.
        // Going into them as well would count one staging folder several times and upset the tests
        // that expect an exact number.
        for (const auto& pack : library.options.presetsFolder.findChildFiles (juce::File::findDirectories, false))
            if (! pack.getFileName().startsWithChar ('.'))
                for (const auto& name : hiddenEntries (pack))
                    found.add (pack.getFileName() + "/" + name);
        // In the scratch root whatever is there counts, hidden or not: once its tasks are over and
        // tidied up after, it should be empty.
        for (const auto& task : library.scratch().findChildFiles (juce::File::findFilesAndDirectories, false))
            found.add ("tmp_op/" + task.getFileName());
        return found;
    }

    // Declared before the files below because their initialisers use its root folder, and members
    // are initialised in the order of their declaration. Moving it down would build those paths
    // from a library not constructed yet.
    PackLibrary library;
    std::map<juce::String, std::string> oldDeepCuts;
    const PackArchiveFiles newDeepCuts = numberedPack ("Deep Cuts", 20);
    const PackArchiveFiles fresh = numberedPack ("Fresh", 20);
    const juce::File deepCutsArchive = library.folder.root.getChildFile ("incoming/deep.zzorv");
    const juce::File freshArchive = library.folder.root.getChildFile ("incoming/fresh.zzorv");
    const juce::File out = library.folder.root.getChildFile ("out");
};

// The state a case expects the pack to end in: the user's files untouched, the archive's files in
// their place, or no folder. The first two look the same in a list of pack names, so a test has to
// compare the pack's files to tell them apart.
enum class DeepCuts
{
    old,
    replaced,
    gone
};

// Builds the text a listing process should print, and since it is compared as one string, the
// order of the names counts too: listed (DeepCuts::gone, true) is "INIT, Factory, User, Fresh".
// DeepCuts::old and DeepCuts::replaced give the same text.
juce::String listed (DeepCuts deepCuts, bool fresh)
{
    juce::StringArray names { "INIT", "Factory", "User" };
    if (deepCuts != DeepCuts::gone)
        names.add ("Deep Cuts");
    if (fresh)
        names.add ("Fresh");
    return names.joinIntoString (", ");
}
} // namespace

// Each case runs in a library of its own and has two starts after the death: one while the
// leftovers are new, when the user's packs must already be listed, and one after they were aged,
// when nothing hidden may remain. The files are compared after the second, as by then the task
// must be wholly finished or wholly undone.
TEST (LibraryLeftovers, aTaskInterruptedAtAnyRenameOrCopyIsFinishedOrUndoneAtTheNextStart)
{
    enum class Task
    {
        replaceDeepCuts,
        installFresh,
        deleteDeepCuts,
        exportDeepCuts,
        saveMetadata,
        savePreset
    };

    // The step and the name part choose the moment of death through at; deepCuts and fresh are the
    // state expected after the last start, not at the moment of death.
    struct Case
    {
        const char* label;
        Task task;
        bool withoutRenameFlags; // ext2, FUSE: the pack replaced steps aside first
        const char* step;
        const char* namePart;
        DeepCuts deepCuts;
        bool fresh;
        bool presetsElsewhere = false; // the presets folder a link to another file system than the settings'
    };
    // The turning point of an install is "placed": a task that dies earlier is undone, even with
    // the user's pack set aside, and one that dies from there on is finished. So "rename" of "Deep
    // Cuts" expects the old pack and "placed" the replaced one. A delete is finished once the pack
    // has moved out. Exports and saves die before their file takes its name and are undone.
    const Case cases[] = {
        { "replace: copying the pack", Task::replaceDeepCuts, false, "create", "P010", DeepCuts::old, false },
        { "replace: before the exchange", Task::replaceDeepCuts, false, "rename", "Deep Cuts", DeepCuts::old, false },
        { "replace: after the exchange", Task::replaceDeepCuts, false, "placed", "Deep Cuts", DeepCuts::replaced, false },
        { "replace: removing the pack replaced", Task::replaceDeepCuts, false, "removing", "Old010", DeepCuts::replaced, false },
        { "replace by renames: copying the pack", Task::replaceDeepCuts, true, "create", "P010", DeepCuts::old, false },
        { "replace by renames: before the user's pack steps aside", Task::replaceDeepCuts, true, "rename", "Deep Cuts", DeepCuts::old, false },
        { "replace by renames: the user's pack set aside", Task::replaceDeepCuts, true, "setAside", "Deep Cuts", DeepCuts::old, false },
        { "replace by renames: after the new pack took its place", Task::replaceDeepCuts, true, "placed", "Deep Cuts", DeepCuts::replaced, false },
        { "replace by renames: removing the pack replaced", Task::replaceDeepCuts, true, "removing", "Old010", DeepCuts::replaced, false },
        { "new pack: copying it", Task::installFresh, false, "create", "P010", DeepCuts::old, false },
        { "new pack: in its place", Task::installFresh, false, "placed", "Fresh", DeepCuts::old, true },
        { "new pack by renames: in its place", Task::installFresh, true, "placed", "Fresh", DeepCuts::old, true },
        { "delete: moved out", Task::deleteDeepCuts, false, "movedOut", "Deep Cuts", DeepCuts::gone, false },
        { "delete: emptying", Task::deleteDeepCuts, false, "removing", "Old010", DeepCuts::gone, false },
        { "delete by renames: emptying", Task::deleteDeepCuts, true, "removing", "Old010", DeepCuts::gone, false },
        { "export: writing the archive", Task::exportDeepCuts, false, "write", "Deep Cuts.zzorv", DeepCuts::old, false },
        { "export: before the archive takes its name", Task::exportDeepCuts, false, "rename", "Deep Cuts.zzorv", DeepCuts::old, false },
        { "metadata save: before it takes its name", Task::saveMetadata, false, "rename", "preset_metadata", DeepCuts::old, false },
        { "preset save in a pack: writing it", Task::savePreset, false, "write", "Dying.zorv", DeepCuts::old, false },
        { "packs on another disk, replace: after the exchange", Task::replaceDeepCuts, false, "placed", "Deep Cuts", DeepCuts::replaced, false, true },
        { "packs on another disk, replace by renames: the user's pack set aside", Task::replaceDeepCuts, true, "setAside", "Deep Cuts",
          DeepCuts::old, false, true },
        { "packs on another disk, new pack: in its place", Task::installFresh, false, "placed", "Fresh", DeepCuts::old, true, true },
        { "packs on another disk, delete: moved out", Task::deleteDeepCuts, false, "movedOut", "Deep Cuts", DeepCuts::gone, false, true },
        { "packs on another disk, delete: emptying", Task::deleteDeepCuts, false, "removing", "Old010", DeepCuts::gone, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Declared before the fixture so that it is destroyed after it: the library's presets
        // folder may be a link into this one. It is made for each case, though only those with
        // presetsElsewhere use it.
        FolderOnAnotherFileSystem elsewhere;
        if (c.presetsElsewhere && ! elsewhere.folder)
        {
            std::cout << "note: no other file system for the presets folder here: " << c.label << " is left out\n";
            // A machine with a single file system can't run this case. It is passed over with a
            // note in the output instead of failing the test.
            continue;
        }
        InterruptedLibrary fixture (c.presetsElsewhere ? *elsewhere.folder : juce::File());
        const auto destination = fixture.out.getChildFile ("Deep Cuts.zzorv");

        juce::StringArray arguments;
        // The first string of each list is the verb and the rest are its arguments; they are
        // parted again below, where the library's root goes between them.
        switch (c.task)
        {
            case Task::replaceDeepCuts: arguments = { "import", fixture.deepCutsArchive.getFullPathName() }; break;
            case Task::installFresh:    arguments = { "import", fixture.freshArchive.getFullPathName() }; break;
            case Task::deleteDeepCuts:  arguments = { "delete", "Deep Cuts" }; break;
            case Task::exportDeepCuts:  arguments = { "export", "Deep Cuts", destination.getFullPathName() }; break;
            case Task::saveMetadata:    arguments = { "deactivate", "User" }; break;
            case Task::savePreset:      arguments = { "save", "User", "Dying" }; break;
        }
        // The pointer and the count skip the verb: { "export", "Deep Cuts", path } becomes the
        // verb "export" and two arguments, { "deactivate", "User" } one argument.
        auto task = fixture.task (arguments[0], { arguments.begin() + 1, arguments.size() - 1 });
        task.add (at (c.step, c.namePart));
        if (c.withoutRenameFlags)
            task.add ("no-flags");

        ProcessesOnOneLibrary dying (fixture.library.folder.root.getChildFile ("dying"));
        dying.start (task);
        // This guards the rest of the case. If the step were never reached, the task would run to
        // its end, and the checks for a finished task could pass without anything having been
        // interrupted.
        ASSERT_EQ (dying.runAll().joinIntoString (""), "no result (ended with -1)") << "the task died at that moment";

        // At once, with what was left still new: every pack of the user is there, a pack set aside
        // included.
        EXPECT_EQ (fixture.nextStart ("at-once"), listed (c.deepCuts == DeepCuts::gone ? DeepCuts::gone : DeepCuts::old, c.fresh));

        // Once old enough to be nobody's, nothing of the task is left.
        fixture.ageLeftovers();
        EXPECT_EQ (fixture.nextStart ("later"), listed (c.deepCuts, c.fresh));
        // An empty text rather than a count, so that a failure prints the names of what stayed
        // behind.
        EXPECT_EQ (fixture.leftovers().joinIntoString (", "), "");

        const auto deepCuts = fixture.library.packFolder ("Deep Cuts");
        switch (c.deepCuts)
        {
            case DeepCuts::old:      EXPECT_EQ (snapshot (deepCuts), fixture.oldDeepCuts); break;
            case DeepCuts::replaced: EXPECT_EQ (snapshot (deepCuts), fixture.newDeepCuts.files); break;
            case DeepCuts::gone:     EXPECT_FALSE (deepCuts.exists()); break;
        }
        if (c.fresh)
        {
            EXPECT_EQ (snapshot (fixture.library.packFolder ("Fresh")), fixture.fresh.files);
        }
        // Holds for every case: the two exports die before the archive takes its name, and the
        // other tasks don't write there. A half-written archive under the final name would show
        // here.
        EXPECT_FALSE (destination.exists());
    }
}

// The danger is a hidden folder that no later start could know as the library's own: it has
// neither a mark nor a record. The test looks for one right after the death and again after a
// start, then checks that ageing lets everything go. In each case the task dies before the user's
// pack is touched.
TEST (LibraryLeftovers, aTaskKilledWhileItMakesAStagingFolderLeavesNoneUnmarkedThatItDidNotRecordAndNothingOnceOld)
{
    struct Task
    {
        const char* label;
        const char* verb;
        // A function, because the archives' paths depend on a fixture that is made afresh for each
        // case and does not exist when this table is built.
        std::function<juce::String (const InterruptedLibrary&)> argument;
        // It ends at the dash, before the part that differs from run to run, and is what the dying
        // process compares with the name of its staging folder.
        const char* staging; // what its staging folder's name holds
    };
    const Task tasks[] = {
        { "replace", "import", [] (const InterruptedLibrary& l) { return l.deepCutsArchive.getFullPathName(); }, "Deep Cuts.incoming-" },
        { "new pack", "import", [] (const InterruptedLibrary& l) { return l.freshArchive.getFullPathName(); }, "Fresh.incoming-" },
        { "delete", "delete", [] (const InterruptedLibrary&) { return juce::String ("Deep Cuts"); }, "Deep Cuts.removing-" },
    };

    // With the presets folder on another file system than the settings folder (a link to another
    // disk), the staging folder is made in its place, its name recorded first.
    for (const auto presetsElsewhere : { false, true })
    {
        FolderOnAnotherFileSystem elsewhere;
        if (presetsElsewhere && ! elsewhere.folder)
        {
            std::cout << "note: no other file system for the presets folder here: that half of the cases is left out\n";
            continue;
        }

        for (const auto& t : tasks)
        {
            // In the order a task reaches them: the name recorded, the folder made but without its
            // mark, the mark written, the folder ready for use.
            for (const auto* step : { "recorded", "unmarked", "marked", "staged" })
            {
                if (! presetsElsewhere && juce::String (step) == "recorded")
                    continue; // nothing is recorded where the folder is renamed into its place

                SCOPED_TRACE (juce::String (t.label) + " killed at " + step + (presetsElsewhere ? ", the packs on another disk" : ""));
                // One outer folder on the other file system serves the whole half, so each label
                // and step gets a sub-folder of its own, such as "delete/marked". Without that a
                // case would find the packs and leftovers of the one before.
                InterruptedLibrary fixture (presetsElsewhere ? elsewhere.folder->getChildFile (t.label).getChildFile (step) : juce::File());
                const auto& presets = fixture.library.options.presetsFolder;
                const auto scratch = fixture.library.scratch();

                auto task = fixture.task (t.verb, { t.argument (fixture) });
                task.add (at (step, t.staging));
                ProcessesOnOneLibrary dying (fixture.library.folder.root.getChildFile ("dying"));
                dying.start (task);
                ASSERT_EQ (dying.runAll().joinIntoString (""), "no result (ended with -1)") << "the task died at that moment";
                // Checked before another process runs, since a start could tidy up the very folder
                // this is looking for.
                EXPECT_EQ (unmarkedUnrecordedHiddenFolders (presets, scratch).joinIntoString (", "), "");

                // The old pack is expected for "delete" too: at these steps its staging folder is
                // only being made and the pack has not moved into it.
                EXPECT_EQ (fixture.nextStart ("at-once"), listed (DeepCuts::old, false));
                EXPECT_EQ (unmarkedUnrecordedHiddenFolders (presets, scratch).joinIntoString (", "), "");

                fixture.ageLeftovers();
                EXPECT_EQ (fixture.nextStart ("later"), listed (DeepCuts::old, false));
                EXPECT_EQ (fixture.leftovers().joinIntoString (", "), "");
                EXPECT_EQ (snapshot (fixture.library.packFolder ("Deep Cuts")), fixture.oldDeepCuts);
            }
        }
    }
}

// The states are built by hand in this process instead of by killing one, because several of them
// are things a user does after the death. Each case changes the recorded folder and then runs the
// tidying up once.
TEST (LibraryLeftovers, aStagingFolderADeadTaskRecordedGoesOnlyWhileUnmarkedAndUntouchedWhereItWasRecorded)
{
    namespace fs = std::filesystem;
    // Cuts the mark at its end, so what remains is a true beginning of it, as a write broken off
    // would leave: nothing at all, or the first half. The bytes are read first because the length
    // is needed.
    const auto truncateMark = [] (const juce::File& staging, bool keepHalf)
    {
        const auto mark = staging.getChildFile (ppm::StagingFolder::markName);
        const auto bytes = fileBytes (mark);
        fs::resize_file (mark.getFullPathName().toStdString(), keepHalf ? bytes.size() / 2 : 0);
    };

    struct Case
    {
        const char* label;
        // What the task had got to, or what happened to its folder since; given the folder and the
        // presets folder it is in.
        std::function<void (const juce::File& staging, const juce::File& presets)> change;
        bool goes;
    };
    // A recorded folder goes only if it is still the folder that was made, in the same presets
    // folder, holding nothing but a missing, empty or partly written mark. Half a mark alone goes;
    // half a mark with "notes.txt" beside it stays. A mark of other bytes is not a beginning of
    // the true one, so that folder stays too.
    const Case cases[] = {
        { "made, nothing written in it yet", [] (const juce::File& f, const juce::File&) { f.getChildFile (ppm::StagingFolder::markName).deleteFile(); }, true },
        { "its mark begun", [&] (const juce::File& f, const juce::File&) { truncateMark (f, false); }, true },
        { "half its mark written", [&] (const juce::File& f, const juce::File&) { truncateMark (f, true); }, true },
        { "its whole mark written: left to the rules of marked folders", [] (const juce::File&, const juce::File&) {}, false },
        { "a mark of other bytes",
          [] (const juce::File& f, const juce::File&) { f.getChildFile (ppm::StagingFolder::markName).replaceWithText ("staged by the user"); }, false },
        { "half its mark and a file of the user's",
          [&] (const juce::File& f, const juce::File&)
          {
              truncateMark (f, true);
              writeBytes (f.getChildFile ("notes.txt"), "the user's");
          },
          false },
        { "an empty folder of the user's in it",
          [] (const juce::File& f, const juce::File&)
          {
              f.getChildFile (ppm::StagingFolder::markName).deleteFile();
              f.getChildFile ("Sub").createDirectory();
          },
          false },
        { "a file of the user's in its place",
          [] (const juce::File& f, const juce::File&)
          {
              ppm::StagingFolder::removeWhole (f);
              writeBytes (f, "the user's");
          },
          false },
        { "a link in its place to an empty folder",
          [] (const juce::File& f, const juce::File& presets)
          {
              ppm::StagingFolder::removeWhole (f);
              presets.getSiblingFile ("Empty").createDirectory();
              presets.getSiblingFile ("Empty").createSymbolicLink (f, false);
          },
          false },
        { "the presets folder moved away and another made in its place, with an empty folder of that name",
          [] (const juce::File& f, const juce::File& presets)
          {
              ASSERT_TRUE (presets.moveFileTo (presets.getSiblingFile ("moved")));
              f.createDirectory();
          },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        TemporaryFolder temporary;
        const auto presets = temporary.root.getChildFile ("presets");
        presets.createDirectory();

        // A marked staging folder, as a task makes one, changed as the case says; the task's folder
        // names it and is left as a task that died leaves it.
        auto made = ppm::StagingFolder::make (presets, "Deep Cuts", ppm::StagingName::Step::incoming, temporary.work());
        ASSERT_NE (made, nullptr);
        // The path is fetched while the object exists. The call to keep must come before reset, or
        // the folder would go with the object and the case would have nothing to change.
        const auto staging = made->getFolder();
        made->keep();
        made.reset();
        auto scratch = ppm::ScratchFolder::make (temporary.work());
        ASSERT_NE (scratch, nullptr);
        ASSERT_TRUE (scratch->recordStagingFolder (staging));
        scratch->abandon();
        // After the recording, so that the record speaks of the folder as it was made. In the case
        // of the moved presets folder, the path recorded then leads to a different folder of the
        // same name.
        c.change (staging, presets);
        // The work folder is left out of the comparison because the task's folder in it is
        // expected to go in every case, whatever becomes of the staging folder.
        const auto before = snapshot (temporary.root, temporary.work());

        // Only the task's folder is aged. The staging folder keeps its recent time, so the cases
        // that expect it to go also show that the age of the task's folder decides.
        ageEntries (temporary.work(), false);
        ppm::ScratchFolder::removeAbandoned (temporary.work());

        auto expected = before;
        // Takes the staging folder and whatever lies in it out of the expected files, and nothing
        // else. Erasing from a map makes the iterator invalid, so the loop goes on from the one
        // erase returns.
        if (c.goes)
            for (auto it = expected.begin(); it != expected.end();)
                it = it->first.startsWith (staging.getRelativePathFrom (temporary.root)) ? expected.erase (it) : std::next (it);
        EXPECT_EQ (snapshot (temporary.root, temporary.work()), expected);
        EXPECT_EQ (temporary.work().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "the task's folder goes all the same";
    }

    // While a live task holds it, an empty one stays however old.
    TemporaryFolder temporary;
    // Empty and without a mark, this is the same state as the first case above, which goes. The
    // lock held on it is the one thing that keeps it.
    const auto staging = temporary.root.getChildFile ("presets/.Deep Cuts.incoming-1-2");
    ASSERT_TRUE (staging.createDirectory());
    auto scratch = ppm::ScratchFolder::make (temporary.work());
    ASSERT_NE (scratch, nullptr);
    ASSERT_TRUE (scratch->recordStagingFolder (staging));
    scratch->abandon();
    // It has to be a named variable: the lock must last until the tidying up below is over, and a
    // temporary would let go of it at the end of this line.
    const auto held = ppm::EntryLock::hold (staging);
    ageEntries (temporary.work(), false);
    ppm::ScratchFolder::removeAbandoned (temporary.work());
    EXPECT_TRUE (staging.isDirectory());
}

// With the dot in front and ".incoming-" behind, the 240 bytes become 251, which leaves 4 of the
// usual 255 for the part that makes the name unique. The hidden name therefore can't carry the
// whole pack name, and the pack must still come back under all of it.
TEST (LibraryLeftovers, aPackSetAsideUnderTheLongestNameComesBackUnderItsWholeName)
{
    // 240 bytes: with what a staging name adds it would be longer than a name may be.
    const auto name = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 120);
    InterruptedLibrary fixture;
    writePreset (fixture.library.packFolder (name).getChildFile ("Mine.zorv"), "Mine");
    const auto mine = snapshot (fixture.library.packFolder (name));
    const auto archive = writeArchive (fixture.library.folder.root.getChildFile ("incoming/long.zzorv"), numberedPack (name, 3).zip);

    ProcessesOnOneLibrary dying (fixture.library.folder.root.getChildFile ("dying"));
    auto task = fixture.task ("import", { archive.getFullPathName() });
    // One letter is enough to match and holds whether the step is given the whole name or a
    // shortened one.
    task.add (at ("setAside", juce::String::fromUTF8 ("\xc3\xa9")));
    // The set-aside step belongs to the way by renames; where two folders can be exchanged in one
    // step, the user's pack is not moved away first and the task would not stop here.
    task.add ("no-flags");
    dying.start (task);
    ASSERT_EQ (dying.runAll().joinIntoString (""), "no result (ended with -1)");
    EXPECT_FALSE (fixture.library.packFolder (name).exists()) << "set aside when the task died";

    EXPECT_EQ (fixture.nextStart ("at-once"), listed (DeepCuts::old, false) + ", " + name);
    EXPECT_EQ (snapshot (fixture.library.packFolder (name)), mine);
    // Nothing was aged before that start: once the pack is back in its place, its staging folder
    // goes at once and does not wait to be old.
    EXPECT_EQ (hiddenEntries (fixture.library.options.presetsFolder).joinIntoString (", "), "");
}

// Runs in two phases on the same leftovers: first with their owners stopped but alive, when age
// must not matter, then with the owners killed, when the same start must restore the pack set
// aside and remove the rest.
TEST (LibraryLeftovers, killedMidDeleteInstallAndExportNothingIsTouchedWhileTheyLiveAndAllIsRightAfter)
{
    InterruptedLibrary fixture;
    auto& library = fixture.library;
    for (int i = 0; i < 200; ++i)
        writePreset (library.packFolder ("Big").getChildFile ("B" + juce::String (i).paddedLeft ('0', 3) + ".zorv"), "B" + juce::String (i));
    const auto destination = fixture.out.getChildFile ("User.zzorv");

    // Three processes stopped in the middle of their tasks, the install on a file system without
    // RENAME_EXCHANGE with the user's pack set aside.
    ProcessesOnOneLibrary tasks (library.folder.root.getChildFile ("tasks"));
    auto deleting = fixture.task ("delete", { "Big" });
    // "pause" rather than "die": a stopped process still holds its locks, and that is how another
    // process can tell its folders from abandoned ones.
    deleting.add (at ("removing", "B100", "pause"));
    auto installing = fixture.task ("import", { fixture.deepCutsArchive.getFullPathName() });
    installing.add (at ("setAside", "Deep Cuts", "pause"));
    installing.add ("no-flags");
    auto exporting = fixture.task ("export", { "User", destination.getFullPathName() });
    exporting.add (at ("write", "User.zzorv", "pause"));
    // The order gives each task its number for paused and kill below: 0 deletes, 1 installs, 2
    // exports.
    for (const auto& task : { deleting, installing, exporting })
        tasks.start (task);
    tasks.go();
    // All three must have come to their stop before the folders are read; otherwise the names
    // listed next would depend on how far each process had got.
    for (size_t i = 0; i < 3; ++i)
        ASSERT_TRUE (tasks.paused (i)) << i;

    // Each hidden name says which pack or file it holds and for which step.
    const auto sorted = [] (juce::StringArray names)
    {
        // A folder's entries come in no fixed order, so two lists of the same names are sorted
        // before they are compared.
        names.sort (false);
        return names.joinIntoString (", ");
    };
    const auto staged = fixture.leftovers();
    // One hidden folder for the delete, a staging folder and a task folder for the install, and a
    // temporary and a task folder for the export: 1 + 2 + 2.
    ASSERT_EQ (staged.size(), 5) << staged.joinIntoString (", ");
    for (const auto* expected : { "Vandrelith/.Big.removing-", "Vandrelith/.Deep Cuts.incoming-", "out/.User.zzorv.part-", "tmp_op/export-",
                                  "tmp_op/import-" })
        EXPECT_TRUE (std::any_of (staged.begin(), staged.end(), [expected] (const juce::String& name) { return name.startsWith (expected); }))
            << expected << " in " << staged.joinIntoString (", ");

    // However old, what live tasks hold stays as it is, the pack set aside included.
    fixture.ageLeftovers();
    // "Deep Cuts" is missing because the stopped install has it set aside, and "Big" because the
    // delete has moved it out. Bringing either back now would break a task still under way.
    EXPECT_EQ (fixture.nextStart ("while-alive"), "INIT, Factory, User");
    EXPECT_EQ (sorted (fixture.leftovers()), sorted (staged));

    // The leftovers were aged above and the stopped tasks wrote nothing since, so the one start
    // that follows finds them both old and free.
    for (size_t i = 0; i < 3; ++i)
        tasks.kill (i);

    // The user's pack comes back at once; the rest goes once old.
    EXPECT_EQ (fixture.nextStart ("after"), "INIT, Factory, User, Deep Cuts");
    EXPECT_EQ (snapshot (library.packFolder ("Deep Cuts")), fixture.oldDeepCuts);
    EXPECT_FALSE (library.packFolder ("Big").exists());
    EXPECT_FALSE (destination.exists());
    EXPECT_EQ (fixture.leftovers().joinIntoString (", "), "");
}

// Here the tidying up is not done by a new start. The fixture's library is already open when the
// other process dies, and its next delete or install has to deal with the leftovers on the way.
TEST (LibraryLeftovers, theNextInstallOrDeleteOfARunningLibraryFinishesOrUndoesWhatADeadTaskLeft)
{
    struct Case
    {
        const char* label;
        // "deep" stands for the path of the archive that replaces "Deep Cuts", which is known only
        // once the fixture is made; it is put in where the task is built.
        juce::StringArray dyingTask; // verb and arguments
        const char* step;
        const char* namePart;
        bool deleteNext; // else an install
    };
    const Case cases[] = {
        { "a pack set aside, then a delete", { "import", "deep" }, "setAside", "Deep Cuts", true },
        { "a pack set aside, then an install", { "import", "deep" }, "setAside", "Deep Cuts", false },
        { "a pack half removed, then an install", { "delete", "Deep Cuts" }, "removing", "Old010", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        InterruptedLibrary fixture;
        auto& library = fixture.library;

        auto task = fixture.task (c.dyingTask[0], { c.dyingTask[1] == "deep" ? fixture.deepCutsArchive.getFullPathName() : c.dyingTask[1] });
        task.add (at (c.step, c.namePart));
        task.add ("no-flags");
        ProcessesOnOneLibrary dying (library.folder.root.getChildFile ("dying"));
        dying.start (task);
        ASSERT_EQ (dying.runAll().joinIntoString (""), "no result (ended with -1)");
        fixture.ageLeftovers();

        // This library started before the task died.
        // (The import's own scratch folder goes with the next import or export, or the next start.)
        if (c.deleteNext)
        {
            // A different pack is deleted on purpose, so that what happens to "Deep Cuts" can come
            // only from the tidying up.
            ASSERT_TRUE (library.manager->deletePack (library.pack ("User")));
        }
        else
        {
            ImportRecorder recorder;
            ASSERT_TRUE (library.manager->importPackArchives ({ fixture.freshArchive }, recorder.callbacks()));
        }
        // The wait comes before the reload, so that the packs are listed from what is on disk when
        // the library's work is done.
        waitForLibraryWork();
        library.manager->reloadDatabase();

        // A pack set aside belongs to an install that is undone, so it returns; a pack being
        // removed belongs to a delete that is finished, so it is gone.
        const auto deepCutsStays = juce::String (c.step) == "setAside";
        EXPECT_EQ (library.findPack ("Deep Cuts") != nullptr, deepCutsStays);
        if (deepCutsStays)
        {
            EXPECT_EQ (snapshot (library.packFolder ("Deep Cuts")), fixture.oldDeepCuts);
        }
        // Only the presets folder is looked at, since the dead import's scratch folder may still
        // be there at this point.
        EXPECT_EQ (hiddenEntries (library.options.presetsFolder).joinIntoString (", "), "");
    }
}

// Both ways a task folder can go are tried: by the object that made it, and by the tidying up of a
// folder it finds. A hook runs as the lock file is about to be removed and looks whether this
// process still has it open.
TEST (LibraryLeftovers, aTaskFolderLetsGoOfItsLockBeforeItsLockFileGoes)
{
    // A FUSE file system keeps a file removed while it is open, and its folder can't go then.
    PackLibrary library;
    for (const auto abandoned : { false, true })
    {
        SCOPED_TRACE (abandoned ? "tidying up after a dead task" : "its own task");
        std::unique_ptr<ppm::ScratchFolder> scratch;
        auto folder = library.scratch().getChildFile ("import-Dead01");
        if (! abandoned)
        {
            scratch = ppm::ScratchFolder::make (library.scratch());
            ASSERT_NE (scratch, nullptr);
            folder = scratch->getFolder();
        }
        writeBytes (folder.getChildFile ("unpacked/Low.zorv"), "x");
        if (abandoned)
        {
            // As a process that died leaves it: its lock free, old.
            writeBytes (folder.getChildFile (ppm::ScratchFolder::lockName), "");
            ageEntries (library.scratch(), false);
        }
        // The full path, because it is compared below with the paths the system reports for open
        // files.
        const auto lockFile = folder.getChildFile (ppm::ScratchFolder::lockName).getFullPathName().toStdString();

        auto lockGoes = 0;
        auto openWhileGoing = 0;
        // The last argument limits the hook to the lock file, so the removal of "Low.zorv" is not
        // counted.
        const ppm::FileWriteFault watch (ppm::FileWriteFault::Step::removing, [&]
        {
            ++lockGoes;
            std::error_code ignored;
            // On Linux this folder has one link for each open file of the process, and the link's
            // target is the file's path. A descriptor that can't be read gives an empty path,
            // which doesn't match.
            for (const auto& descriptor : std::filesystem::directory_iterator ("/proc/self/fd", ignored))
                if (std::filesystem::read_symlink (descriptor.path(), ignored).string() == lockFile)
                    ++openWhileGoing;
        }, ppm::ScratchFolder::lockName);

        if (abandoned)
            ppm::ScratchFolder::removeAbandoned (library.scratch());
        else
            scratch->remove();

        EXPECT_FALSE (folder.exists());
        // Without this the next check would mean little: had the hook not run at all, the count of
        // open locks would be 0 as well.
        EXPECT_EQ (lockGoes, 1);
        EXPECT_EQ (openWhileGoing, 0);
    }
}

// A name is no proof of ownership. The user's entries copy the library's own names closely, are
// made as old as leftovers, and then go through starts, an export and an install; they must come
// out byte for byte the same and never show in the list of packs.
TEST (LibraryLeftovers, whatTheUserNamedLikeALeftoverStaysWhateverItsAgeAndNothingOfItShowsAsAPack)
{
    InterruptedLibrary fixture;
    const auto& presets = fixture.library.options.presetsFolder;
    // A real pack of this name makes the case of ".Pack 002.incoming-backup" a hard one: the
    // backup looks like the staging of an install for a pack that is there.
    writePreset (fixture.library.packFolder ("Pack 002").getChildFile ("Kept.zorv"), "Kept");

    // Names and shapes the library's tasks use (or an older version used), given by the user to
    // files and folders of their own, none with the library's mark.
    struct Case
    {
        const char* label;
        juce::File entry;
        // Such entries are written as real preset files, so that a folder wrongly taken for a pack
        // would have something to list.
        bool isPreset = false;
    };
    const Case cases[] = {
        { "a file named like a temporary, beside the packs", presets.getChildFile (".My.part-1-2") },
        { "a folder named like a temporary, beside the packs", presets.getChildFile (".MyDir.part-1-2/notes.txt") },
        { "a folder named like a set-aside pack", presets.getChildFile (".previous/Drafts/Idea.zorv"), true },
        { "a folder named like a set-aside pack, holding a preset", presets.getChildFile (".previous/Idea.zorv"), true },
        { "a folder named like an install's staging, with no mark in it", presets.getChildFile (".x.incoming-abc/Sub/Kept.zorv"), true },
        { "a note beside it", presets.getChildFile (".x.incoming-abc/notes.txt") },
        { "a backup of a pack that is there, named like an install's staging",
          presets.getChildFile (".Pack 002.incoming-backup/Pack 002/P1.zorv"), true },
        { "another preset of it", presets.getChildFile (".Pack 002.incoming-backup/Pack 002/P2.zorv"), true },
        { "its notes", presets.getChildFile (".Pack 002.incoming-backup/Pack 002/notes.txt") },
        { "a pack of no pack's name, named like an install's staging", presets.getChildFile (".Keep.incoming-abc123/Keep/Kept.zorv"), true },
        { "a folder shaped like an install's copy", presets.getChildFile (".Old.incoming-abc123/.copy/c.txt") },
        { "a folder named like an older install's staging", presets.getChildFile (".incoming-Ab12Cd/Notes/a.txt") },
        { "one shaped like it too", presets.getChildFile (".incoming-abc123/pack/notes.txt") },
        { "a hidden temporary-like file inside a pack", fixture.library.packFolder ("User").getChildFile (".Kick.zorv.part-1-2") },
        { "another one inside a pack", fixture.library.packFolder ("User").getChildFile (".notes.part-5-6") },
        { "another archive's temporary-like file where an archive is exported", fixture.out.getChildFile (".Other.zzorv.part-1-2") },
        { "a file named like an older writer's temporary, among the settings",
          fixture.library.options.settingsFolder.getChildFile (".writing-1f-2") },
    };
    // The label is also the content, or the preset's name, so the entries differ and one put in
    // another's place would be noticed.
    for (const auto& c : cases)
    {
        if (c.isPreset)
            writePreset (c.entry, c.label);
        else
            writeBytes (c.entry, c.label);
    }
    const auto before = snapshot (fixture.library.folder.root);
    const auto packs = listed (DeepCuts::old, false) + ", Pack 002";

    // A new start at once; then, as old as anything a task left could be, a new start, an export,
    // an install.
    EXPECT_EQ (fixture.nextStart ("at-once"), packs);
    fixture.ageLeftovers();
    EXPECT_EQ (fixture.nextStart ("later"), packs);

    ProcessesOnOneLibrary tasks (fixture.library.folder.root.getChildFile ("tasks"));
    // The export writes into the folder that holds ".Other.zzorv.part-1-2", so it meets a file
    // that looks like its own temporary but is for another archive.
    tasks.start (fixture.task ("export", { "User", fixture.out.getChildFile ("E.zzorv").getFullPathName() }));
    tasks.start (fixture.task ("import", { fixture.freshArchive.getFullPathName() }));
    EXPECT_EQ (tasks.runAll().joinIntoString (", "), "exported, installed");

    const auto after = snapshot (fixture.library.folder.root);
    // The entries are compared one by one because the folder as a whole has rightly changed: the
    // export added "E.zzorv" and the install the pack "Fresh".
    for (const auto& c : cases)
    {
        const auto path = c.entry.getRelativePathFrom (fixture.library.folder.root);
        const auto found = after.find (path);
        EXPECT_TRUE (found != after.end() && found->second == before.at (path)) << c.label;
    }
    EXPECT_EQ (fixture.nextStart ("last"), listed (DeepCuts::old, true) + ", Pack 002");
}

// A dead export leaves a note of where its temporary lies. If the tidying up followed that path by
// name alone, the link would lead it to a user's file of the same name; the test makes exactly
// that file.
TEST (LibraryLeftovers, aDeadExportsFolderReplacedByALinkLeadsTheTidyingUpNowhere)
{
    InterruptedLibrary fixture;
    ProcessesOnOneLibrary dying (fixture.library.folder.root.getChildFile ("dying"));
    auto task = fixture.task ("export", { "Deep Cuts", fixture.out.getChildFile ("Deep Cuts.zzorv").getFullPathName() });
    task.add (at ("write", "Deep Cuts.zzorv"));
    dying.start (task);
    ASSERT_EQ (dying.runAll().joinIntoString (""), "no result (ended with -1)");
    // The temporary's name ends in a part that differs from run to run, so it is read from the
    // disk to give the user's file the very same name.
    const auto temporaries = hiddenEntries (fixture.out);
    ASSERT_EQ (temporaries.size(), 1) << temporaries.joinIntoString (", ");

    // The user moves the folder away and puts a link to another folder of theirs in its place, which
    // holds a file of the same name as the dead export's temporary, and another.
    const auto moved = fixture.library.folder.root.getChildFile ("out-moved");
    const auto elsewhere = fixture.library.folder.root.getChildFile ("elsewhere");
    ASSERT_TRUE (fixture.out.moveFileTo (moved));
    for (const auto& name : { temporaries[0], juce::String (".Keep.zzorv.part-1-1") })
        writeBytes (elsewhere.getChildFile (name), "the user's " + name);
    // The argument is the link to be made and the object is what it points to: "out" becomes a
    // link that leads to "elsewhere".
    ASSERT_TRUE (elsewhere.createSymbolicLink (fixture.out, true));
    const auto before = snapshot (elsewhere);

    // The path of "out" now leads through the link, so this ages the user's files in "elsewhere"
    // as well. They can't survive merely by being new.
    fixture.ageLeftovers();
    // The real temporary moved along with its folder and is no longer reached through "out", so it
    // is aged here.
    ageEntries (moved);
    EXPECT_EQ (fixture.nextStart ("later"), listed (DeepCuts::old, false));
    EXPECT_EQ (snapshot (elsewhere), before);
    EXPECT_EQ (fixture.library.scratch().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "the dead task's folder goes all the same";
}

// The three files are made by hand and differ only in what their names say. The first start must
// leave them, as a live task might be using them; the second must take the copy and the temporary
// and leave the picture.
TEST (LibraryLeftovers, aPackPictureCopyOrTemporaryLeftByACrashGoesOnceOld)
{
    InterruptedLibrary fixture;
    const auto copy = fixture.library.thumbnails().getChildFile ("__thumbnail_import_User.png");
    const auto temporary = fixture.library.thumbnails().getChildFile (".User.png.part-1f-3");
    const auto picture = fixture.library.thumbnails().getChildFile ("User.png");
    writeBytes (copy, "a copy being checked");
    writeBytes (temporary, "half a picture");
    writeBytes (picture, "the pack's picture");

    EXPECT_EQ (fixture.nextStart ("at-once"), listed (DeepCuts::old, false));
    EXPECT_TRUE (copy.existsAsFile()) << "it may still be checked";
    EXPECT_TRUE (temporary.existsAsFile()) << "it may still be written";

    // Hidden or not, because the copy's name has no dot in front. The pack's picture becomes just
    // as old, which shows that age alone removes nothing.
    ageEntries (fixture.library.thumbnails(), false);
    EXPECT_EQ (fixture.nextStart ("later"), listed (DeepCuts::old, false));
    EXPECT_FALSE (copy.exists());
    EXPECT_FALSE (temporary.exists());
    EXPECT_EQ (fileBytes (picture), "the pack's picture");
}
