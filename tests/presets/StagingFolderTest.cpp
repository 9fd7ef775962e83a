/*
 * Checks the folders in which packs are staged, first alone and then through the whole library.
 * The first test makes a StagingFolder while FileWriteFault injects an error at a chosen step,
 * then looks at the reported cause, at both folders involved and at what remains once the object
 * is destroyed. The second installs, replaces and deletes packs in a presets folder on another
 * file system, where a plain rename from elsewhere cannot work. Both require that no staging
 * leftovers stay behind.
 */
#include "LibraryProcessSupport.h"
#include "presets/FileWriteFault.h"
#include "presets/FolderEntries.h"
#include "presets/StagingFolder.h"

#include <gtest/gtest.h>

using namespace preset_test;
using ppm::FileFailure;
using ppm::FileWriteFault;

TEST (StagingFolder, takesItsPlaceOnlyWithItsMarkAndLeavesNothingWhereItCouldNot)
{
    struct Case
    {
        const char* label;
        FileWriteFault::Step step;
        int error; // injected at that step, 0: none
        FileFailure cause; // none: it is made
    };
    const Case cases[] = {
        { "made", FileWriteFault::Step::marked, 0, FileFailure::none },
        { "its mark finds no room", FileWriteFault::Step::unmarked, ENOSPC, FileFailure::noSpace },
        // One file system mounted twice: the same device, and still no rename from one to the other.
        { "made in its place where the rename crosses mounts", FileWriteFault::Step::flaggedRename, EXDEV, FileFailure::none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        TemporaryFolder temporary;
        const auto parent = temporary.root.getChildFile ("presets");
        parent.createDirectory();

        auto why = FileFailure::none;
        std::unique_ptr<ppm::StagingFolder> staging;
        {
            // The fault is confined to this block and to names with this prefix, so the checks and
            // the removal below run without it.
            const FileWriteFault fault (c.step, c.error, ".Deep Cuts.removing-");
            staging = ppm::StagingFolder::make (parent, "Deep Cuts", ppm::StagingName::Step::removing, temporary.work(), &why);
        }
        EXPECT_EQ (why, c.cause);
        // Holds for every outcome: a folder that was made now lies in the parent, and one that
        // failed has been cleaned up.
        EXPECT_EQ (temporary.work().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "nothing stays in the work folder";

        if (c.cause != FileFailure::none)
        {
            EXPECT_EQ (staging, nullptr);
            // An unmarked folder must not show up among the packs, not even as a leftover.
            EXPECT_EQ (parent.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
            continue;
        }

        ASSERT_NE (staging, nullptr);
        const auto folder = staging->getFolder();
        EXPECT_EQ (folder.getParentDirectory(), parent);
        EXPECT_TRUE (folder.getFileName().startsWith (".Deep Cuts.removing-"));
        const auto name = folder.getFileName().toStdString();
        EXPECT_TRUE (ppm::StagingFolder::isMarked (ppm::OpenFolder::open (folder, ppm::OpenFolder::Links::never), name));

        // The object owns its folder: destroying it removes the folder from the disk.
        staging.reset();
        EXPECT_EQ (parent.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

TEST (StagingFolder, packsInstallAndGoWhenThePresetsFolderIsALinkToAnotherFileSystem)
{
    FolderOnAnotherFileSystem elsewhere;
    if (! elsewhere.folder)
        GTEST_SKIP() << "no other file system for the presets folder here";

    enum class Task
    {
        installNew,
        replace,
        remove
    };
    struct Case
    {
        const char* label;
        Task task;
        bool withoutRenameFlags; // ext2, FUSE: the pack replaced steps aside first
    };
    const Case cases[] = {
        { "a new pack installs", Task::installNew, false },
        { "a pack is replaced", Task::replace, false },
        { "a pack is replaced by renames", Task::replace, true },
        { "a pack is deleted", Task::remove, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Each case gets a library in a folder of its own, so a pack installed or deleted in one
        // does not show in the next.
        PackLibrary library (elsewhere.folder->getChildFile (c.label));
        const auto in = library.folder.root.getChildFile ("incoming");
        // Declared out here so that the fault outlasts the if and still holds while the library
        // works in the background. EINVAL is what Linux answers when a file system does not
        // support the rename flags.
        std::unique_ptr<FileWriteFault> withoutFlags;
        if (c.withoutRenameFlags)
            withoutFlags = std::make_unique<FileWriteFault> (FileWriteFault::Step::flaggedRename, EINVAL);

        ImportRecorder recorder;
        // Taken before the task, so each case states only what it changes.
        auto expected = library.packNames();
        switch (c.task)
        {
            case Task::installNew:
                ASSERT_TRUE (library.manager->importPackArchives ({ writeArchive (in.getChildFile ("z.zzorv"), makeZip ({ presetEntry ("Zed/Z.zorv", "Z") })) },
                                                                  recorder.callbacks (false)));
                // The names are compared in order, so the new pack is expected last.
                expected.add ("Zed");
                break;
            case Task::replace:
                // The archive holds a pack by the name of an installed one, with Gamma as its
                // single preset. The list of names stays the same, so the pack's files have to
                // show the replacement.
                ASSERT_TRUE (library.manager->importPackArchives (
                    { writeArchive (in.getChildFile ("d.zzorv"), makeZip ({ presetEntry ("Deep Cuts/Gamma.zorv", "Gamma") })) }, recorder.callbacks (false)));
                break;
            case Task::remove:
                ASSERT_TRUE (library.manager->deletePack (library.pack ("Deep Cuts")));
                expected.removeString ("Deep Cuts");
                break;
        }
        // The order matters: the background work ends first, then the messages it posted are
        // handled, and only then is the database read again.
        waitForLibraryWork();
        pumpMessages();
        library.manager->reloadDatabase();

        EXPECT_EQ (recorder.refused, std::vector<Refusal>());
        EXPECT_EQ (library.packNames().joinIntoString (", "), expected.joinIntoString (", "));
        if (c.task == Task::replace)
        {
            // Exactly one entry means the old presets are gone. Had the packs been merged, they
            // would lie beside Gamma.
            EXPECT_EQ (snapshot (library.packFolder ("Deep Cuts")).size(), 1u);
            EXPECT_TRUE (library.packFolder ("Deep Cuts").getChildFile ("Gamma.zorv").existsAsFile());
        }
        // Staging folders have names that start with a dot, so one left among the packs would be
        // listed here.
        EXPECT_EQ (hiddenEntries (library.options.presetsFolder).joinIntoString (", "), "");
        EXPECT_EQ (library.scratch().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}
