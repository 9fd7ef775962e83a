/*
 * Exercises the export of preset packs to archives and their import into a library, on real files
 * in temporary folders. Import tests typically build a zip in memory, write it to disk, pass it to
 * the library's manager with an ImportRecorder's callbacks, and then compare what was recorded and
 * what lies on disk with the expected state. Reports of refused and rejected packs arrive through
 * the message loop, so pumpMessages has to run before they are checked, while overwrite questions
 * from a blocking import are there as soon as the call returns. Snapshots of folders taken before
 * and after an operation show that a failed one changed nothing. Two tests leave the manager out
 * and call the folder replacement directly.
 */
#include "ImportTestSupport.h"
#include "PackTestSupport.h"
#include "PictureTestSupport.h"
#include "RawNameSupport.h"
#include "ZipTestSupport.h"
#include "presets/PackArchive.h"
#include "support/SmallFileSystem.h"
#include "support/SpecialFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <unistd.h>

using namespace preset_test;

namespace
{
// Keeps the order the pack holds its presets in, so comparing the result with a literal list
// checks the order as well as the names.
juce::StringArray presetNames (const ppm::PackInfo& pack)
{
    juce::StringArray names;
    for (const auto& preset : pack.presets)
        names.add (preset.name);
    return names;
}

// Gives refusals an order that does not depend on how the import walked the archive, for tests
// where several packs of one archive are refused. The list is taken by value, so the recorder's
// own list keeps its order. Names that are equal apart from case have no defined order between
// them, so a test should not expect two such names side by side.
std::vector<Refusal> sortedByPack (std::vector<Refusal> refusals)
{
    std::sort (refusals.begin(), refusals.end(), [] (const Refusal& a, const Refusal& b) { return a.pack.compareIgnoreCase (b.pack) < 0; });
    return refusals;
}

} // namespace

// Round trip between two separate libraries: what the source exports, the target has to install
// with the same files, the same bytes, the same preset order and the same pictures.
TEST (PackArchive, exportThenImportOnACleanSystemReproducesPacksPresetsAndImagesByteForByte)
{
    PackLibrary source;
    // This preset lies in a sub-folder, so the round trip also has to keep relative paths and list
    // a nested preset under its pack.
    writePreset (source.packFolder ("Deep Cuts").getChildFile ("sub/Gamma.zorv"), "Gamma");
    picture_test::write (source.thumbnails().getChildFile ("Deep Cuts.png"), picture_test::png (40, 30, juce::Colours::teal));
    picture_test::write (source.thumbnails().getChildFile ("User.jpg"), picture_test::jpeg (40, 30, juce::Colours::orange));
    // The preset and the pictures were written straight to disk, so the manager has to rescan
    // before the export and before its list of presets is compared further down.
    source.manager->reloadDatabase();

    const auto out = source.folder.root.getChildFile ("exports");
    ASSERT_TRUE (source.manager->exportPackToArchive (source.pack ("Deep Cuts"), out.getChildFile ("Deep Cuts.zzorv")));
    // The name is given without an extension on purpose. The import below looks for "User.zzorv",
    // so it also depends on the export adding the extension.
    ASSERT_TRUE (source.manager->exportPackToArchive (source.pack ("User"), out.getChildFile ("User")));
    EXPECT_EQ (source.scratch().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // The picture lives in the thumbnails folder, not in the pack, yet the archive carries it
    // inside the pack's folder under the pack's name. That is how it travels with the pack.
    EXPECT_EQ (entryNames (out.getChildFile ("Deep Cuts.zzorv")),
               juce::StringArray ({ "Deep Cuts/Alpha.zorv", "Deep Cuts/Beta.zorv", "Deep Cuts/Deep Cuts.png", "Deep Cuts/sub/Gamma.zorv" }));

    PackLibrary target;
    // A new PackLibrary already has packs of these names. Left in place they would raise overwrite
    // questions and the import would stop to wait for answers, so the folders go first and the
    // rescan makes the manager forget them.
    target.packFolder ("Deep Cuts").deleteRecursively();
    target.packFolder ("User").deleteRecursively();
    target.manager->reloadDatabase();

    ImportRecorder recorder;
    ASSERT_TRUE (target.manager->importPackArchives ({ out.getChildFile ("Deep Cuts.zzorv"), out.getChildFile ("User.zzorv") },
                                                     recorder.callbacks()));
    // Lets pending reports arrive. Without this the three checks for empty lists would pass even
    // if something had been refused.
    pumpMessages();
    EXPECT_TRUE (recorder.asked.isEmpty());
    EXPECT_TRUE (recorder.rejected.isEmpty());
    EXPECT_TRUE (recorder.refused.empty());

    for (const auto* name : { "Deep Cuts", "User" })
    {
        SCOPED_TRACE (name);
        // The installed folder is expected to hold the source's files plus the picture that came
        // in the archive. For "Deep Cuts" that means the source's own files and, added below,
        // "Deep Cuts.png".
        auto expected = snapshot (source.packFolder (name));
        const auto image = source.manager->findThumbnailForPackName (name);
        expected[image.getFileName()] = fileBytes (image);

        EXPECT_EQ (snapshot (target.packFolder (name)), expected);
        // The picture has to be in the target's thumbnails folder too, with the same bytes. The
        // lookup with at() throws when the file is missing, which fails the test instead of
        // comparing with an empty string.
        EXPECT_EQ (snapshot (target.thumbnails()).at (image.getFileName()), expected[image.getFileName()]);
        EXPECT_EQ (presetNames (target.pack (name)), presetNames (source.pack (name)));
        EXPECT_TRUE (target.pack (name).isUserPack);
        EXPECT_TRUE (target.pack (name).isActive);
    }

    EXPECT_EQ (target.scratch().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

// A bad cover costs the pack its picture, not its installation: the presets go in, the cover is
// dropped, and the user is told.
TEST (PackArchive, aCoverThatGivesNoPictureIsLeftOutOfThePackAndReported)
{
    for (const auto& bad : picture_test::badPictures())
    {
        SCOPED_TRACE (bad.name);
        PackLibrary library;
        // The cover is not named after the pack, so the import has to recognise it as a picture by
        // something other than the pack's name.
        const auto cover = juce::String ("cover") + bad.extension;
        const auto archive = writeArchive (library.folder.root.getChildFile ("Covered.zzorv"),
                                           makeZip ({ presetEntry ("Covered/One.zorv", "One"), { "Covered/" + cover, bad.make() } }));

        // An earlier picture of a pack of that name stays, as when the archive brings none.
        const auto earlier = library.thumbnails().getChildFile ("Covered.jpg");
        picture_test::write (earlier, picture_test::jpeg (20, 20, juce::Colours::orange));
        const auto earlierBytes = fileBytes (earlier);

        ImportRecorder recorder;
        // The import counts as a success although a report follows, because the pack itself is
        // installed.
        ASSERT_TRUE (library.manager->importPackArchives ({ archive }, recorder.callbacks()));
        pumpMessages();

        EXPECT_EQ (presetNames (library.pack ("Covered")), juce::StringArray ({ "One" }));
        EXPECT_FALSE (library.packFolder ("Covered").getChildFile (cover).exists());
        // Comparing the whole thumbnails folder shows two things at once: the earlier picture kept
        // its bytes, and no second file was added beside it.
        EXPECT_EQ (snapshot (library.thumbnails()), (std::map<juce::String, std::string> { { "Covered.jpg", earlierBytes } }));
        // An entry in the refused list does not by itself mean that the pack is missing. With
        // unreadablePicture the pack "Covered" is installed and only its cover was left out.
        EXPECT_EQ (recorder.refused, std::vector<Refusal> ({ { "Covered.zzorv", "Covered", ArchiveProblem::unreadablePicture } }));
    }
}

// Covers the name an export writes to, and that packs which are not the user's own cannot be
// exported at all.
TEST (PackArchive, exportNamesTheArchiveZzorvAndRefusesReadOnlyPacks)
{
    PackLibrary library;
    const auto out = library.folder.root.getChildFile ("exports");

    struct Case { const char* given; const char* written; };
    // A foreign extension is replaced, a missing one is added, and the right one is kept as typed
    // whatever its case. The first two cases end at the same "pack.zzorv", so the second export
    // also has to succeed where an archive already exists.
    const Case cases[] = { { "pack.zip", "pack.zzorv" }, { "pack", "pack.zzorv" }, { "upper.ZZORV", "upper.ZZORV" } };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (library.manager->exportPackToArchive (library.pack ("User"), out.getChildFile (c.given))) << c.given;
        EXPECT_TRUE (out.getChildFile (c.written).existsAsFile()) << c.given;
    }
    EXPECT_FALSE (out.getChildFile ("pack.zip").exists());

    // Taken over the library's whole root after the successful exports, so a refused export that
    // left an archive, or a stray file in another folder of the library, would show as a
    // difference.
    const auto before = snapshot (library.folder.root);
    for (const auto* name : { "Factory", "INIT" })
        EXPECT_FALSE (library.manager->exportPackToArchive (library.pack (name), out.getChildFile (name))) << name;
    EXPECT_EQ (snapshot (library.folder.root), before);
}

// Presets at the root of an archive form one pack named after the archive, and each visible folder
// directly below the root that holds presets is a pack of its own. Anything deeper is not
// installed.
TEST (PackArchive, importFindsPacksAtTheRootAndOneLevelDown)
{
    PackLibrary library;
    const auto in = library.folder.root.getChildFile ("incoming");

    // The preset has no folder around it, so the pack takes the archive's name with "_unzipped"
    // added: "Loose.zzorv" becomes "Loose_unzipped".
    const auto loose = writeArchive (in.getChildFile ("Loose.zzorv"), makeZip ({ presetEntry ("One.zorv", "One") }));
    // Left and Right are ordinary packs. "Outer/Inner" is one level too deep and ".Hidden" is a
    // hidden folder, so neither of these two may appear, yet they must not keep Left and Right
    // from being installed.
    const auto twoPacks = writeArchive (in.getChildFile ("Two.zzorv"),
                                        makeZip ({ presetEntry ("Left/L.zorv", "L"), presetEntry ("Right/R.zorv", "R"),
                                                   presetEntry ("Outer/Inner/Deep.zorv", "Deep"), presetEntry (".Hidden/H.zorv", "H") }));
    // Two archives with the same file name in different folders would give the same pack name. The
    // second gets a number, "Bundle_unzipped2", so it neither replaces the first nor asks about
    // it. Which one gets the number follows from the order in the list passed below.
    const auto sameNameA = writeArchive (in.getChildFile ("a/Bundle.zzorv"), makeZip ({ presetEntry ("X.zorv", "X") }));
    const auto sameNameB = writeArchive (in.getChildFile ("b/Bundle.zzorv"), makeZip ({ presetEntry ("Y.zorv", "Y") }));
    const auto wrongExtension = writeArchive (in.getChildFile ("Other.zip"), makeZip ({ presetEntry ("Other/O.zorv", "O") }));

    // The result is true as soon as something was installed, even though one file of the list and
    // two folders of another are left out. Empty callbacks are allowed, so a caller that wants no
    // reports need not supply any.
    ASSERT_TRUE (library.manager->importPackArchives ({ loose, twoPacks, sameNameA, sameNameB, wrongExtension }, {}));

    EXPECT_EQ (presetNames (library.pack ("Loose_unzipped")), juce::StringArray ({ "One" }));
    EXPECT_EQ (presetNames (library.pack ("Left")), juce::StringArray ({ "L" }));
    EXPECT_EQ (presetNames (library.pack ("Right")), juce::StringArray ({ "R" }));
    EXPECT_EQ (presetNames (library.pack ("Bundle_unzipped")), juce::StringArray ({ "X" }));
    EXPECT_EQ (presetNames (library.pack ("Bundle_unzipped2")), juce::StringArray ({ "Y" }));
    EXPECT_EQ (library.findPack ("Outer"), nullptr);
    EXPECT_EQ (library.findPack ("Inner"), nullptr);
    EXPECT_EQ (library.findPack ("Other"), nullptr);
    EXPECT_FALSE (library.packFolder (".Hidden").exists()); // it would be a pack the scan never lists
    EXPECT_EQ (library.scratch().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // With nothing to import, or nothing that can be imported, the result is false.
    EXPECT_FALSE (library.manager->importPackArchives ({}, {}));
    EXPECT_FALSE (library.manager->importPackArchives ({ wrongExtension }, {}));
}

// Names in valid UTF-8 have to survive unchanged from the zip entry to the folder on disk and on
// to the preset list.
TEST (PackArchive, packNamesInAnyScriptInstall)
{
    PackLibrary library;
    // The names hold sequences of two, three and four bytes, so each length of multi-byte
    // character is covered. They are the counterpart of the malformed sequences that the test of
    // refused archives uses, and a name check made stricter there must still let these through.
    const juce::String names[] { juce::String::fromUTF8 ("B\xc3\xa4sse"), juce::String::fromUTF8 ("\xe4\xbd\x8e\xe9\x9f\xb3"),
                                 juce::String::fromUTF8 ("\xf0\x9f\x8e\xb8 Riffs"), juce::String::fromUTF8 ("\xef\xbf\xbd") };
    std::vector<ZipItem> items;
    for (const auto& name : names)
        items.push_back (presetEntry (name + "/" + name + ".zorv", name));

    const auto archive = writeArchive (library.folder.root.getChildFile ("Scripts.zzorv"), makeZip (items));
    ImportRecorder recorder;
    ASSERT_TRUE (library.manager->importPackArchives ({ archive }, recorder.callbacks()));
    pumpMessages();

    EXPECT_TRUE (recorder.refused.empty());
    for (const auto& name : names)
        EXPECT_EQ (presetNames (library.pack (name)), juce::StringArray ({ name })) << name;
}

// One preset made for another plug-in is enough to reject its whole pack, including the presets
// that do belong here. Other packs of the same archive are judged separately.
TEST (PackArchive, aPackWithAnyForeignPresetIsRejectedWholeAndReportedLater)
{
    PackLibrary library;
    // The third argument of presetEntry names the plug-in a preset belongs to. "Mixed" has one
    // preset of each kind and must not be installed even in part, while "Clean" has to go in.
    const auto archive = writeArchive (library.folder.root.getChildFile ("Mixed.zzorv"),
                                       makeZip ({ presetEntry ("Mixed/Ours.zorv", "Ours"),
                                                  presetEntry ("Mixed/Theirs.zorv", "Theirs", "Another Plugin"),
                                                  presetEntry ("Clean/Fine.zorv", "Fine") }));
    ImportRecorder recorder;
    ASSERT_TRUE (library.manager->importPackArchives ({ archive }, recorder.callbacks()));
    EXPECT_TRUE (recorder.rejected.isEmpty()) << "reports come after the call";

    pumpMessages();
    EXPECT_EQ (recorder.rejected, juce::StringArray ({ "Mixed" }));
    EXPECT_EQ (library.findPack ("Mixed"), nullptr);
    // Checked on disk as well as in the database, because a folder left behind would turn up as a
    // pack at a later scan.
    EXPECT_FALSE (library.packFolder ("Mixed").exists());
    EXPECT_EQ (presetNames (library.pack ("Clean")), juce::StringArray ({ "Fine" }));
}

// The import is a sequence that halts at each existing pack. An answer resumes it, and it runs on
// until the next existing pack or the end.
TEST (PackArchive, overwriteQuestionsComeOneAtATime)
{
    PackLibrary library;
    // This preset is not in the archive, so it tells replacing from merging: if the new files were
    // merely copied over the old pack, it would still be there.
    writePreset (library.packFolder ("Deep Cuts").getChildFile ("Old Only.zorv"), "Old Only");
    library.manager->reloadDatabase();

    // One archive each, so that the packs come in this order.
    const auto in = library.folder.root.getChildFile ("incoming");
    const juce::Array<juce::File> archives {
        writeArchive (in.getChildFile ("1.zzorv"), makeZip ({ presetEntry ("Deep Cuts/Alpha.zorv", "Alpha v2") })),
        writeArchive (in.getChildFile ("2.zzorv"), makeZip ({ presetEntry ("User/Kick.zorv", "Kick v2") })),
        writeArchive (in.getChildFile ("3.zzorv"), makeZip ({ presetEntry ("Zed/Z.zorv", "Z") })),
    };
    ImportRecorder recorder;
    // Comes after the rescan above, so that the count of database changes covers the import alone.
    library.listener.reset();
    // True is returned while the import still waits for an answer, so here it means that the
    // import got going, not that it is complete.
    ASSERT_TRUE (library.manager->importPackArchives (archives, recorder.callbacks()));

    // The first existing pack stops the import until its answer.
    EXPECT_EQ (recorder.asked, juce::StringArray ({ "Deep Cuts" }));
    EXPECT_FALSE (library.packFolder ("Zed").exists());
    EXPECT_EQ (library.listener.databaseChanges, 0);

    // Reply number n answers question number n. The import resumes inside this call, which is why
    // the next question can be checked without running the message loop.
    recorder.replies[0] (true);
    EXPECT_EQ (recorder.asked, juce::StringArray ({ "Deep Cuts", "User" }));
    EXPECT_FALSE (library.packFolder ("Deep Cuts").getChildFile ("Old Only.zorv").exists()) << "a replaced pack is replaced whole";
    EXPECT_FALSE (library.packFolder ("Zed").exists());

    // A refusal skips this pack only: the import goes on and installs Zed. User keeps its old
    // preset even after the second, contrary answer.
    recorder.replies[1] (false);
    recorder.replies[1] (true); // a second answer to the same question changes nothing
    EXPECT_EQ (presetNames (library.pack ("Deep Cuts")), juce::StringArray ({ "Alpha v2" }));
    EXPECT_EQ (presetNames (library.pack ("User")), juce::StringArray ({ "Kick" }));
    EXPECT_EQ (presetNames (library.pack ("Zed")), juce::StringArray ({ "Z" }));
    // Two packs were installed over several steps, but listeners hear of one change, at the end. A
    // rescan for each pack would give 2 here.
    EXPECT_EQ (library.listener.databaseChanges, 1);
    EXPECT_EQ (library.scratch().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // Without a question callback an existing pack is replaced straight away.
    const auto again = writeArchive (library.folder.root.getChildFile ("Again.zzorv"), makeZip ({ presetEntry ("User/Snare.zorv", "Snare") }));
    ASSERT_TRUE (library.manager->importPackArchives ({ again }, {}));
    EXPECT_EQ (presetNames (library.pack ("User")), juce::StringArray ({ "Snare" }));
}

// Reserved names are sorted out before the question stage, so the user never gets to agree to a
// replacement that is then refused.
TEST (PackArchive, stockAndInitNamedPacksAreNeverChangedNorAskedAboutButReported)
{
    PackLibrary library;
    // "factory " differs from the stock pack in case and by a trailing space. It has to be treated
    // as the same name, so the comparison must ignore both.
    const auto archive = writeArchive (library.folder.root.getChildFile ("Sneaky.zzorv"),
                                       makeZip ({ presetEntry ("Factory/Growl.zorv", "Fake Growl"), presetEntry ("factory /X.zorv", "X"),
                                                  presetEntry ("INIT/I.zorv", "I") }));
    const auto before = snapshot (library.packFolder ("Factory"));

    ImportRecorder recorder;
    library.listener.reset();
    EXPECT_FALSE (library.manager->importPackArchives ({ archive }, recorder.callbacks()));
    pumpMessages();

    // Asking whether to replace "Factory" would promise what can't be done.
    EXPECT_TRUE (recorder.asked.isEmpty());
    // Sorting without regard to case puts "Factory" before "factory ", because the shorter of two
    // otherwise equal names comes first, and "INIT" after both.
    EXPECT_EQ (sortedByPack (recorder.refused), std::vector<Refusal> ({ { "Sneaky.zzorv", "Factory", ArchiveProblem::reservedName },
                                                                        { "Sneaky.zzorv", "factory ", ArchiveProblem::reservedName },
                                                                        { "Sneaky.zzorv", "INIT", ArchiveProblem::reservedName } }));
    EXPECT_EQ (snapshot (library.packFolder ("Factory")), before);
    EXPECT_FALSE (library.packFolder ("factory ").exists());
    EXPECT_FALSE (library.packFolder ("INIT").exists());
    EXPECT_EQ (library.listener.databaseChanges, 0) << "nothing installed, no rescan";
}

// A table of the reasons for which a readable archive installs nothing. Each row runs in its own
// library and has to give exactly the listed refusals, leave presets and thumbnails untouched, and
// ask no question.
TEST (PackArchive, everyArchiveOrPackNotInstalledIsReportedWithItsReasonAndNothingUnlistedIsInstalled)
{
    struct Case
    {
        const char* name;
        std::vector<ZipItem> items;
        std::vector<std::pair<const char*, ArchiveProblem>> refusals; // pack name, reason
    };

    // Refusals have to be listed in the order sortedByPack gives: " Thumbnail " stands before
    // "thumbnails" because a space sorts before a letter. For "nested" the reported name is the
    // path "Outer/Inner", and the text file beside it adds no report of its own. An empty pack
    // name, as in "no presets", means that the report is about the archive as a whole.
    const Case cases[] = {
        { "init", { presetEntry ("init/I.zorv", "I") }, { { "init", ArchiveProblem::reservedName } } },
        { "stock", { presetEntry ("FACTORY /X.zorv", "X") }, { { "FACTORY ", ArchiveProblem::reservedName } } },
        { "thumbnails", { presetEntry ("thumbnails/T.zorv", "T"), presetEntry (" Thumbnail /T.zorv", "T") },
          { { " Thumbnail ", ArchiveProblem::reservedName }, { "thumbnails", ArchiveProblem::reservedName } } },
        { "hidden", { presetEntry (".Hidden/H.zorv", "H") }, { { ".Hidden", ArchiveProblem::hiddenName } } },
        { "nested", { presetEntry ("Outer/Inner/Deep.zorv", "Deep"), zipText ("Outer/notes.txt", "notes") },
          { { "Outer/Inner", ArchiveProblem::nestedTooDeep } } },
        { "locked", { presetEntry ("Locked/L.zorv", "L") }, { { "Locked", ArchiveProblem::protectedPack } } },
        { "no presets", { zipText ("Notes/readme.txt", "no presets here") }, { { "", ArchiveProblem::noPresets } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PackLibrary library;

        // A pack the metadata marks read-only, though no stock pack.
        writePreset (library.packFolder ("Locked").getChildFile ("Own.zorv"), "Own");
        // Marks "Locked" as not a user pack by editing the metadata file itself. The file's
        // present content is read first and only this entry is added, so the other settings stay.
        // The reload afterwards is needed for the manager to take the change in.
        auto metadata = library.metadataOnDisk();
        ppm::ensureChildObject (metadata, "packs")->setProperty (ppm::PresetManager::getMetadataKey (library.packFolder ("Locked")),
                                                                makeObject ({ { "isUserPack", false } }));
        ppm::writeFormattedVarFile (library.options.metadataFile, metadata);
        library.manager->reloadDatabase();

        const auto archive = writeArchive (library.folder.root.getChildFile (juce::String ("incoming/") + c.name + ".zzorv"), makeZip (c.items));
        const auto presetsBefore = snapshot (library.options.presetsFolder);
        const auto thumbnailsBefore = snapshot (library.thumbnails());

        ImportRecorder recorder;
        EXPECT_FALSE (library.manager->importPackArchives ({ archive }, recorder.callbacks()));
        pumpMessages();

        std::vector<Refusal> expected;
        for (const auto& [pack, problem] : c.refusals)
            expected.push_back ({ archive.getFileName(), pack, problem });
        EXPECT_EQ (sortedByPack (recorder.refused), expected);
        // "Locked" does exist in the library, so without its protection it would raise an
        // overwrite question. The protection has to be checked before the question.
        EXPECT_TRUE (recorder.asked.isEmpty());
        EXPECT_EQ (snapshot (library.options.presetsFolder), presetsBefore);
        EXPECT_EQ (snapshot (library.thumbnails()), thumbnailsBefore);
    }
}

// Whether a path can be an archive at all has to be decided from its name and file type. Opening
// some of these would hang the import instead of failing it.
TEST (PackArchive, filesThatAreNoPackArchivesAreReportedAndNeverOpened)
{
    PackLibrary library;
    special_files::Maker files;
    const auto in = library.folder.root.getChildFile ("incoming");
    // The content is a perfectly good archive, so when "Other.zip" is refused, its extension is
    // the only possible reason.
    const auto sound = makeZip ({ presetEntry ("Fine/A.zorv", "A") });

    const auto missing = in.getChildFile ("Gone.zzorv");
    const auto wrongExtension = writeArchive (in.getChildFile ("Other.zip"), sound);
    const auto folder = in.getChildFile ("Folder.zzorv");
    ASSERT_TRUE (folder.createDirectory());
    const auto fifo = in.getChildFile ("Pipe.zzorv");
    ASSERT_TRUE (files.make (special_files::Kind::fifo, fifo)); // opening it would wait for a writer
    // The name is right and the link leads to a device that can be read without end. An import
    // that tried to copy or read it would not come to an end by itself, so the type of the link's
    // target has to be looked at first.
    const auto endless = in.getChildFile ("Zero.zzorv");
    ASSERT_TRUE (files.make (special_files::Kind::linkToDevZero, endless));

    ImportRecorder recorder;
    EXPECT_FALSE (library.manager->importPackArchives ({ missing, wrongExtension, folder, fifo, endless }, recorder.callbacks()));
    pumpMessages();

    // Not sorted, unlike in the tests above: the reports have to come in the order the files were
    // given. The pack name is empty because no archive was opened, so no pack is known.
    EXPECT_EQ (recorder.refused, std::vector<Refusal> ({ { "Gone.zzorv", {}, ArchiveProblem::notFound },
                                                         { "Other.zip", {}, ArchiveProblem::notAPackArchive },
                                                         { "Folder.zzorv", {}, ArchiveProblem::notAPackArchive },
                                                         { "Pipe.zzorv", {}, ArchiveProblem::notAPackArchive },
                                                         { "Zero.zzorv", {}, ArchiveProblem::notAPackArchive } }));
    EXPECT_EQ (library.findPack ("Fine"), nullptr);
}

// The scratch folder gets emptied, so a link in its place or inside it could lead the deletion
// into a user's own files. Export, import and a direct clearing are each run against such a
// set-up, and the user's folder is compared after each.
TEST (PackArchive, theScratchFolderIsARealFolderWhateverSitsAtItsNameAndClearingFollowsNoLink)
{
    // The functions return whether the set-up worked. Each must also work a second and third time,
    // on whatever the operation before left at the scratch folder's place.
    struct Case { const char* name; bool (*replaceScratch) (const juce::File& scratch, const juce::File& precious); };
    const Case cases[] = {
        { "a link to a user's folder", [] (const juce::File& scratch, const juce::File& precious)
          { return scratch.deleteRecursively() && precious.createSymbolicLink (scratch, true); } },
        { "a file", [] (const juce::File& scratch, const juce::File&)
          { return scratch.deleteRecursively() && scratch.replaceWithText ("not a folder"); } },
        { "a real folder holding a link to a user's folder", [] (const juce::File& scratch, const juce::File& precious)
          { return precious.createSymbolicLink (scratch.getChildFile ("left over"), true); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PackLibrary library;
        const auto precious = library.folder.root.getChildFile ("Documents");
        writeBytes (precious.getChildFile ("thesis.txt"), "years of work");
        writeBytes (precious.getChildFile ("photos/cat.jpg"), "cat");
        const auto preciousBefore = snapshot (precious);
        const auto archive = writeArchive (library.folder.root.getChildFile ("New.zzorv"), makeZip ({ presetEntry ("New/N.zorv", "N") }));

        ASSERT_TRUE (c.replaceScratch (library.scratch(), precious));
        EXPECT_TRUE (library.manager->exportPackToArchive (library.pack ("User"), library.folder.root.getChildFile ("out/User.zzorv")));
        EXPECT_EQ (snapshot (precious), preciousBefore);

        // Set up anew before each operation, since the one before has already put a real, usable
        // folder there and the next would otherwise meet nothing unusual.
        ASSERT_TRUE (c.replaceScratch (library.scratch(), precious));
        EXPECT_TRUE (library.manager->importPackArchives ({ archive }, {}));
        EXPECT_EQ (snapshot (precious), preciousBefore);
        EXPECT_EQ (presetNames (library.pack ("New")), juce::StringArray ({ "N" }));

        ASSERT_TRUE (c.replaceScratch (library.scratch(), precious));
        const auto scratch = library.manager->getTemporaryOperationsFolder();
        // Both checks are needed: isDirectory follows links, so a link to the user's folder would
        // pass it too.
        EXPECT_TRUE (scratch.isDirectory() && ! scratch.isSymbolicLink());
        ppm::clearFolderContents (scratch);
        EXPECT_EQ (snapshot (precious), preciousBefore);
        EXPECT_EQ (scratch.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }

    // Clearing a link itself leaves what it points to alone.
    TemporaryFolder folder;
    const auto precious = folder.root.getChildFile ("Documents");
    writeBytes (precious.getChildFile ("thesis.txt"), "years of work");
    const auto link = folder.root.getChildFile ("link");
    ASSERT_TRUE (precious.createSymbolicLink (link, true));
    ppm::clearFolderContents (link);
    EXPECT_EQ (fileBytes (precious.getChildFile ("thesis.txt")), "years of work");
}

// Things in a pack that are not regular files are skipped, and the export still succeeds with the
// rest.
TEST (PackArchive, anExportSkipsWhatIsNoRegularFileInThePack)
{
    PackLibrary library;
    special_files::Maker files;
    // The names end like those of presets, so a selection by extension alone would take them in.
    // Reading the FIFO would block the export, and reading the linked device would not end.
    ASSERT_TRUE (files.make (special_files::Kind::fifo, library.packFolder ("Deep Cuts").getChildFile ("Pipe.zorv")));
    ASSERT_TRUE (files.make (special_files::Kind::linkToDevZero, library.packFolder ("Deep Cuts").getChildFile ("Zero.zorv")));
    // The FIFO sits exactly where the pack's picture is looked for, so the picture needs the same
    // check of its type as the files in the pack.
    ASSERT_TRUE (files.make (special_files::Kind::fifo, library.thumbnails().getChildFile ("Deep Cuts.png")));
    library.manager->reloadDatabase();

    const auto out = library.folder.root.getChildFile ("out/Deep Cuts.zzorv");
    ASSERT_TRUE (library.manager->exportPackToArchive (library.pack ("Deep Cuts"), out));
    EXPECT_EQ (entryNames (out), juce::StringArray ({ "Deep Cuts/Alpha.zorv", "Deep Cuts/Beta.zorv" }));
}

// Links are not followed, not even to regular files, and what was left out is counted by kind so
// that the caller can tell the user.
TEST (PackArchive, anExportHoldsExactlyThePacksOwnRegularFilesWhateverLinksItHolds)
{
    namespace fs = std::filesystem;
    struct Case
    {
        const char* label;
        std::function<void (const fs::path& pack, const fs::path& outside)> make;
        // Entries expected besides the two presets that the pack has from the start.
        juce::StringArray moreEntries;
        // Expected counts of what was left out. All three are compared in each case, so something
        // counted under the wrong kind fails the test, not just something missed.
        int links, specialFiles, unreadableNames;
    };

    special_files::Maker specials;
    // A link to "." makes the pack contain itself, and a walk that followed it would meet the same
    // files again at each level. With two such links the number of paths doubles at each level.
    // The link ".." inside "sub" also leads back to the pack, since a relative target is resolved
    // from the folder the link is in.
    const Case cases[] = {
        { "a link to the pack itself", [] (const fs::path& p, const fs::path&) { fs::create_directory_symlink (".", p / "Self"); }, {}, 1, 0, 0 },
        { "two links to the pack itself",
          [] (const fs::path& p, const fs::path&)
          {
              fs::create_directory_symlink (".", p / "Loop one");
              fs::create_directory_symlink (".", p / "Loop two");
          },
          {}, 2, 0, 0 },
        { "a link to a folder outside", [] (const fs::path& p, const fs::path& o) { fs::create_directory_symlink (o, p / "Documents"); }, {}, 1, 0, 0 },
        { "a link to a file outside", [] (const fs::path& p, const fs::path& o) { fs::create_symlink (o / "secret.txt", p / "Secret.zorv"); }, {}, 1, 0, 0 },
        { "a dangling link", [] (const fs::path& p, const fs::path&) { fs::create_symlink (p / "gone", p / "Gone.zorv"); }, {}, 1, 0, 0 },
        { "links in a sub-folder beside a preset",
          [] (const fs::path& p, const fs::path& o)
          {
              raw_names::writeFile (p / "sub" / "Kept.zorv", "kept");
              fs::create_directory_symlink ("..", p / "sub" / "Up");
              fs::create_directory_symlink (o, p / "sub" / "Out");
          },
          { "Deep Cuts/sub/Kept.zorv" }, 2, 0, 0 },
        { "a FIFO and a socket",
          [&specials] (const fs::path& p, const fs::path&)
          {
              specials.make (special_files::Kind::fifo, juce::File (p.string()).getChildFile ("Pipe.zorv"));
              specials.make (special_files::Kind::socket, juce::File (p.string()).getChildFile ("s"));
          },
          {}, 0, 2, 0 },
        { "a name that is not UTF-8", [] (const fs::path& p, const fs::path&) { raw_names::writeFile (p / "Caf\xe9.zorv", "latin-1"); }, {}, 0, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        PackLibrary library;
        // Paths go through std::filesystem here, which on POSIX keeps a file name as plain bytes.
        // The last case needs that, as its name is not valid UTF-8 and has to reach the disk
        // unchanged.
        const auto outside = raw_names::pathOf (library.folder.root.getChildFile ("Outside"));
        raw_names::writeFile (outside / "secret.txt", "never shared");
        c.make (raw_names::pathOf (library.packFolder ("Deep Cuts")), outside);
        library.manager->reloadDatabase();

        const auto out = library.folder.root.getChildFile ("out/Deep Cuts.zzorv");
        std::optional<ppm::PackExportResult> result;
        // The callback fills a local variable by reference, and the work is done in the
        // background. The wait below therefore has to come before the result is read and before
        // this scope ends.
        library.manager->exportPackInBackground (library.pack ("Deep Cuts"), out, [&] (const ppm::PackExportResult& r) { result = r; });
        waitForLibraryWork();

        ASSERT_TRUE (result.has_value());
        EXPECT_EQ (result->outcome, ppm::PackExportResult::Outcome::exported);
        auto expected = juce::StringArray ({ "Deep Cuts/Alpha.zorv", "Deep Cuts/Beta.zorv" });
        expected.addArray (c.moreEntries);
        // The extra entries were appended at the end. Sorting with regard to case brings the list
        // into the order in which entryNames returns the names.
        expected.sort (false);
        EXPECT_EQ (entryNames (out), expected);
        EXPECT_EQ (result->leftOut.links, c.links);
        EXPECT_EQ (result->leftOut.specialFiles, c.specialFiles);
        EXPECT_EQ (result->leftOut.unreadableNames, c.unreadableNames);
        EXPECT_TRUE (raw_names::snapshot (raw_names::pathOf (library.scratch())).empty());
    }
}

// The import's limits hold for the export too, so a pack that could not be imported again is not
// written out in the first place.
TEST (PackArchive, aPackLargerThanAnArchiveMayBeIsNotExportedAndLeavesNothingBehind)
{
    namespace fs = std::filesystem;
    // Default limits, from which the cases below are computed. If a limit changes, the cases
    // follow.
    const ppm::PackArchiveLimits limits;
    struct Case
    {
        const char* label;
        std::function<void (const fs::path& pack)> make;
    };

    // Sparse files: their size counts, nothing is written.
    const auto sparse = [] (const fs::path& file, std::uintmax_t bytes)
    {
        // Creates an empty file and then extends it. The size grows without the data being
        // written, so even very large files take little time and space here.
        raw_names::writeFile (file, {});
        fs::resize_file (file, bytes);
    };
    const Case cases[] = {
        { "more files than an archive holds",
          [&] (const fs::path& p)
          {
              // Writes as many files as an archive may have entries. The pack's own two presets
              // come on top, which takes it over the limit by two.
              for (int i = 0; i < limits.entries; ++i)
                  raw_names::writeFile (p / "many" / (std::to_string (i) + ".txt"), "x");
          } },
        { "a file larger than an archive takes", [&] (const fs::path& p) { sparse (p / "huge.wav", (std::uintmax_t) limits.entryBytes + 1); } },
        { "more bytes in all than an archive holds",
          [&] (const fs::path& p)
          {
              // Five files that together are just over the total. Division rounds down, so the
              // extra byte in each is needed: for a total of 104, each file gets 20 + 1 = 21
              // bytes, 105 together, while five files of 20 would fit. A single file has to stay
              // within entryBytes, or this case would repeat the one above.
              for (int i = 0; i < 5; ++i)
                  sparse (p / ("big " + std::to_string (i) + ".wav"), (std::uintmax_t) limits.totalBytes / 5 + 1);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        PackLibrary library;
        c.make (raw_names::pathOf (library.packFolder ("Deep Cuts")));
        const auto out = library.folder.root.getChildFile ("out/Deep Cuts.zzorv");

        // The manager was not told to rescan after the files were added. They count all the same,
        // so the export has to go by what is on disk.
        EXPECT_FALSE (library.manager->exportPackToArchive (library.pack ("Deep Cuts"), out));
        EXPECT_FALSE (out.exists());
        EXPECT_TRUE (raw_names::snapshot (raw_names::pathOf (library.scratch())).empty());
    }
}

// Tests the replacement of a folder on its own. Whether the copy fails or is stopped, the old pack
// has to stay as it was, so the new files cannot be copied directly over it.
TEST (PackArchive, replacingAPackKeepsTheOldOneUntilTheNewOneIsComplete)
{
    TemporaryFolder folder;
    const auto target = folder.root.getChildFile ("presets/Pack");
    writeBytes (target.getChildFile ("old.zorv"), "old");

    // A source that cannot be copied whole: its dangling link has nothing to copy.
    const auto broken = folder.root.getChildFile ("broken");
    writeBytes (broken.getChildFile ("new.zorv"), "new");
    ASSERT_TRUE (broken.getChildFile ("gone.txt").createSymbolicLink (broken.getChildFile ("dangling.zorv"), true));

    // Covers the parent folder, not just the pack, so a half-made copy left beside the pack would
    // show up as well.
    const auto before = snapshot (folder.root.getChildFile ("presets"));
    EXPECT_FALSE (ppm::PackArchive::installFolder (broken, target, folder.work()));
    EXPECT_EQ (snapshot (folder.root.getChildFile ("presets")), before);

    // Nor one the task stops half way.
    const auto many = folder.root.getChildFile ("many");
    for (int i = 0; i < 20; ++i)
        writeBytes (many.getChildFile ("p" + juce::String (i) + ".zorv"), "new");
    auto asked = 0;
    // The last argument is asked repeatedly whether to stop. The first five calls return false and
    // the sixth returns true, so with 20 files the copying is under way but not finished when it
    // ends.
    EXPECT_FALSE (ppm::PackArchive::installFolder (many, target, folder.work(), [&asked] { return ++asked > 5; }));
    EXPECT_EQ (snapshot (folder.root.getChildFile ("presets")), before);

    const auto sound = folder.root.getChildFile ("sound");
    writeBytes (sound.getChildFile ("new.zorv"), "new");
    EXPECT_TRUE (ppm::PackArchive::installFolder (sound, target, folder.work()));
    EXPECT_EQ (snapshot (folder.root.getChildFile ("presets")), snapshot (sound.getParentDirectory().getChildFile ("presets")));
    EXPECT_EQ (target.getChildFile ("new.zorv").loadFileAsString(), "new");
    EXPECT_FALSE (target.getChildFile ("old.zorv").exists());
    // The pack is the only thing in the folder: neither the old version set aside nor a working
    // copy of the new one remains.
    EXPECT_EQ (folder.root.getChildFile ("presets").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// The name already uses up what the file system allows. A temporary or backup folder made by
// adding anything to the pack's name could not be created, so the replacement must not build its
// working names that way.
TEST (PackArchive, aPackNamedAsLongAsAFolderNameMayBeInstallsAndIsReplaced)
{
    TemporaryFolder folder;
    const auto presets = folder.root.getChildFile ("presets");
    ASSERT_TRUE (presets.createDirectory().wasOk());
    // The limit is asked for the very folder the pack goes into, as it depends on the file system.
    // pathconf returns -1 on an error or when there is no limit, which the next check catches.
    const auto longest = (int) ::pathconf (presets.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    ASSERT_GT (longest, 0);
    // The limit counts bytes. "L" is a single byte in UTF-8, so the number of characters equals
    // the number of bytes.
    const auto target = presets.getChildFile (juce::String::repeatedString ("L", longest));
    const auto source = folder.root.getChildFile ("source");

    // The first installs the pack, the second replaces it.
    for (const auto* content : { "first", "second" })
    {
        SCOPED_TRACE (content);
        writeBytes (source.getChildFile ("a.zorv"), content);
        EXPECT_TRUE (ppm::PackArchive::installFolder (source, target, folder.work()));
        EXPECT_EQ (target.getChildFile ("a.zorv").loadFileAsString(), content);
        EXPECT_EQ (presets.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    }
}

// Each archive here is refused as a whole or has its one pack rejected. In both outcomes the
// library's files stay as they were and the scratch folder is empty again.
TEST (PackArchive, hostileArchivesAreRefusedAndTouchNothingOutsideTheScratchFolder)
{
    // Zero-filled, so it compresses to very little. Two cases use it with a false declared size:
    // 100 bytes, which is far less than really comes out, and 0xf0000000, about 3.75 GiB, which is
    // far more. The first shows that the declared size cannot be relied on while unpacking.
    const juce::MemoryBlock megabyte (1024 * 1024, true);
    const auto sound = makeZip ({ presetEntry ("Fine/A.zorv", "A") });

    // A pack folder whose name is the given bytes, with one preset in it.
    const auto notUtf8 = [] (const std::string& bytes)
    {
        // The zip is made with a harmless name of the same length, whose bytes are then swapped.
        // For two bytes, "QQ/a.zorv" and its replacement are both 9 bytes long, so the lengths and
        // offsets stored in the zip still hold and only the name is wrong.
        const std::string placeholder (bytes.size(), 'Q');
        return withEntryNameBytes (makeZip ({ presetEntry (placeholder + "/a.zorv", "A") }), placeholder + "/a.zorv", bytes + "/a.zorv");
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock archive;
        ArchiveProblem problem; // none: refused as another plug-in's pack
    };

    // The "path escape" archive also holds a good pack, which must not be installed either.
    // Cutting 30 bytes off the end removes the zip's closing record, 22 bytes long without a
    // comment, through which the directory is found. The name with a zero byte needs its explicit
    // length of 16, 11 + 1 + 4, because a string made from the literal alone would stop at the
    // zero; the name it replaces is 16 bytes long too.
    const Case cases[] = {
        { "path escape", makeZip ({ presetEntry ("Fine/A.zorv", "A"), presetEntry ("../../presets/Vandrelith/Evil/E.zorv", "E") }), ArchiveProblem::pathOutsideFolder },
        { "absolute path", makeZip ({ presetEntry ("/tmp/Evil/E.zorv", "E") }), ArchiveProblem::pathOutsideFolder },
        { "symbolic link", withSymbolicLinkEntries (sound), ArchiveProblem::symbolicLink },
        { "zip bomb", withDeclaredSize (makeZip ({ { "Fine/bomb.zorv", megabyte } }), 100), ArchiveProblem::tooLarge },
        { "declared giant", withDeclaredSize (makeZip ({ { "Fine/big.zorv", megabyte } }), 0xf0000000u), ArchiveProblem::tooLarge },
        { "truncated", juce::MemoryBlock (sound.getData(), sound.getSize() - 30), ArchiveProblem::unreadable },
        { "a lone FF in a name", notUtf8 ("\xff"), ArchiveProblem::invalidName },
        { "a lead byte before a slash", notUtf8 ("\xc3"), ArchiveProblem::invalidName },
        { "a lead byte beyond Unicode", notUtf8 ("\xf5"), ArchiveProblem::invalidName },
        { "a sequence cut short by a slash", notUtf8 ("\xe2\x82"), ArchiveProblem::invalidName },
        { "an overlong slash", notUtf8 ("\xc0\xaf"), ArchiveProblem::invalidName },
        { "a surrogate half", notUtf8 ("\xed\xa0\x80"), ArchiveProblem::invalidName },
        { "a zero byte in a name, which would cut it short",
          withEntryNameBytes (makeZip ({ presetEntry ("Fine/A.zorv.evil", "A") }), "Fine/A.zorv.evil", std::string ("Fine/A.zorv\0evil", 16)),
          ArchiveProblem::invalidName },
        { "another plug-in", makeZip ({ presetEntry ("Theirs/T.zorv", "T", "Another Plugin") }), ArchiveProblem::none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PackLibrary library;
        const auto archive = writeArchive (library.folder.root.getChildFile ("incoming/hostile.zzorv"), c.archive);
        // The scratch folder is passed along because an import works in it. It gets its own check
        // below, for being empty at the end.
        const auto before = snapshot (library.folder.root, library.scratch());

        ImportRecorder recorder;
        library.listener.reset();
        EXPECT_FALSE (library.manager->importPackArchives ({ archive }, recorder.callbacks()));
        pumpMessages();

        // The foreign pack takes another route than the rest: the archive itself is fine, so the
        // pack is reported as rejected and the refused list stays empty.
        if (c.problem == ArchiveProblem::none)
        {
            EXPECT_EQ (recorder.rejected, juce::StringArray ({ "Theirs" }));
            EXPECT_TRUE (recorder.refused.empty());
        }
        else
        {
            // One report for the whole archive, without a pack name, however many packs or bad
            // entries it holds.
            EXPECT_EQ (recorder.refused, std::vector<Refusal> ({ { "hostile.zzorv", {}, c.problem } }));
        }

        EXPECT_EQ (snapshot (library.folder.root, library.scratch()), before);
        EXPECT_EQ (library.scratch().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        EXPECT_EQ (library.listener.databaseChanges, 0);
    }
}

// The bad archive comes first in the list, so the good one is installed only if the import carries
// on after a refusal.
TEST (PackArchive, aRefusedArchiveDoesNotStopTheOthers)
{
    PackLibrary library;
    const auto bad = writeArchive (library.folder.root.getChildFile ("bad.zzorv"), makeZip ({ presetEntry ("../Evil/E.zorv", "E") }));
    const auto good = writeArchive (library.folder.root.getChildFile ("good.zzorv"), makeZip ({ presetEntry ("Good/G.zorv", "G") }));

    ImportRecorder recorder;
    ASSERT_TRUE (library.manager->importPackArchives ({ bad, good }, recorder.callbacks()));
    pumpMessages();
    EXPECT_EQ (presetNames (library.pack ("Good")), juce::StringArray ({ "G" }));
    EXPECT_EQ (recorder.refused, std::vector<Refusal> ({ { "bad.zzorv", {}, ArchiveProblem::pathOutsideFolder } }));
}

// A report must not appear on top of an open question, and an import whose question disappears
// must neither hang nor lose the reports it has gathered.
TEST (PackArchive, aRejectionNeverMeetsAnOpenQuestionAndADroppedQuestionEndsTheImport)
{
    for (const auto dropTheQuestion : { false, true })
    {
        SCOPED_TRACE (dropTheQuestion ? "question dropped" : "question answered");
        PackLibrary library;
        const auto in = library.folder.root.getChildFile ("incoming");
        // The first archive holds both an existing pack and a foreign one, so a rejection is
        // already pending while the question is open. The second archive shows whether the import
        // goes on afterwards.
        const juce::Array<juce::File> archives {
            writeArchive (in.getChildFile ("1.zzorv"), makeZip ({ presetEntry ("Deep Cuts/New.zorv", "New"),
                                                                 presetEntry ("Foreign/F.zorv", "F", "Another Plugin") })),
            writeArchive (in.getChildFile ("2.zzorv"), makeZip ({ presetEntry ("Later/L.zorv", "L") })),
        };
        ImportRecorder recorder;
        ASSERT_TRUE (library.manager->importPackArchives (archives, recorder.callbacks()));
        ASSERT_EQ (recorder.asked, juce::StringArray ({ "Deep Cuts" }));

        // While the question is open the rejection waits, however long the loop runs.
        pumpMessages();
        EXPECT_TRUE (recorder.rejected.isEmpty());

        // Clearing the list destroys the recorder's reply functions uncalled. The import has to
        // take that as its end, not as a yes or a no for this pack alone.
        if (dropTheQuestion)
            recorder.replies.clear(); // the dialog went away without an answer
        else
            recorder.replies[0] (true);

        pumpMessages();
        EXPECT_EQ (recorder.rejected, juce::StringArray ({ "Foreign" }));
        EXPECT_EQ (library.scratch().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        // After an answer the rest of the list is installed. After a dropped question nothing more
        // is, not even from archives that have no conflict, and the existing pack is left without
        // the new preset.
        EXPECT_EQ (library.packFolder ("Later").exists(), ! dropTheQuestion);
        EXPECT_EQ (library.packFolder ("Deep Cuts").getChildFile ("New.zorv").exists(), ! dropTheQuestion);
        EXPECT_TRUE (library.packFolder ("Deep Cuts").isDirectory());
    }
}

// Names that are equal once trailing spaces and dots are removed mean the same pack, so the import
// has to find the existing folder instead of making a second one that looks the same.
TEST (PackArchive, packNamesThatDifferOnlyByTrailingSpacesOrDotsAreOnePackAndAskBeforeReplacing)
{
    for (const auto* archived : { "Deep Cuts", "Deep Cuts ", "Deep Cuts.", "Deep Cuts. ." })
    {
        SCOPED_TRACE ("\"" + std::string (archived) + "\"");
        PackLibrary library;
        const auto archive = writeArchive (library.folder.root.getChildFile ("incoming/pack.zzorv"),
                                           makeZip ({ presetEntry (juce::String (archived) + "/Omega.zorv", "Omega") }));

        ImportRecorder recorder;
        ASSERT_TRUE (library.manager->importPackArchives ({ archive }, recorder.callbacks()));
        // The question shows the name as the archive has it, such as "Deep Cuts. .", although it
        // is about the existing pack "Deep Cuts".
        ASSERT_EQ (recorder.asked, juce::StringArray ({ archived }));
        recorder.replies[0] (true);
        pumpMessages();

        // The list of packs is unchanged, so the new content went into the existing pack. Omega as
        // its sole preset shows that the pack was replaced and not added to.
        EXPECT_EQ (library.packNames(), juce::StringArray ({ "INIT", "Factory", "User", "Deep Cuts" }));
        EXPECT_EQ (presetNames (library.pack ("Deep Cuts")), juce::StringArray ({ "Omega" }));
    }
}

// Stops an import at its most awkward moment, with files unpacked and a question open, in two
// ways: the manager is destroyed, or the task is cancelled.
TEST (PackArchive, anImportThatStopsHalfWayLeavesNothingItUnpackedAndTheOldPackWhole)
{
    enum class Stop { libraryGoes, userCancels };
    for (const auto stop : { Stop::libraryGoes, Stop::userCancels })
    {
        SCOPED_TRACE (stop == Stop::libraryGoes ? "the library goes" : "the user cancels");
        PackLibrary library;
        const auto before = snapshot (library.packFolder ("Deep Cuts"));
        const auto archive = writeArchive (library.folder.root.getChildFile ("incoming/deep.zzorv"),
                                           makeZip ({ presetEntry ("Deep Cuts/Omega.zorv", "Omega"), presetEntry ("Later/L.zorv", "L") }));

        // The question about the existing pack holds the import with its archive unpacked.
        ImportRecorder recorder;
        // Shared with the callback by value, so the counter stays valid however long the callback
        // is kept. It is a count and not a flag, so a second call would be noticed.
        auto finished = std::make_shared<int> (0);
        auto callbacks = recorder.callbacks();
        callbacks.onFinished = [finished] (bool) { ++*finished; };
        const auto progress = library.manager->importPackArchivesInBackground ({ archive }, callbacks);
        // Ends when the question arrives or when no worker is busy any more. The second condition
        // keeps an import that fails early from looping here for ever; the check below then
        // reports it.
        while (recorder.asked.isEmpty() && ppm::LibraryWorker::isAnyBusy())
            pumpMessages (2);
        ASSERT_EQ (recorder.asked, juce::StringArray ({ "Deep Cuts" }));
        // Makes sure that there really are unpacked files at this point. Otherwise the check for
        // an empty scratch folder at the end would prove nothing.
        ASSERT_GT (library.scratch().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

        if (stop == Stop::libraryGoes)
        {
            // The manager goes first and the replies after it. The other way round, the dropped
            // question would end the import while the library still existed, which is a different
            // case.
            library.manager.reset();
            recorder.replies.clear();
        }
        else
        {
            // Cancelled first, then answered with yes. The late yes must not replace the pack any
            // more.
            progress->cancel();
            recorder.replies[0] (true);
        }
        waitForLibraryWork();

        EXPECT_EQ (library.scratch().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        EXPECT_EQ (snapshot (library.packFolder ("Deep Cuts")), before);
        EXPECT_FALSE (library.packFolder ("Later").exists());
        // Looks directly in the presets folder for names that begin with a dot, where a working
        // copy could lie unnoticed, since the scan does not list hidden folders as packs.
        EXPECT_EQ (library.options.presetsFolder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*").size(), 0);
        EXPECT_EQ (*finished, stop == Stop::userCancels ? 1 : 0) << "a library that went away tells nobody";
    }
}

// Running out of space has to be told apart from a bad archive, as the user can put it right. The
// test runs in two processes: the first starts it again with a small file system at hand, and the
// second does the checks.
TEST (PackArchive, aFullDiskIsReportedAsSuchNotAsADamagedArchive)
{
    // Without a small file system this is the outer run. It starts the same test as a child,
    // passes on the child's outcome and returns, so the code below runs in the child alone. Where
    // mounting is refused, the test is skipped instead of failed.
    if (! SmallFileSystem::folder())
    {
        const auto child = SmallFileSystem::runCurrentTest ("128k");
        if (child.outcome == SmallFileSystem::Outcome::refused)
            GTEST_SKIP() << "no file system can be mounted here: " << child.output;
        EXPECT_EQ (child.outcome, SmallFileSystem::Outcome::passed) << child.output;
        return;
    }

    // Random bytes hardly compress, so a zip of them stays near 512 KiB and cannot fit into 128
    // KiB. The zeros shrink to a small archive that fits, but their unpacked 1 MiB does not. The
    // two import cases thus fail at different steps. The fixed seed gives the same bytes in each
    // run.
    juce::MemoryBlock noise (512 * 1024);
    juce::Random (7).fillBitsRandomly (noise.getData(), noise.getSize());
    const juce::MemoryBlock zeros (1024 * 1024, true);

    struct Case
    {
        const char* what;
        juce::MemoryBlock archive; // empty: an export of a pack holding the noise
    };
    const Case cases[] = {
        { "an archive whose copy does not fit", makeZip ({ presetEntry ("Noisy/A.zorv", "A"), { "Noisy/noise.bin", noise } }) },
        { "an archive whose unpacked files do not fit", makeZip ({ presetEntry ("Zeros/A.zorv", "A"), { "Zeros/zeros.bin", zeros } }) },
        { "an export whose archive does not fit", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PackLibrary library;
        // The export case needs this file to overflow the small file system. The import cases do
        // not use it.
        library.packFolder ("Deep Cuts").getChildFile ("noise.bin").replaceWithData (noise.getData(), noise.getSize());
        const auto archive = writeArchive (library.folder.root.getChildFile ("incoming/big.zzorv"), c.archive);
        const auto destination = library.folder.root.getChildFile ("out/Deep Cuts.zzorv");

        // Far too small: the scratch folder an import unpacks into, the folder an export writes to.
        const SmallFileSystem::Mount small (c.archive.isEmpty() ? destination.getParentDirectory() : library.scratch(), "128k");

        if (c.archive.isEmpty())
        {
            // Runs the export task directly, since its result carries the cause of the failure,
            // while exportPackToArchive is used in these tests only for success or failure.
            ppm::PackExport request;
            request.packFolder = library.packFolder ("Deep Cuts");
            request.destination = destination;
            request.archiveName = "Deep Cuts";
            ppm::TaskProgress progress;
            const auto result = request.run (progress, nullptr);
            EXPECT_EQ (result.outcome, ppm::PackExportResult::Outcome::writeFailed);
            EXPECT_EQ (result.cause, ppm::FileFailure::noSpace);
            // The archive was begun but could not be completed, so the part already written has to
            // be removed from the destination folder.
            EXPECT_EQ (destination.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
        }
        else
        {
            ImportRecorder recorder;
            EXPECT_FALSE (library.manager->importPackArchives ({ archive }, recorder.callbacks()));
            pumpMessages();
            // The archive is sound, so the reason has to be writeFailed and not unreadable, and
            // the cause recorded beside it has to say that there was no space.
            EXPECT_EQ (recorder.refused, std::vector<Refusal> ({ { "big.zzorv", {}, ArchiveProblem::writeFailed } }));
            EXPECT_EQ (recorder.causes, std::vector<ppm::FileFailure> ({ ppm::FileFailure::noSpace }));
        }
        EXPECT_EQ (library.scratch().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}
