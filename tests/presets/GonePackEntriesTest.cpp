// The metadata's entries of packs that are gone: a new pack under that name must not take over
// their flags, and what is only out of sight for a moment keeps them.
#include "ImportTestSupport.h"
#include "presets/FileWriteFault.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace preset_test;

TEST (GonePackEntries, aPackDeletedWhileTheMetadataCouldNotBeSavedHandsNothingToANewPackOfItsName)
{
    for (const auto restarted : { false, true })
    {
        SCOPED_TRACE (restarted ? "a new start before the new pack" : "the same library");
        PackLibrary library;
        library.manager->setPackActive (library.pack ("Deep Cuts"), false);
        library.manager->setPresetColourTag (library.preset ("Alpha"), ppm::PresetColourTag::red);
        const auto folder = library.packFolder ("Deep Cuts");

        {
            const ppm::FileWriteFault fullDisk (ppm::FileWriteFault::Step::write, ENOSPC, "preset_metadata");
            ASSERT_TRUE (library.manager->deletePack (library.pack ("Deep Cuts")));
        }
        ASSERT_FALSE (library.packEntryOnDisk (folder).isVoid()) << "the entry the failed save left";

        if (restarted)
            library.restart();

        // A new pack of that name, with a preset file of the same name as one that had a colour.
        const auto archive = writeArchive (library.folder.root.getChildFile ("incoming/deep.zzorv"),
                                           makeZip ({ presetEntry ("Deep Cuts/Alpha.zorv", "Alpha") }));
        ImportRecorder recorder;
        ASSERT_TRUE (library.manager->importPackArchives ({ archive }, recorder.callbacks()));
        ASSERT_NE (library.findPack ("Deep Cuts"), nullptr);
        EXPECT_TRUE (library.pack ("Deep Cuts").isActive);

        // A library that saw the delete knows the keys of the presets it removed; a new start finds
        // only that the pack's folder was gone (keys are hashes of paths).
        if (! restarted)
        {
            EXPECT_EQ (library.preset ("Alpha").colourTag, ppm::PresetColourTag::grey);
        }

        library.restart();
        EXPECT_TRUE (library.pack ("Deep Cuts").isActive);
    }
}

TEST (GonePackEntries, aScanForgetsTheEntriesOfPacksThatAreGoneAndOnlyThose)
{
    namespace fs = std::filesystem;
    PackLibrary library;
    const auto& options = library.options;
    library.manager->setPackActive (library.pack ("Deep Cuts"), false);

    struct Case
    {
        const char* label;
        juce::File folder; // the entry's
        bool kept;
    };
    const Case cases[] = {
        { "a pack set inactive", library.packFolder ("Deep Cuts"), true },
        { "a pack that is a link to a folder not there now", library.packFolder ("On A Drive"), true },
        { "a pack an install has set aside", library.packFolder ("Away"), true },
        { "the INIT preset's pack", options.settingsFolder, true },
        { "a pack whose folder is gone", library.packFolder ("Gone"), false },
    };

    fs::create_directory_symlink ("/nonexistent/drive/pack", fs::path (library.packFolder ("On A Drive").getFullPathName().toStdString()));
    writePreset (options.presetsFolder.getChildFile (".Away.incoming-Ab12Cd/Away/Kept.zorv"), "Kept");
    auto metadata = library.metadataOnDisk();
    for (const auto& c : cases)
        if (c.folder != library.packFolder ("Deep Cuts"))
            ppm::ensureChildObject (metadata, "packs")
                ->setProperty (ppm::PresetManager::getMetadataKey (c.folder), makeObject ({ { "isUserPack", true }, { "isActive", false } }));
    ASSERT_TRUE (ppm::writeFormattedVarFile (options.metadataFile, metadata));

    library.manager->reloadDatabase();
    for (const auto& c : cases)
    {
        const auto entry = library.packEntryOnDisk (c.folder);
        EXPECT_EQ (! entry.isVoid(), c.kept) << c.label;
        if (c.kept)
        {
            EXPECT_FALSE ((bool) entry["isActive"]) << c.label;
        }
    }
    EXPECT_FALSE (library.pack ("Deep Cuts").isActive);
}
