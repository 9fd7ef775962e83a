/*
 * Builds small folder trees of packs, presets, images and metadata on disk and checks which packs
 * and presets the manager lists from them, in what order and with what flags. A test first writes
 * its files and changes the options, then calls scanned(), which makes a new manager and
 * initialises it, and finally reads the result through packNames(), findPack() or the manager
 * itself. Those two helpers dereference the manager, so they must not run before scanned().
 * Folder, options and manager are shared fixture state, so a test that scans more than once has to
 * clear or rewrite the files of the earlier round.
 */
#include "PresetTestSupport.h"
#include "support/SpecialFiles.h"

#include <gtest/gtest.h>

using namespace preset_test;

namespace
{
struct ScanFixture : ::testing::Test
{
    // Reading folder.root here works because folder is declared before options, and members are
    // initialised in the order of their declaration.
    ScanFixture() : options (pluginOptions (folder.root)) {}

    // Replaces the manager of an earlier call, so references, pack pointers and preset pointers
    // taken from that one are dangling afterwards. The two callbacks stand in for the plugin
    // state: the first hands out a void var, the second accepts whatever it is given and reports
    // success.
    ppm::PresetManager& scanned()
    {
        manager = std::make_unique<ppm::PresetManager> (options, [] { return juce::var(); }, [] (const juce::var&) { return true; });
        manager->initialise();
        return *manager;
    }

    juce::File pack (const juce::String& name) const { return options.presetsFolder.getChildFile (name); }
    juce::File settings() const { return options.settingsFolder; }

    // The settings folder is created first, because a test may call this before anything else has
    // been written there. Call it before scanned() so that the scan finds the entries.
    void writeMetadata (const juce::var& metadata) const
    {
        options.settingsFolder.createDirectory();
        ppm::writeFormattedVarFile (options.metadataFile, metadata);
    }

    // Keeps the order of the manager's list, so comparing the result checks the sorting as well as
    // the set of packs.
    juce::StringArray packNames()
    {
        juce::StringArray names;
        for (const auto& info : manager->getPacks())
            names.add (info.name);
        return names;
    }

    // Compares names exactly, case included, and returns null when no pack matches. The pointer
    // leads into the manager's own list, so fetch it again after a rescan or another scanned().
    const ppm::PackInfo* findPack (const juce::String& name) const
    {
        for (const auto& info : manager->getPacks())
            if (info.name == name)
                return &info;
        return nullptr;
    }

    TemporaryFolder folder;
    // Keeps the typed XML format selected while the fixture lives, for the files the tests write
    // and for those the manager reads.
    ScopedPresetsFormat format { 1 };
    ppm::PresetManager::Options options;
    // Declared last and therefore destroyed first, while the folder, the format and the options
    // still exist.
    std::unique_ptr<ppm::PresetManager> manager;
};

TEST_F (ScanFixture, packsSortInitFirstThenThePackOrderThenByName)
{
    for (const auto* name : { "beta", "User", "alpha", "Factory", "Zeta", "gamma" })
        pack (name).createDirectory();
    writePreset (settings().getChildFile ("INIT.zorv"), "INIT");

    scanned();

    // User comes before alpha because the pack order outranks the name. Zeta comes last because
    // case is ignored; by character code the capital Z would sort before alpha.
    EXPECT_EQ (packNames(), juce::StringArray ({ "INIT", "Factory", "User", "alpha", "beta", "gamma", "Zeta" }));
}

TEST_F (ScanFixture, presetsSortByNameIgnoringCaseAndCarryTheirPackIndex)
{
    for (const auto* name : { "b", "C", "a" })
        writePreset (pack ("Mine").getChildFile (juce::String (name) + ".zorv"), name);
    writePreset (pack ("Factory").getChildFile ("x.zorv"), "x");
    writePreset (settings().getChildFile ("INIT.zorv"), "INIT");

    scanned();
    const auto& packs = manager->getPacks();
    // Stops the test here if a pack is missing, since packs[2] is indexed next. INIT takes index
    // 0, Factory 1 and Mine 2.
    ASSERT_EQ (packs.size(), 3u);

    juce::StringArray names;
    for (const auto& preset : packs[2].presets)
        names.add (preset.name);
    // A sort that respects case would give C, a, b.
    EXPECT_EQ (names, juce::StringArray ({ "a", "b", "C" }));

    // The stored index must equal the position after sorting, with INIT already counted. A preset
    // in Mine therefore carries 2, although Mine is just the second folder on disk.
    for (size_t packIndex = 0; packIndex < packs.size(); ++packIndex)
        for (const auto& preset : packs[packIndex].presets)
            EXPECT_EQ (preset.packIndex, (int) packIndex) << preset.name;
}

TEST_F (ScanFixture, initPresetFileBecomesThePseudoPackUnderTheInitName)
{
    // The name inside the file differs from INIT, so the checks below can tell which of the two is
    // listed. The identifier, in contrast, must come through from the file unchanged.
    writePreset (settings().getChildFile ("INIT.zorv"), "Whatever The File Says", "Vandrelith", "vandrelith-init-reset-to-default");

    scanned();
    ASSERT_FALSE (manager->getPacks().empty());
    const auto& init = manager->getPacks().front();

    EXPECT_EQ (init.name, "INIT");
    EXPECT_EQ (init.folder, settings());
    EXPECT_FALSE (init.isUserPack);
    EXPECT_TRUE (init.isActive);
    EXPECT_EQ (init.thumbnail, juce::File());
    ASSERT_EQ (init.presets.size(), 1u);
    EXPECT_EQ (init.presets[0].name, "INIT");
    EXPECT_EQ (init.presets[0].presetId, "vandrelith-init-reset-to-default");
    EXPECT_TRUE (manager->isProtectedPack (init));
    EXPECT_TRUE (manager->isProtectedPreset (init.presets[0]));
}

TEST_F (ScanFixture, initPresetIsFoundAtEachOfItsPlaces)
{
    struct Case
    {
        const char* label;
        const char* initName;
        const char* relativePath;
        bool listed;
    };

    // The places follow from the name. For "Init.v2" the extension replaces ".v2", which gives
    // Init.zorv, and for "In/it" the slash becomes an underscore, which gives In_it.zorv. A folder
    // named INIT may hold a preset file of another name, but other.txt there does not count.
    const Case cases[] {
        { "name without extension", "INIT", "INIT", true },
        { "name with the extension", "INIT", "INIT.zorv", true },
        { "dotted name: the extension replaces the part after the last dot", "Init.v2", "Init.zorv", true },
        { "sanitised name", "In/it", "In_it.zorv", true },
        { "folder of the name holding the sanitised file", "INIT", "INIT/INIT.zorv", true },
        { "any preset file in the folder of the name", "INIT", "INIT/other.zorv", true },
        { "a file of another extension is no INIT preset", "INIT", "INIT/other.txt", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Without this the file of an earlier case would still be found, and the last case, which
        // expects no INIT pack, would fail.
        settings().deleteRecursively();
        options.initPresetName = c.initName;
        writePreset (settings().getChildFile (c.relativePath), "x");

        scanned();
        // The list may be empty when no INIT preset is found, and front() must not be called on an
        // empty list.
        const bool hasInit = ! manager->getPacks().empty() && manager->getPacks().front().name == c.initName;
        EXPECT_EQ (hasInit, c.listed);
    }
}

TEST_F (ScanFixture, initPresetOfAnotherPluginOrWithoutInitNameGivesNoInitPack)
{
    writePreset (settings().getChildFile ("INIT.zorv"), "INIT", "SomeOtherPlugin");
    writePreset (pack ("Factory").getChildFile ("a.zorv"), "a");
    EXPECT_EQ (scanned().getPacks().size(), 1u);
    EXPECT_EQ (packNames(), juce::StringArray ({ "Factory" }));

    // The file now belongs to this plugin again, so the blank name is the sole reason left for the
    // missing INIT pack. A name made of spaces counts as no name.
    writePreset (settings().getChildFile ("INIT.zorv"), "INIT");
    options.initPresetName = "  ";
    scanned();
    EXPECT_EQ (packNames(), juce::StringArray ({ "Factory" }));
}

TEST_F (ScanFixture, onlyReadablePresetsOfThisPluginAreListed)
{
    const auto mine = pack ("Mine");
    writePreset (mine.getChildFile ("ours.zorv"), "Ours");
    writePreset (mine.getChildFile ("other.zorv"), "Other", "SomethingElse");
    // Differs from the accepted plugin name just in its first letter and is still left out, so
    // that comparison respects case.
    writePreset (mine.getChildFile ("case.zorv"), "Case", "vandrelith");
    mine.getChildFile ("broken.zorv").replaceWithText ("<plainPresetManager type=\"object\"><prop");
    mine.getChildFile ("notes.txt").replaceWithText ("not a preset");
    // The plugin name is accepted under "pluginName" too, at the top level here and inside "state"
    // in the next file.
    ppm::writeFormattedVarFile (mine.getChildFile ("legacy.zorv"), makeObject ({ { "name", "Legacy" }, { "pluginName", "Vandrelith" } }));
    ppm::writeFormattedVarFile (mine.getChildFile ("nested.zorv"),
                                makeObject ({ { "name", "Nested" }, { "state", makeObject ({ { "pluginName", "Vandrelith" } }) } }));
    // Without a "name" property the preset is listed under its file name without the extension.
    // The next file has a name but no plugin name, and is dropped.
    ppm::writeFormattedVarFile (mine.getChildFile ("Nameless.zorv"), makeObject ({ { "plugin", "Vandrelith" } }));
    ppm::writeFormattedVarFile (mine.getChildFile ("anonymous.zorv"), makeObject ({ { "name", "Anonymous" } }));
    // The scan of a pack does not descend into subfolders, and a folder whose name ends in .zorv
    // is not taken for a preset.
    writePreset (mine.getChildFile ("sub/deeper.zorv"), "Deeper");
    mine.getChildFile ("folder.zorv").createDirectory();

    scanned();
    const auto* listed = findPack ("Mine");
    ASSERT_NE (listed, nullptr);

    juce::StringArray names;
    for (const auto& preset : listed->presets)
        names.add (preset.name);
    EXPECT_EQ (names, juce::StringArray ({ "Legacy", "Nameless", "Nested", "Ours" }));
}

TEST_F (ScanFixture, packFoldersAreListedEvenWhenEmptyButThumbnailFoldersNever)
{
    pack ("Only Folders").getChildFile ("sub").createDirectory();
    // Blanks around the name and its case are ignored when thumbnail folders are recognised, and
    // both the singular and the plural form count.
    pack ("  THUMBNAILS ").createDirectory();
    pack ("thumbnail").createDirectory();
    // A file lying directly in the presets folder belongs to no pack and creates none.
    options.presetsFolder.getChildFile ("loose.zorv").replaceWithText ("");

    scanned();

    EXPECT_EQ (packNames(), juce::StringArray ({ "Only Folders" }));
    EXPECT_TRUE (findPack ("Only Folders")->presets.empty());
}

TEST_F (ScanFixture, hiddenFoldersAreNeverListedAsPacks)
{
    // A pack replacement stages its copies in hidden folders beside the pack; one left behind by a
    // crash must not show up as a second pack of the same presets.
    writePreset (pack ("Factory").getChildFile ("Warm.zorv"), "Warm");
    // The last name has neither staging suffix, so the rule covers dot folders in general and not
    // just those two endings.
    for (const auto* name : { ".Factory.incoming", ".Factory.previous", ".hidden" })
        writePreset (pack (name).getChildFile ("Warm.zorv"), "Warm");

    scanned();

    EXPECT_EQ (packNames(), juce::StringArray ({ "Factory" }));
}

TEST_F (ScanFixture, packFlagsComeFromTheMetadataAndStockPacksAreNeverUserPacks)
{
    for (const auto* name : { "Unknown", "Hidden", "Theirs", "factory" })
        pack (name).createDirectory();

    // Takes the key from the manager's own function, so the entries match the scanned folders
    // whatever form the key has.
    auto packEntry = [this] (const char* name) { return ppm::PresetManager::getMetadataKey (pack (name)); };
    // The raw pointer gains its owner when it is turned into a var for writeMetadata(); the
    // reference count frees the object later.
    auto* packs = new juce::DynamicObject();
    packs->setProperty (packEntry ("Hidden"), makeObject ({ { "isActive", false } }));
    packs->setProperty (packEntry ("Theirs"), makeObject ({ { "isUserPack", false }, { "isActive", true } }));
    packs->setProperty (packEntry ("factory"), makeObject ({ { "isUserPack", true } }));
    writeMetadata (makeObject ({ { "packs", packs }, { "presets", makeObject ({}) } }));

    scanned();

    struct Expected
    {
        const char* name;
        bool user;
        bool active;
    };
    // A flag missing from the metadata counts as true: Unknown has no entry at all, and Hidden has
    // no "isUserPack". For "factory" the metadata says user pack, yet the stock name wins, and it
    // is recognised in lower case too.
    for (const auto& e : { Expected { "Unknown", true, true }, Expected { "Hidden", true, false },
                           Expected { "Theirs", false, true }, Expected { "factory", false, true } })
    {
        const auto* info = findPack (e.name);
        ASSERT_NE (info, nullptr) << e.name;
        EXPECT_EQ (info->isUserPack, e.user) << e.name;
        EXPECT_EQ (info->isActive, e.active) << e.name;
    }
}

TEST_F (ScanFixture, colourTagsComeFromTheMetadataEntryOfEachFile)
{
    const std::pair<const char*, ppm::PresetColourTag> cases[] {
        { "Orange ", ppm::PresetColourTag::orange },
        { "red", ppm::PresetColourTag::red },
        { "purple", ppm::PresetColourTag::grey },
    };

    auto* presets = new juce::DynamicObject();
    for (const auto& [text, tag] : cases)
    {
        // The untrimmed text goes into the metadata, while the file name is trimmed. "Orange "
        // thus checks that blanks and case are ignored when the tag is read.
        const auto file = pack ("Mine").getChildFile (juce::String (text).trim() + ".zorv");
        writePreset (file, juce::String (text).trim());
        presets->setProperty (ppm::PresetManager::getMetadataKey (file), makeObject ({ { "colourTag", text } }));
    }
    writePreset (pack ("Mine").getChildFile ("untagged.zorv"), "untagged");
    writeMetadata (makeObject ({ { "packs", makeObject ({}) }, { "presets", presets } }));

    scanned();

    for (const auto& preset : findPack ("Mine")->presets)
    {
        // Grey is what a preset without an entry gets, and an unknown text such as "purple" gives
        // the same.
        auto expected = ppm::PresetColourTag::grey;
        for (const auto& [text, tag] : cases)
            if (juce::String (text).trim() == preset.name)
                expected = tag;
        EXPECT_EQ (preset.colourTag, expected) << preset.name;
    }
}

TEST_F (ScanFixture, packImagesPreferTheOwnImageThenAValidGenericOne)
{
    for (const auto* name : { "Own", "Generic", "Gif", "None" })
        pack (name).createDirectory();

    const auto thumbnails = settings().getChildFile ("thumbnails");
    const auto generic = settings().getChildFile ("generic");
    thumbnails.createDirectory();
    thumbnails.getChildFile ("Own.jpg").replaceWithText ("jpg");
    generic.createDirectory();
    generic.getChildFile ("shared.JPG").replaceWithText ("generic");
    generic.getChildFile ("moving.gif").replaceWithText ("gif");

    auto key = [this] (const char* name) { return ppm::PresetManager::getMetadataKey (pack (name)); };
    auto* packs = new juce::DynamicObject();
    // Own has both its own image and a generic one, so the result shows which takes precedence.
    packs->setProperty (key ("Own"), makeObject ({ { "genericThumbnail", "shared.JPG" } }));
    packs->setProperty (key ("Generic"), makeObject ({ { "genericThumbnail", "shared.JPG" } }));
    packs->setProperty (key ("Gif"), makeObject ({ { "genericThumbnail", "moving.gif" } }));
    writeMetadata (makeObject ({ { "packs", packs }, { "presets", makeObject ({}) } }));

    scanned();

    EXPECT_EQ (findPack ("Own")->thumbnail, thumbnails.getChildFile ("Own.jpg"));
    EXPECT_EQ (findPack ("Generic")->thumbnail, generic.getChildFile ("shared.JPG"));
    // moving.gif exists on disk, so the empty result comes from its type and not from a missing
    // file. The capital extension of shared.JPG is accepted.
    EXPECT_EQ (findPack ("Gif")->thumbnail, juce::File());
    EXPECT_EQ (findPack ("None")->thumbnail, juce::File());
    EXPECT_EQ (manager->findThumbnailForPackName ("Own"), thumbnails.getChildFile ("Own.jpg"));
}

TEST_F (ScanFixture, rescanKeepsTheCurrentPresetWhileItsFileExists)
{
    for (const auto* name : { "a", "b", "c" })
        writePreset (pack ("Mine").getChildFile (juce::String (name) + ".zorv"), name);

    auto& library = scanned();
    RecordingListener listener;
    library.addListener (&listener);

    // The presets are sorted a, b, c, so index 1 is b, with a neighbour on either side.
    ASSERT_TRUE (library.loadPreset (findPack ("Mine")->presets[1]));
    library.reloadDatabase();
    // Loading a preset does not count as a database change; the reload reports exactly one.
    EXPECT_EQ (listener.databaseChanges, 1);

    ASSERT_NE (library.getCurrentPreset(), nullptr);
    EXPECT_EQ (library.getCurrentPreset()->name, "b");
    // Compares addresses, not contents. The reload rebuilds the list, so a current preset kept
    // from the old list would dangle.
    EXPECT_EQ (library.getCurrentPreset(), &findPack ("Mine")->presets[1]) << "must point into the new list";

    // Stepping on to c shows that the position was restored together with the preset.
    ASSERT_TRUE (library.loadNextPreset());
    EXPECT_EQ (library.getCurrentPreset()->name, "c");

    pack ("Mine").getChildFile ("c.zorv").deleteFile();
    library.reloadDatabase();
    EXPECT_EQ (library.getCurrentPreset(), nullptr);

    // The listener is a local and dies before the manager, which belongs to the fixture, so it has
    // to be taken out first.
    library.removeListener (&listener);
}

TEST_F (ScanFixture, filesThatAreNoRegularFilesAreSkippedWithoutBlockingOrReadingForever)
{
    for (const auto kind : special_files::allKinds)
    {
        SCOPED_TRACE (special_files::nameOf (kind));
        // Clears the traps of the previous kind, so that the names can be used again.
        folder.root.deleteRecursively();
        special_files::Maker files;
        writePreset (pack ("Bass").getChildFile ("Real.zorv"), "Real");
        // The three traps sit where the scan opens files: a preset in a pack, the INIT preset and
        // the metadata. The real preset beside them must still be listed, so a trap is skipped
        // without ending the scan.
        ASSERT_TRUE (files.make (kind, pack ("Bass").getChildFile ("Trap.zorv")));
        ASSERT_TRUE (files.make (kind, settings().getChildFile ("INIT.zorv")));
        ASSERT_TRUE (files.make (kind, options.metadataFile));

        auto& library = scanned();

        EXPECT_EQ (packNames(), juce::StringArray ({ "Bass" })) << "no INIT pack from what is no file";
        ASSERT_NE (findPack ("Bass"), nullptr);
        ASSERT_EQ (findPack ("Bass")->presets.size(), 1u);
        EXPECT_EQ (findPack ("Bass")->presets[0].name, "Real");
        // Loading the file directly, without going through the list, must refuse it as well.
        EXPECT_FALSE (library.loadPresetFromFile (pack ("Bass").getChildFile ("Trap.zorv")));
    }
}
} // namespace
