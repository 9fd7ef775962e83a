#include "PackTestSupport.h"
#include "ZipTestSupport.h"
#include "presets/PackArchive.h"

#include <gtest/gtest.h>

using namespace preset_test;
using ppm::ArchiveProblem;

namespace
{
/** Records what an import asked and reported; questions are answered by the test. */
struct ImportRecorder
{
    ppm::PresetManager::ImportCallbacks callbacks (bool withQuestions = true)
    {
        ppm::PresetManager::ImportCallbacks result;
        result.onRejected = [this] (const juce::String& name) { rejected.add (name); };
        result.onArchiveRefused = [this] (const juce::File& archive, ArchiveProblem problem)
        {
            refused.push_back ({ archive.getFileName(), problem });
        };
        if (withQuestions)
            result.askOverwrite = [this] (const juce::String& name, std::function<void (bool)> reply)
            {
                asked.add (name);
                replies.push_back (std::move (reply));
            };
        return result;
    }

    juce::StringArray rejected, asked;
    std::vector<std::pair<juce::String, ArchiveProblem>> refused;
    std::vector<std::function<void (bool)>> replies;
};

juce::String presetText (const juce::String& name, const juce::String& plugin = "Vandrelith")
{
    const auto preset = makeObject ({ { "name", name }, { "plugin", plugin }, { "preset_id", name + "-id" },
                                      { "state", makeObject ({ { "valueTreeXml", "<Vandrelith/>" } }) } });
    auto xml = ppm::varToXmlElement (preset, "plainPresetManager");
    return xml->toString();
}

ZipItem presetEntry (const juce::String& path, const juce::String& name, const juce::String& plugin = "Vandrelith")
{
    return zipText (path, presetText (name, plugin));
}

juce::StringArray presetNames (const ppm::PackInfo& pack)
{
    juce::StringArray names;
    for (const auto& preset : pack.presets)
        names.add (preset.name);
    return names;
}

juce::StringArray entryNames (const juce::File& archive)
{
    juce::ZipFile zip (archive);
    juce::StringArray names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.add (zip.getEntry (i)->filename);
    names.sort (false);
    return names;
}
} // namespace

TEST (PackArchive, exportThenImportOnACleanSystemReproducesPacksPresetsAndImagesByteForByte)
{
    PackLibrary source;
    writePreset (source.packFolder ("Deep Cuts").getChildFile ("sub/Gamma.zorv"), "Gamma");
    const juce::uint8 png[] { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 1, 2, 3, 0xff };
    source.thumbnails().getChildFile ("Deep Cuts.png").replaceWithData (png, sizeof (png));
    writeBytes (source.thumbnails().getChildFile ("User.jpg"), "user jpeg");
    source.manager->reloadDatabase();

    const auto out = source.folder.root.getChildFile ("exports");
    ASSERT_TRUE (source.manager->exportPackToArchive (source.pack ("Deep Cuts"), out.getChildFile ("Deep Cuts.zzorv")));
    ASSERT_TRUE (source.manager->exportPackToArchive (source.pack ("User"), out.getChildFile ("User")));
    EXPECT_EQ (source.scratch().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    EXPECT_EQ (entryNames (out.getChildFile ("Deep Cuts.zzorv")),
               juce::StringArray ({ "Deep Cuts/Alpha.zorv", "Deep Cuts/Beta.zorv", "Deep Cuts/Deep Cuts.png", "Deep Cuts/sub/Gamma.zorv" }));

    PackLibrary target;
    target.packFolder ("Deep Cuts").deleteRecursively();
    target.packFolder ("User").deleteRecursively();
    target.manager->reloadDatabase();

    ImportRecorder recorder;
    ASSERT_TRUE (target.manager->importPackArchives ({ out.getChildFile ("Deep Cuts.zzorv"), out.getChildFile ("User.zzorv") },
                                                     recorder.callbacks()));
    pumpMessages();
    EXPECT_TRUE (recorder.asked.isEmpty());
    EXPECT_TRUE (recorder.rejected.isEmpty());
    EXPECT_TRUE (recorder.refused.empty());

    for (const auto* name : { "Deep Cuts", "User" })
    {
        SCOPED_TRACE (name);
        auto expected = snapshot (source.packFolder (name));
        const auto image = source.manager->findThumbnailForPackName (name);
        expected[image.getFileName()] = fileBytes (image);

        EXPECT_EQ (snapshot (target.packFolder (name)), expected);
        EXPECT_EQ (snapshot (target.thumbnails()).at (image.getFileName()), expected[image.getFileName()]);
        EXPECT_EQ (presetNames (target.pack (name)), presetNames (source.pack (name)));
        EXPECT_TRUE (target.pack (name).isUserPack);
        EXPECT_TRUE (target.pack (name).isActive);
    }

    EXPECT_EQ (target.scratch().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (PackArchive, exportNamesTheArchiveZzorvAndRefusesReadOnlyPacks)
{
    PackLibrary library;
    const auto out = library.folder.root.getChildFile ("exports");

    struct Case { const char* given; const char* written; };
    const Case cases[] = { { "pack.zip", "pack.zzorv" }, { "pack", "pack.zzorv" }, { "upper.ZZORV", "upper.ZZORV" } };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (library.manager->exportPackToArchive (library.pack ("User"), out.getChildFile (c.given))) << c.given;
        EXPECT_TRUE (out.getChildFile (c.written).existsAsFile()) << c.given;
    }
    EXPECT_FALSE (out.getChildFile ("pack.zip").exists());

    const auto before = snapshot (library.folder.root);
    for (const auto* name : { "Factory", "INIT" })
        EXPECT_FALSE (library.manager->exportPackToArchive (library.pack (name), out.getChildFile (name))) << name;
    EXPECT_EQ (snapshot (library.folder.root), before);
}

TEST (PackArchive, importFindsPacksAtTheRootAndOneLevelDown)
{
    PackLibrary library;
    const auto in = library.folder.root.getChildFile ("incoming");

    const auto loose = writeArchive (in.getChildFile ("Loose.zzorv"), makeZip ({ presetEntry ("One.zorv", "One") }));
    const auto twoPacks = writeArchive (in.getChildFile ("Two.zzorv"),
                                        makeZip ({ presetEntry ("Left/L.zorv", "L"), presetEntry ("Right/R.zorv", "R"),
                                                   presetEntry ("Outer/Inner/Deep.zorv", "Deep"), presetEntry (".Hidden/H.zorv", "H") }));
    const auto sameNameA = writeArchive (in.getChildFile ("a/Bundle.zzorv"), makeZip ({ presetEntry ("X.zorv", "X") }));
    const auto sameNameB = writeArchive (in.getChildFile ("b/Bundle.zzorv"), makeZip ({ presetEntry ("Y.zorv", "Y") }));
    const auto wrongExtension = writeArchive (in.getChildFile ("Other.zip"), makeZip ({ presetEntry ("Other/O.zorv", "O") }));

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

    EXPECT_FALSE (library.manager->importPackArchives ({}, {}));
    EXPECT_FALSE (library.manager->importPackArchives ({ wrongExtension }, {}));
}

TEST (PackArchive, aPackWithAnyForeignPresetIsRejectedWholeAndReportedLater)
{
    PackLibrary library;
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
    EXPECT_FALSE (library.packFolder ("Mixed").exists());
    EXPECT_EQ (presetNames (library.pack ("Clean")), juce::StringArray ({ "Fine" }));
}

TEST (PackArchive, overwriteQuestionsComeOneAtATime)
{
    PackLibrary library;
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
    library.listener.reset();
    ASSERT_TRUE (library.manager->importPackArchives (archives, recorder.callbacks()));

    // The first existing pack stops the import until its answer.
    EXPECT_EQ (recorder.asked, juce::StringArray ({ "Deep Cuts" }));
    EXPECT_FALSE (library.packFolder ("Zed").exists());
    EXPECT_EQ (library.listener.databaseChanges, 0);

    recorder.replies[0] (true);
    EXPECT_EQ (recorder.asked, juce::StringArray ({ "Deep Cuts", "User" }));
    EXPECT_FALSE (library.packFolder ("Deep Cuts").getChildFile ("Old Only.zorv").exists()) << "a replaced pack is replaced whole";
    EXPECT_FALSE (library.packFolder ("Zed").exists());

    recorder.replies[1] (false);
    recorder.replies[1] (true); // a second answer to the same question changes nothing
    EXPECT_EQ (presetNames (library.pack ("Deep Cuts")), juce::StringArray ({ "Alpha v2" }));
    EXPECT_EQ (presetNames (library.pack ("User")), juce::StringArray ({ "Kick" }));
    EXPECT_EQ (presetNames (library.pack ("Zed")), juce::StringArray ({ "Z" }));
    EXPECT_EQ (library.listener.databaseChanges, 1);
    EXPECT_EQ (library.scratch().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // Without a question callback an existing pack is replaced straight away.
    const auto again = writeArchive (library.folder.root.getChildFile ("Again.zzorv"), makeZip ({ presetEntry ("User/Snare.zorv", "Snare") }));
    ASSERT_TRUE (library.manager->importPackArchives ({ again }, {}));
    EXPECT_EQ (presetNames (library.pack ("User")), juce::StringArray ({ "Snare" }));
}

TEST (PackArchive, stockAndInitNamedPacksAreNeverChanged)
{
    PackLibrary library;
    const auto archive = writeArchive (library.folder.root.getChildFile ("Sneaky.zzorv"),
                                       makeZip ({ presetEntry ("Factory/Growl.zorv", "Fake Growl"), presetEntry ("factory /X.zorv", "X"),
                                                  presetEntry ("INIT/I.zorv", "I") }));
    const auto before = snapshot (library.packFolder ("Factory"));

    ImportRecorder recorder;
    library.listener.reset();
    ASSERT_TRUE (library.manager->importPackArchives ({ archive }, recorder.callbacks()));
    while (! recorder.replies.empty())
    {
        auto reply = std::move (recorder.replies.back());
        recorder.replies.pop_back();
        reply (true);
    }

    EXPECT_TRUE (recorder.asked.contains ("Factory"));
    EXPECT_EQ (snapshot (library.packFolder ("Factory")), before);
    EXPECT_FALSE (library.packFolder ("factory ").exists());
    EXPECT_FALSE (library.packFolder ("INIT").exists());
    EXPECT_EQ (library.listener.databaseChanges, 0) << "nothing installed, no rescan";
}

TEST (PackArchive, replacingAPackKeepsTheOldOneUntilTheNewOneIsComplete)
{
    TemporaryFolder folder;
    const auto target = folder.root.getChildFile ("presets/Pack");
    writeBytes (target.getChildFile ("old.zorv"), "old");

    // A source that cannot be copied whole: its dangling link has nothing to copy.
    const auto broken = folder.root.getChildFile ("broken");
    writeBytes (broken.getChildFile ("new.zorv"), "new");
    ASSERT_TRUE (broken.getChildFile ("gone.txt").createSymbolicLink (broken.getChildFile ("dangling.zorv"), true));

    const auto before = snapshot (folder.root.getChildFile ("presets"));
    EXPECT_FALSE (ppm::PackArchive::installFolder (broken, target));
    EXPECT_EQ (snapshot (folder.root.getChildFile ("presets")), before);

    const auto sound = folder.root.getChildFile ("sound");
    writeBytes (sound.getChildFile ("new.zorv"), "new");
    EXPECT_TRUE (ppm::PackArchive::installFolder (sound, target));
    EXPECT_EQ (snapshot (folder.root.getChildFile ("presets")), snapshot (sound.getParentDirectory().getChildFile ("presets")));
    EXPECT_EQ (target.getChildFile ("new.zorv").loadFileAsString(), "new");
    EXPECT_FALSE (target.getChildFile ("old.zorv").exists());
    EXPECT_EQ (folder.root.getChildFile ("presets").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (PackArchive, hostileArchivesAreRefusedAndTouchNothingOutsideTheScratchFolder)
{
    const juce::MemoryBlock megabyte (1024 * 1024, true);
    const auto sound = makeZip ({ presetEntry ("Fine/A.zorv", "A") });

    struct Case
    {
        const char* name;
        juce::MemoryBlock archive;
        ArchiveProblem problem; // none: refused as another plug-in's pack
    };

    const Case cases[] = {
        { "path escape", makeZip ({ presetEntry ("Fine/A.zorv", "A"), presetEntry ("../../presets/Vandrelith/Evil/E.zorv", "E") }), ArchiveProblem::pathOutsideFolder },
        { "absolute path", makeZip ({ presetEntry ("/tmp/Evil/E.zorv", "E") }), ArchiveProblem::pathOutsideFolder },
        { "symbolic link", withSymbolicLinkEntries (sound), ArchiveProblem::symbolicLink },
        { "zip bomb", withDeclaredSize (makeZip ({ { "Fine/bomb.zorv", megabyte } }), 100), ArchiveProblem::tooLarge },
        { "declared giant", withDeclaredSize (makeZip ({ { "Fine/big.zorv", megabyte } }), 0xf0000000u), ArchiveProblem::tooLarge },
        { "truncated", juce::MemoryBlock (sound.getData(), sound.getSize() - 30), ArchiveProblem::unreadable },
        { "another plug-in", makeZip ({ presetEntry ("Theirs/T.zorv", "T", "Another Plugin") }), ArchiveProblem::none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PackLibrary library;
        const auto archive = writeArchive (library.folder.root.getChildFile ("incoming/hostile.zzorv"), c.archive);
        const auto before = snapshot (library.folder.root, library.scratch());

        ImportRecorder recorder;
        library.listener.reset();
        EXPECT_FALSE (library.manager->importPackArchives ({ archive }, recorder.callbacks()));
        pumpMessages();

        if (c.problem == ArchiveProblem::none)
        {
            EXPECT_EQ (recorder.rejected, juce::StringArray ({ "Theirs" }));
            EXPECT_TRUE (recorder.refused.empty());
        }
        else
        {
            ASSERT_EQ (recorder.refused.size(), 1u);
            EXPECT_EQ (recorder.refused[0].first, "hostile.zzorv");
            EXPECT_EQ (recorder.refused[0].second, c.problem);
        }

        EXPECT_EQ (snapshot (library.folder.root, library.scratch()), before);
        EXPECT_EQ (library.scratch().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        EXPECT_EQ (library.listener.databaseChanges, 0);
    }
}

TEST (PackArchive, aRefusedArchiveDoesNotStopTheOthers)
{
    PackLibrary library;
    const auto bad = writeArchive (library.folder.root.getChildFile ("bad.zzorv"), makeZip ({ presetEntry ("../Evil/E.zorv", "E") }));
    const auto good = writeArchive (library.folder.root.getChildFile ("good.zzorv"), makeZip ({ presetEntry ("Good/G.zorv", "G") }));

    ImportRecorder recorder;
    ASSERT_TRUE (library.manager->importPackArchives ({ bad, good }, recorder.callbacks()));
    pumpMessages();
    EXPECT_EQ (presetNames (library.pack ("Good")), juce::StringArray ({ "G" }));
    ASSERT_EQ (recorder.refused.size(), 1u);
    EXPECT_EQ (recorder.refused[0].first, "bad.zzorv");
}

TEST (PackArchive, aRejectionNeverMeetsAnOpenQuestionAndADroppedQuestionEndsTheImport)
{
    for (const auto dropTheQuestion : { false, true })
    {
        SCOPED_TRACE (dropTheQuestion ? "question dropped" : "question answered");
        PackLibrary library;
        const auto in = library.folder.root.getChildFile ("incoming");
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

        if (dropTheQuestion)
            recorder.replies.clear(); // the dialog went away without an answer
        else
            recorder.replies[0] (true);

        pumpMessages();
        EXPECT_EQ (recorder.rejected, juce::StringArray ({ "Foreign" }));
        EXPECT_EQ (library.scratch().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        EXPECT_EQ (library.packFolder ("Later").exists(), ! dropTheQuestion);
        EXPECT_EQ (library.packFolder ("Deep Cuts").getChildFile ("New.zorv").exists(), ! dropTheQuestion);
        EXPECT_TRUE (library.packFolder ("Deep Cuts").isDirectory());
    }
}
