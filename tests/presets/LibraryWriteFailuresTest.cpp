/*
 * Makes the library's writes fail at a chosen step with a chosen system error and checks that
 * files, lists and the reported cause are right afterwards. One test runs a table of operations
 * against a table of refusals, each pair between two snapshots of the whole data folder. The
 * others follow single cases further, through a restart that reads the metadata back from disk or
 * down to the permissions of a replaced archive. A FileWriteFault is in force only within its
 * scope, so each block ends before the results are looked at.
 */
#include "PackTestSupport.h"
#include "PictureTestSupport.h"

#include "presets/FileWriteFault.h"
#include "presets/PackArchive.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace preset_test;
using ppm::FileFailure;
using ppm::FileWriteFault;

namespace
{
/** What a disk that refuses a write does to each writingOperation of the library that writes: the faults
    of a full disk and of a read-only one, each met by every write of the writingOperation. */
struct DiskRefusal
{
    const char* label;
    FileWriteFault::Step step;
    // The errno value that the failing step reports.
    int error;
    // What the library has to make of that error: ENOSPC and EDQUOT both become noSpace, EROFS and
    // EACCES both become notWritable.
    FileFailure cause;
};

// The steps differ in how much is already done when the refusal comes. At create there is nothing
// to undo, at write and sync a new file exists beside the old one, and at rename it is complete
// and only has to take its place. Each has to leave the same picture on disk.
const DiskRefusal diskRefusals[] = { { "full disk", FileWriteFault::Step::write, ENOSPC, FileFailure::noSpace },
                                     { "read-only disk", FileWriteFault::Step::create, EROFS, FileFailure::notWritable },
                                     { "disk over its quota only once asked to keep the bytes", FileWriteFault::Step::sync, EDQUOT,
                                       FileFailure::noSpace },
                                     { "folder that refuses the last step, the rename", FileWriteFault::Step::rename, EACCES,
                                       FileFailure::notWritable } };

/** A library with what the writingOperations replace: a picture for "Deep Cuts", an older archive of it,
    and an unpacked copy of it to install. */
struct WrittenLibrary : PackLibrary
{
    WrittenLibrary()
    {
        // Pictures of different sizes and colours, so that one taking the place of another changes
        // the bytes in a snapshot.
        picture_test::write (thumbnails().getChildFile ("Deep Cuts.png"), picture_test::png (20, 10, juce::Colours::red));
        picture_test::write (folder.root.getChildFile ("pictures/cover.png"), picture_test::png (30, 20, juce::Colours::teal));
        writeBytes (oldArchive(), "an archive made before");
        // The copy to install holds a preset that the installed pack lacks, so even a partly done
        // replacement is visible.
        writePreset (unpacked().getChildFile ("Omega.zorv"), "Omega");
        picture_test::write (unpacked().getChildFile ("cover.png"), picture_test::png (10, 10, juce::Colours::blue));
        // The files above were written without the manager, so it has to read them in. The
        // listener is reset after that, or the notice of this reload would count as a change made
        // by a refused operation.
        manager->reloadDatabase();
        listener.reset();
    }

    juce::File oldArchive() const { return folder.root.getChildFile ("out/Old.zzorv"); }
    juce::File unpacked() const { return folder.root.getChildFile ("unpacked/Deep Cuts"); }
};

struct WritingOperation
{
    const char* label;
    std::function<FileFailure (WrittenLibrary&)> run; // the cause the library reports
};

// Shared by the operations that answer true or false. The expectation does not stop the test, so
// the cause is still returned and compared.
FileFailure lastFailureAfter (WrittenLibrary& library, bool answered)
{
    EXPECT_FALSE (answered);
    return library.manager->getLastFailure();
}

// Each entry looks its pack or preset up by name at the moment it runs, because it is run once per
// refusal on the same library. An operation added here is met by all four refusals without further
// code.
const WritingOperation writingOperations[] = {
    { "save over an existing preset", [] (WrittenLibrary& l)
      { return lastFailureAfter (l, l.manager->savePreset ("Alpha", l.pack ("Deep Cuts"), true)); } },
    { "save a new preset", [] (WrittenLibrary& l)
      { return lastFailureAfter (l, l.manager->savePreset ("Gamma", l.pack ("Deep Cuts"), false)); } },
    { "create a pack", [] (WrittenLibrary& l) { return lastFailureAfter (l, l.manager->createPack ("Fresh")); } },
    { "rename a pack with a picture", [] (WrittenLibrary& l)
      { return lastFailureAfter (l, l.manager->renamePack (l.pack ("Deep Cuts"), "Shallow Cuts")); } },
    { "hide a pack", [] (WrittenLibrary& l)
      {
          // This call gives no answer that could be checked, so the failure shows only in
          // getLastFailure().
          l.manager->setPackActive (l.pack ("Deep Cuts"), false);
          return l.manager->getLastFailure();
      } },
    { "tag a preset", [] (WrittenLibrary& l)
      {
          l.manager->setPresetColourTag (l.preset ("Alpha"), ppm::PresetColourTag::red);
          return l.manager->getLastFailure();
      } },
    { "give a pack a picture", [] (WrittenLibrary& l)
      { return lastFailureAfter (l, l.manager->setPackThumbnail (l.pack ("Deep Cuts"), l.folder.root.getChildFile ("pictures/cover.png"))); } },
    { "export over an existing archive", [] (WrittenLibrary& l)
      { return lastFailureAfter (l, l.manager->exportPackToArchive (l.pack ("Deep Cuts"), l.oldArchive())); } },
    { "export to a new name", [] (WrittenLibrary& l)
      { return lastFailureAfter (l, l.manager->exportPackToArchive (l.pack ("Deep Cuts"), l.folder.root.getChildFile ("out/New"))); } },
    { "install an imported pack over an existing one", [] (WrittenLibrary& l)
      {
          // PackArchive is called directly here, without the manager, so the cause comes back
          // through the pointer. It starts as none: a failure that names no cause then fails the
          // comparison.
          auto failure = FileFailure::none;
          EXPECT_FALSE (ppm::PackArchive::installFolder (l.unpacked(), l.packFolder ("Deep Cuts"), l.scratch(), nullptr, &failure));
          return failure;
      } },
    { "install an imported pack's picture", [] (WrittenLibrary& l)
      {
          auto failure = FileFailure::none;
          EXPECT_FALSE (ppm::PackArchive::copyPackPicture (l.unpacked(), l.thumbnails(), nullptr, &failure));
          return failure;
      } },
};
} // namespace

// Eleven operations meet four refusals each, 44 pairs in all.
TEST (LibraryWriteFailures, anOperationWhoseWritesAreRefusedChangesNoFileNorListAndNamesTheCause)
{
    for (const auto& writingOperation : writingOperations)
    {
        // A refused operation leaves the library as it was: the same one meets every refusal.
        WrittenLibrary library;
        for (const auto& diskRefusal : diskRefusals)
        {
            SCOPED_TRACE (juce::String (writingOperation.label) + " on a " + diskRefusal.label);
            // Taken from the root of the data folder, so presets, pictures, archives and scratch
            // files are all compared, not just the file the operation was to write.
            const auto before = snapshot (library.folder.root);
            const auto packsBefore = library.packNames();

            {
                // The fault covers only the operation; it is gone before the snapshot and before
                // the next refusal sets its own.
                const FileWriteFault fault (diskRefusal.step, diskRefusal.error);
                EXPECT_EQ (writingOperation.run (library), diskRefusal.cause);
            }

            EXPECT_EQ (snapshot (library.folder.root), before) << "every file as it was, nothing half-written beside";
            // The counter is not reset between refusals, so a stray notice fails this pair and the
            // ones after it for the same operation.
            EXPECT_EQ (library.listener.databaseChanges, 0) << "nothing to list anew";
            EXPECT_TRUE (library.listener.currentChanges.isEmpty());
            EXPECT_EQ (library.packNames(), packsBefore);
        }
    }
}

TEST (LibraryWriteFailures, anEditThatCouldNotBeSavedIsNotSavedWithTheNextOne)
{
    PackLibrary library;
    {
        // The third argument limits the fault to files with this text in their names: both edits
        // below fail as they save the metadata.
        const FileWriteFault fault (FileWriteFault::Step::write, ENOSPC, "preset_metadata");
        library.manager->setPackActive (library.pack ("Deep Cuts"), false);
        library.manager->setPresetColourTag (library.preset ("Alpha"), ppm::PresetColourTag::red);
    }

    // The disk works again, and this save writes the metadata once more. An edit kept in memory
    // after its failed save would slip in with it.
    library.manager->setPresetColourTag (library.preset ("Beta"), ppm::PresetColourTag::orange);
    // A success also clears the cause left by the failures before.
    EXPECT_EQ (library.manager->getLastFailure(), FileFailure::none);

    // Only a restart shows what reached the disk: the hidden state and the red tag are absent, the
    // orange tag is there.
    library.restart();
    EXPECT_TRUE (library.pack ("Deep Cuts").isActive);
    EXPECT_EQ (library.preset ("Alpha").colourTag, ppm::PresetColourTag::grey);
    EXPECT_EQ (library.preset ("Beta").colourTag, ppm::PresetColourTag::orange);
}

TEST (LibraryWriteFailures, aPackRenamedWhoseMetadataCannotBeSavedIsBackUnderItsNameWithItsPicture)
{
    PackLibrary library;
    writeBytes (library.generic().getChildFile ("g.png"), "g");
    ASSERT_TRUE (library.manager->createPack ("Night"));
    picture_test::write (library.thumbnails().getChildFile ("Night.jpg"), picture_test::jpeg (10, 10, juce::Colours::red));
    // Hidden, so that the entry differs from that of a newly made pack. If the rename lost the
    // entry and a default one took its place, the check after the restart would show it.
    library.manager->setPackActive (library.pack ("Night"), false);
    const auto entryBefore = juce::JSON::toString (library.packEntryOnDisk (library.packFolder ("Night")));

    {
        // Only the metadata is refused, so nothing stops the folder and the picture from moving to
        // "Day" first. The failure then calls for moving them back, not just for stopping.
        const FileWriteFault fault (FileWriteFault::Step::sync, EIO, "preset_metadata");
        EXPECT_FALSE (library.manager->renamePack (library.pack ("Night"), "Day"));
    }

    EXPECT_TRUE (library.packFolder ("Night").isDirectory());
    EXPECT_FALSE (library.packFolder ("Day").exists());
    EXPECT_TRUE (library.thumbnails().getChildFile ("Night.jpg").existsAsFile());
    EXPECT_FALSE (library.thumbnails().getChildFile ("Day.jpg").exists());

    // The pack as it was: still hidden, with its generic and its own picture.
    library.restart();
    EXPECT_FALSE (library.pack ("Night").isActive);
    // Compared as text, so that every field of the entry counts, not only those the library shows.
    EXPECT_EQ (juce::JSON::toString (library.packEntryOnDisk (library.packFolder ("Night"))), entryBefore);
    EXPECT_EQ (library.pack ("Night").thumbnail, library.thumbnails().getChildFile ("Night.jpg"));
}

TEST (LibraryWriteFailures, anExportNeverReplacesAFolderAndKeepsAReplacedFileReadOnly)
{
    PackLibrary library;
    const auto folderNamedLikeTheArchive = library.folder.root.getChildFile ("out/Deep Cuts.zzorv");
    ASSERT_TRUE (folderNamedLikeTheArchive.createDirectory());
    const auto before = snapshot (library.folder.root);

    // The outcome is checked inside the callback, which would check nothing if it never ran; the
    // flag covers that.
    auto answered = false;
    library.manager->exportPackInBackground (library.pack ("Deep Cuts"), folderNamedLikeTheArchive, [&] (const ppm::PackExportResult& result)
    {
        answered = true;
        EXPECT_EQ (result.outcome, ppm::PackExportResult::Outcome::destinationIsFolder);
    });
    // The callback refers to locals of this test, so the work has to be over before they go.
    waitForLibraryWork();
    EXPECT_TRUE (answered);
    EXPECT_EQ (snapshot (library.folder.root), before) << "the empty folder is still a folder";

    // The browser asks first; once asked, the library replaces it, and it stays read-only.
    const auto readOnly = library.folder.root.getChildFile ("out/Mine.zzorv");
    writeBytes (readOnly, "old");
    // POSIX needs write permission on the folder, not on the file, to put another file in its
    // place. The new file has a mode of its own, so the old 0444 has to be carried over to it.
    ASSERT_EQ (::chmod (readOnly.getFullPathName().toRawUTF8(), 0444), 0);
    ASSERT_TRUE (library.manager->exportPackToArchive (library.pack ("Deep Cuts"), readOnly));
    // Two entries, one for each preset, prove that the new archive is there and not the three
    // bytes "old".
    EXPECT_EQ (juce::ZipFile (readOnly).getNumEntries(), 2);
    struct stat info {};
    ASSERT_EQ (::stat (readOnly.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type: 0100444 becomes 0444.
    EXPECT_EQ (info.st_mode & 0777, 0444u);
}
