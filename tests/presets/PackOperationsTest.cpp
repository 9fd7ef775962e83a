/*
 * Runs pack edits through the manager of a library built anew for a test: creating, renaming,
 * deleting, switching off, tagging presets and setting pack images. A test first lays down files
 * or metadata, then calls the manager, and compares up to three views of the result: the folders
 * on disk, the metadata file read back, and the manager's own records looked up by name. Metadata
 * changed by hand is read, altered and written back whole, with a reload where the manager's
 * records must know of it. Refusals are judged by comparing the disk before and after, since a
 * false return alone would not show a half-finished edit.
 */
#include "PackTestSupport.h"
#include "PictureTestSupport.h"
#include "RawNameSupport.h"
#include "support/SpecialFiles.h"

#include <gtest/gtest.h>

using namespace preset_test;

namespace
{
// Reads the metadata file instead of asking the manager, so it shows what was really saved. A pack
// without an entry gives an empty string, because a missing property reads as void.
juce::String genericOf (const PackLibrary& library, const juce::String& packName)
{
    return library.packEntryOnDisk (library.packFolder (packName))["genericThumbnail"].toString();
}

// Handed back as stored, whatever its type. Callers cast to int, and a missing counter then reads
// as 0, the same number as one that has just wrapped round.
juce::var counterOnDisk (const PackLibrary& library)
{
    return library.metadataOnDisk()["nextGenericThumbnailIndex"];
}
} // namespace

// The stored counter is the index of the image the next new pack gets. Creating a pack takes that
// image, then saves the index plus one, back to 0 after the last.
TEST (PackOperations, createdPacksAreActiveUserPacksAndTakeTheGenericImagesInTurn)
{
    PackLibrary library;
    // Written out of order and in mixed case: a plain byte sort would put B.jpg first, as capitals
    // come before small letters, so the expected order needs a sort that ignores case. notes.txt
    // must be left out of the list altogether.
    for (const auto* name : { "c.jpeg", "a.png", "B.jpg", "notes.txt" })
        writeBytes (library.generic().getChildFile (name), name);

    const std::vector<juce::File> expectedOrder { library.generic().getChildFile ("a.png"),
                                                  library.generic().getChildFile ("B.jpg"),
                                                  library.generic().getChildFile ("c.jpeg") };
    EXPECT_EQ (library.manager->getGenericThumbnailFiles(), expectedOrder);

    struct Case { const char* name; const char* image; int counter; };
    // The number is the counter after the creation. With three images, Third takes index 2 and the
    // counter goes back to 0, so Fourth starts again with a.png and leaves 1.
    const Case cases[] = { { "First", "a.png", 1 }, { "Second", "B.jpg", 2 }, { "Third", "c.jpeg", 0 }, { "Fourth", "a.png", 1 } };

    for (const auto& c : cases)
    {
        // Cleared in each round, so that the count of 1 below belongs to this creation alone: one
        // createPack, one notice to listeners.
        library.listener.reset();
        ASSERT_TRUE (library.manager->createPack (c.name)) << c.name;
        EXPECT_TRUE (library.packFolder (c.name).isDirectory());
        EXPECT_EQ (genericOf (library, c.name), c.image) << c.name;
        EXPECT_EQ ((int) counterOnDisk (library), c.counter) << c.name;
        EXPECT_EQ (library.listener.databaseChanges, 1);

        // No reload is asked for, so createPack itself must have brought the manager's records up
        // to date.
        const auto& created = library.pack (c.name);
        EXPECT_TRUE (created.isUserPack);
        EXPECT_TRUE (created.isActive);
        EXPECT_EQ (created.thumbnail, library.generic().getChildFile (c.image));
    }
}

// Creating a pack that is already there succeeds and switches it on again, but must not treat it
// as new: its folder, presets and generic image stay as they are.
TEST (PackOperations, creatingAnExistingPackKeepsItsPresetsAndImage)
{
    PackLibrary library;
    writeBytes (library.generic().getChildFile ("a.png"), "a");
    writeBytes (library.generic().getChildFile ("b.png"), "b");
    ASSERT_TRUE (library.manager->createPack ("Mine"));
    // Put straight into the folder, past the manager. The count of one preset at the end therefore
    // needs the later calls to have scanned the folder again.
    writePreset (library.packFolder ("Mine").getChildFile ("One.zorv"), "One");
    library.manager->setPackActive (library.pack ("Mine"), false);

    // Blanks around a name are trimmed and trailing dots do not count, so both calls mean the
    // existing pack Mine and return true.
    ASSERT_TRUE (library.manager->createPack ("  Mine "));
    ASSERT_TRUE (library.manager->createPack ("Mine."));
    EXPECT_FALSE (library.packFolder ("Mine.").exists()) << "a name that differs only by trailing dots is this pack";
    EXPECT_EQ (genericOf (library, "Mine"), "a.png");
    // The first creation took index 0, a.png, and stored 1.
    EXPECT_EQ ((int) counterOnDisk (library), 1);
    // The pack was switched off above; creating it again is what turned it back on.
    EXPECT_TRUE (library.pack ("Mine").isActive);
    EXPECT_EQ (library.pack ("Mine").presets.size(), 1u);

    // The stock pack stays read-only whatever its entry says.
    ASSERT_TRUE (library.manager->createPack ("Factory"));
    EXPECT_FALSE (library.pack ("Factory").isUserPack);
}

// A counter outside the list is moved to the nearest valid index, not wrapped round. Such values
// arise when images are removed after the counter was saved, or the file is edited by hand.
TEST (PackOperations, storedGenericCounterIsClampedIntoTheList)
{
    struct Case { juce::var stored; const char* image; int next; };
    // With three images, 9 becomes 2, so c.png is used and 0 comes next; taking the remainder
    // would have given index 0 and a.png. -4 becomes 0, and the text "2" counts as the number 2.
    const Case cases[] = { { 9, "c.png", 0 }, { -4, "a.png", 1 }, { "2", "c.png", 0 } };

    for (const auto& c : cases)
    {
        // A library for each case, so that no pack or counter from the case before plays a part.
        PackLibrary library;
        for (const auto* name : { "a.png", "b.png", "c.png" })
            writeBytes (library.generic().getChildFile (name), name);

        // The file is changed as a whole: read, altered in one property, written back, so the
        // other entries survive. No reload follows, which means createPack has to take the counter
        // from the file when it is called.
        auto metadata = library.metadataOnDisk();
        ppm::ensureObject (metadata)->setProperty ("nextGenericThumbnailIndex", c.stored);
        ppm::writeFormattedVarFile (library.options.metadataFile, metadata);

        ASSERT_TRUE (library.manager->createPack ("New"));
        EXPECT_EQ (genericOf (library, "New"), c.image) << c.stored.toString();
        EXPECT_EQ ((int) counterOnDisk (library), c.next) << c.stored.toString();
    }
}

// Names and records that would lead an edit outside the presets folder are turned down before
// anything on disk changes.
TEST (PackOperations, namesThatLeaveThePresetsFolderAreRefused)
{
    PackLibrary library;
    const auto before = snapshot (library.folder.root);

    // Hidden names stay out too: the scan never lists a hidden folder as a pack.
    for (const auto* name : { "..", ".", ".hidden", ".Deep Cuts.incoming" })
    {
        EXPECT_FALSE (library.manager->createPack (name)) << name;
        // Deep Cuts is looked up afresh for each name, which also needs the refused renames before
        // it to have left the pack where it was.
        EXPECT_FALSE (library.manager->renamePack (library.pack ("Deep Cuts"), name)) << name;
    }

    // A record made up by a caller may point anywhere; no pack operation follows it out.
    ppm::PackInfo forged;
    // Marked as a user pack, so the rule that guards stock packs does not apply and the place of
    // the folder is what must lead to the refusal.
    forged.name = "Elsewhere";
    forged.folder = library.folder.root.getChildFile ("elsewhere");
    forged.isUserPack = true;
    writeBytes (forged.folder.getChildFile ("keep.zorv"), "keep");
    // Taken after the made-up folder is written, so it holds that folder and its file; a deletion
    // or move would show as a difference.
    const auto withForged = snapshot (library.folder.root);

    EXPECT_FALSE (library.manager->deletePack (forged));
    EXPECT_FALSE (library.manager->renamePack (forged, "Moved"));
    EXPECT_EQ (snapshot (library.folder.root), withForged);
    // The two extra entries are the folder "elsewhere" and keep.zorv. A larger difference would
    // mean that one of the refused names above had left something behind.
    EXPECT_EQ (before.size() + 2, withForged.size());
}

// A rename has to keep four things in step: the folder, the image named after the pack, the pack's
// metadata entry, which is keyed by folder, and the colour tags, which are keyed by preset file.
TEST (PackOperations, renameMovesTheFolderImageAndMetadata)
{
    PackLibrary library;
    writeBytes (library.thumbnails().getChildFile ("Deep Cuts.jpg"), "cover");
    // Switched off because new packs start active: if the rename made a new entry instead of
    // moving the old one, the flag would come back as true.
    library.manager->setPackActive (library.pack ("Deep Cuts"), false);
    library.manager->setPresetColourTag (library.preset ("Alpha"), ppm::PresetColourTag::red);
    // Kept before the rename, since the old path is needed afterwards to show that both the folder
    // and its entry are gone.
    const auto oldFolder = library.packFolder ("Deep Cuts");
    const auto oldEntry = library.packEntryOnDisk (oldFolder);

    ASSERT_TRUE (library.manager->renamePack (library.pack ("Deep Cuts"), "Cuts: Vol 2"));

    // A colon is not allowed in file names everywhere, so it becomes an underscore, and the pack
    // is known by that changed name from then on.
    const auto newFolder = library.packFolder ("Cuts_ Vol 2");
    EXPECT_FALSE (oldFolder.exists());
    EXPECT_TRUE (newFolder.getChildFile ("Alpha.zorv").existsAsFile());
    EXPECT_FALSE (library.thumbnails().getChildFile ("Deep Cuts.jpg").exists());
    EXPECT_EQ (library.thumbnails().getChildFile ("Cuts_ Vol 2.jpg").loadFileAsString(), "cover");

    // The entry moves to the new key, so that a new pack under the old name does not take over its
    // flags; colour tags belonged to the old paths.
    const auto newEntry = library.packEntryOnDisk (newFolder);
    EXPECT_FALSE ((bool) newEntry["isActive"]);
    EXPECT_TRUE ((bool) newEntry["isUserPack"]);
    // The entry stores the full path of the image, so moving the file alone would leave it
    // pointing at a name that no longer exists.
    EXPECT_EQ (newEntry["thumbnail"].toString(), library.thumbnails().getChildFile ("Cuts_ Vol 2.jpg").getFullPathName());
    EXPECT_TRUE (library.packEntryOnDisk (oldFolder).isVoid());

    const auto& renamed = library.pack ("Cuts_ Vol 2");
    EXPECT_FALSE (renamed.isActive);
    EXPECT_EQ (renamed.thumbnail, library.thumbnails().getChildFile ("Cuts_ Vol 2.jpg"));
    // Grey is what a preset without a tag reads as. Alpha was red, but the entry was keyed by its
    // old path.
    EXPECT_EQ (library.preset ("Alpha").colourTag, ppm::PresetColourTag::grey);
}

// The cases share one library and one snapshot: as a refusal may change nothing, the order of the
// cases does not matter, and a single comparison at the end covers them together.
TEST (PackOperations, renameRefusalsChangeNothing)
{
    PackLibrary library;
    ASSERT_TRUE (library.manager->createPack ("Taken"));
    const auto before = snapshot (library.folder.root);

    struct Case { const char* pack; const char* newName; };
    const Case cases[] = {
        { "Deep Cuts", "Taken" },     // a folder of that name exists
        { "Deep Cuts", "Taken." },    // one whose name differs only by trailing dots and spaces
        { "Deep Cuts", "Taken . " },
        { "Deep Cuts", "Deep Cuts" }, // the same name
        { "Factory", "Mine" },        // stock
        { "INIT", "Mine" },           // the INIT pseudo-pack
    };

    for (const auto& c : cases)
        EXPECT_FALSE (library.manager->renamePack (library.pack (c.pack), c.newName)) << c.pack << " -> " << c.newName;

    EXPECT_EQ (snapshot (library.folder.root), before);
}

// Where the file system ignores case, "Drums" already exists, as the very folder being renamed.
// The check for a taken name must see that it is the same folder and let the rename through,
// unlike the exact same name, which is refused.
TEST (PackOperations, aRenameThatOnlyChangesLetterCaseWorks)
{
    PackLibrary library;
    ASSERT_TRUE (library.manager->createPack ("drums"));
    writePreset (library.packFolder ("drums").getChildFile ("Snare.zorv"), "Snare");
    writeBytes (library.thumbnails().getChildFile ("drums.png"), "drum cover");
    // The preset and the cover were written directly to disk; the reload lets the manager know of
    // both before the rename.
    library.manager->reloadDatabase();

    ASSERT_TRUE (library.manager->renamePack (library.pack ("drums"), "Drums"));

    // The lookup tells upper from lower case, so the old spelling must be gone from the records
    // even if the disk would still answer to it.
    EXPECT_EQ (library.findPack ("drums"), nullptr);
    const auto& renamed = library.pack ("Drums");
    EXPECT_EQ (renamed.presets.size(), 1u);
    EXPECT_EQ (renamed.thumbnail, library.thumbnails().getChildFile ("Drums.png"));
    EXPECT_EQ (renamed.thumbnail.loadFileAsString(), "drum cover");
    EXPECT_TRUE ((bool) library.packEntryOnDisk (library.packFolder ("Drums"))["isUserPack"]);
}

// Deletion takes the pack's folder, the images named after it and the entries of its presets.
// Generic images are shared between packs and must stay.
TEST (PackOperations, deleteRemovesFolderImagesAndMetadataOfThatPackOnly)
{
    PackLibrary library;
    writePreset (library.packFolder ("Deep Cuts").getChildFile ("sub/Gamma.zorv"), "Gamma");
    // Two images bear the pack's name with different extensions. Both must go, or a later pack of
    // the same name would pick up the one left over.
    writeBytes (library.thumbnails().getChildFile ("Deep Cuts.png"), "own");
    writeBytes (library.thumbnails().getChildFile ("Deep Cuts.jpeg"), "stray");
    writeBytes (library.generic().getChildFile ("shared.png"), "shared");
    library.manager->reloadDatabase();
    library.manager->setPresetColourTag (library.preset ("Alpha"), ppm::PresetColourTag::yellow);
    library.manager->setPresetColourTag (library.preset ("Kick"), ppm::PresetColourTag::orange);

    const auto gammaKey = ppm::PresetManager::getMetadataKey (library.packFolder ("Deep Cuts").getChildFile ("sub/Gamma.zorv"));
    // Read after the two tags were set, so that writing the file back keeps the entries of Alpha
    // and Kick beside the one added for Gamma.
    auto metadata = library.metadataOnDisk();
    ppm::ensureChildObject (metadata, "presets")->setProperty (gammaKey, makeObject ({ { "colourTag", "red" } }));
    ppm::writeFormattedVarFile (library.options.metadataFile, metadata);
    library.manager->reloadDatabase();

    // A copy of the path, for use in the checks once the pack's record is gone.
    const auto folder = library.packFolder ("Deep Cuts");
    ASSERT_TRUE (library.manager->deletePack (library.pack ("Deep Cuts")));

    EXPECT_FALSE (folder.exists());
    EXPECT_FALSE (library.thumbnails().getChildFile ("Deep Cuts.png").exists());
    EXPECT_FALSE (library.thumbnails().getChildFile ("Deep Cuts.jpeg").exists());
    EXPECT_TRUE (library.generic().getChildFile ("shared.png").existsAsFile());
    EXPECT_EQ (library.findPack ("Deep Cuts"), nullptr);

    const auto presets = library.metadataOnDisk()["presets"];
    // Gamma lies in a subfolder, so its entry goes only if the deletion looks below the top level
    // of the pack, and does so while the folder can still be listed.
    EXPECT_TRUE (presets[juce::Identifier (gammaKey)].isVoid());
    EXPECT_TRUE (presets[juce::Identifier (ppm::PresetManager::getMetadataKey (folder.getChildFile ("Alpha.zorv")))].isVoid());
    // Kick belongs to another pack, so clearing the entries must not touch its tag.
    EXPECT_EQ (library.preset ("Kick").colourTag, ppm::PresetColourTag::orange);
    EXPECT_TRUE (library.packEntryOnDisk (folder).isVoid());

    for (const auto* protectedPack : { "Factory", "INIT" })
        EXPECT_FALSE (library.manager->deletePack (library.pack (protectedPack))) << protectedPack;
    EXPECT_TRUE (library.packFolder ("Factory").getChildFile ("Growl.zorv").existsAsFile());
}

// Before removal the pack is moved aside under a hidden name in the presets folder. Something may
// already have that name, and it must be neither overwritten, followed nor deleted.
TEST (PackOperations, deleteWorksWhateverLiesBesideThePackUnderTheNameItStagesWith)
{
    namespace fs = std::filesystem;
    struct Case
    {
        const char* label;
        // Places the obstacle. The second path lies outside the presets folder and serves as the
        // target of a link.
        std::function<void (const fs::path& presets, const fs::path& elsewhere)> make;
    };
    const Case cases[] = {
        { "a dangling link", [] (const fs::path& p, const fs::path&) { fs::create_symlink ("nowhere", p / ".removing"); } },
        { "two dangling links",
          [] (const fs::path& p, const fs::path&)
          {
              // A link to nothing does not exist for a check that follows links, though the name
              // is taken. The search for a free name has to look at the link itself.
              fs::create_symlink ("nowhere", p / ".removing");
              // With the second name taken as well, trying just one alternative is not enough.
              fs::create_symlink ("nowhere", p / ".removing2");
          } },
        { "a link to a folder elsewhere", [] (const fs::path& p, const fs::path& e) { fs::create_directory_symlink (e, p / ".removing"); } },
        { "a file", [] (const fs::path& p, const fs::path&) { raw_names::writeFile (p / ".removing", "a file"); } },
        { "an empty folder", [] (const fs::path& p, const fs::path&) { fs::create_directory (p / ".removing"); } },
        { "a folder with files", [] (const fs::path& p, const fs::path&) { raw_names::writeFile (p / ".removing" / "left.zorv", "left"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        PackLibrary library;
        const auto presets = raw_names::pathOf (library.options.presetsFolder);
        const auto elsewhere = raw_names::pathOf (library.folder.root.getChildFile ("Elsewhere"));
        // Lies behind the link in one of the cases; it would vanish if the deletion emptied what
        // the link points to.
        raw_names::writeFile (elsewhere / "kept.txt", "kept");
        c.make (presets, elsewhere);

        // Taken with the obstacle in place, so that the obstacle is part of what must be left at
        // the end.
        auto before = raw_names::snapshot (presets);
        ASSERT_TRUE (library.manager->deletePack (library.pack ("Deep Cuts")));

        // Turns the earlier listing into the expected one by dropping the paths that begin with
        // the pack's name. Searching backwards from position 0 matches only at the start, and
        // erase already gives the next element, so the loop header does not advance.
        for (auto it = before.begin(); it != before.end();)
            it = it->first.rfind ("Deep Cuts", 0) == 0 ? before.erase (it) : std::next (it);
        // Equality shows both sides at once: the obstacles are unchanged and no staging folder is
        // left over.
        EXPECT_EQ (raw_names::snapshot (presets), before) << "exactly the pack went";
        EXPECT_EQ (raw_names::readFile (elsewhere / "kept.txt"), "kept");
    }
}

// For a pack that is a link, deletion removes the link and leaves the folder behind it alone. Its
// subfolders are not searched either, as that would mean reading a place the library does not own.
TEST (PackOperations, aPackThatIsALinkGoesAsALinkAndNothingIsLookedAtThroughIt)
{
    namespace fs = std::filesystem;
    PackLibrary library;
    const auto target = raw_names::pathOf (library.folder.root.getChildFile ("Shared Drive/Pack"));
    writePreset (juce::File (target.string()).getChildFile ("Linked One.zorv"), "Linked One");
    writePreset (juce::File (target.string()).getChildFile ("sub/Deep.zorv"), "Deep");
    // A name the framework's iteration would read past its end: never looked at through the link.
    raw_names::writeFile (target / "sub" / "A\xc0\x80" "B.zorv", "bytes");
    // The link has the name of a pack and sits in the presets folder, so the scan lists it like an
    // ordinary one.
    const auto link = raw_names::pathOf (library.packFolder ("Linked"));
    fs::create_directory_symlink (target, link);
    library.manager->reloadDatabase();
    ASSERT_NE (library.findPack ("Linked"), nullptr);

    // The listed preset's colour goes with the pack; an entry for a file below, reached only by
    // walking through the link, stays.
    library.manager->setPresetColourTag (library.preset ("Linked One"), ppm::PresetColourTag::red);
    // Both keys are worked out before the deletion, because the preset's record goes with the
    // pack. They use the path through the link, not the path of the target.
    const auto listedKey = ppm::PresetManager::getMetadataKey (library.preset ("Linked One").file);
    const auto belowKey = ppm::PresetManager::getMetadataKey (library.packFolder ("Linked").getChildFile ("sub/Deep.zorv"));
    auto metadata = library.metadataOnDisk();
    ppm::ensureChildObject (metadata, "presets")->setProperty (belowKey, makeObject ({ { "colourTag", "yellow" } }));
    ppm::writeFormattedVarFile (library.options.metadataFile, metadata);
    library.manager->reloadDatabase();
    // Taken last, when the setup no longer writes to the target.
    const auto before = raw_names::snapshot (target);

    ASSERT_TRUE (library.manager->deletePack (library.pack ("Linked")));
    // Asks about the link itself. A check that follows links would also say no for a link left
    // dangling.
    EXPECT_FALSE (fs::exists (fs::symlink_status (link)));
    EXPECT_EQ (raw_names::snapshot (target), before);
    const auto presets = library.metadataOnDisk()["presets"];
    EXPECT_TRUE (presets[juce::Identifier (listedKey)].isVoid());
    EXPECT_EQ (presets[juce::Identifier (belowKey)]["colourTag"].toString(), "yellow");
}

// Switching a pack off hides its presets but keeps its folder and record, and the change can be
// undone.
TEST (PackOperations, switchingPacksOffHidesThemFromActiveViews)
{
    PackLibrary library;
    library.manager->setPackActive (library.pack ("Factory"), false);
    // The image appears after the library was loaded. Switching User off also writes the image's
    // path into the pack's entry, as checked below.
    writeBytes (library.thumbnails().getChildFile ("User.png"), "user");
    library.manager->setPackActive (library.pack ("User"), false);

    // A filter with nothing set still leaves out presets of inactive packs; here Growl and Kick
    // are the ones that must be missing.
    const auto view = library.manager->getFilteredPresets ({});
    for (const auto* listed : view.presets)
        EXPECT_TRUE (listed->name != "Growl" && listed->name != "Kick") << listed->name;

    EXPECT_FALSE (library.pack ("Factory").isActive);
    EXPECT_EQ (library.packEntryOnDisk (library.packFolder ("User"))["thumbnail"].toString(),
               library.thumbnails().getChildFile ("User.png").getFullPathName());

    library.manager->setPackActive (library.pack ("Factory"), true);
    EXPECT_TRUE (library.pack ("Factory").isActive);
    // Switching a stock pack writes an entry for it, and that entry must not turn it into a user
    // pack.
    EXPECT_FALSE (library.pack ("Factory").isUserPack);
}

TEST (PackOperations, colourTagsReplaceThePresetsWholeEntry)
{
    PackLibrary library;
    const auto key = juce::Identifier (ppm::PresetManager::getMetadataKey (library.preset ("Kick").file));
    auto metadata = library.metadataOnDisk();
    // The extra property tells replacing from merging: had the tag been merged into the entry,
    // "other" would still be there.
    ppm::ensureChildObject (metadata, "presets")->setProperty (key, makeObject ({ { "colourTag", "red" }, { "other", 1 } }));
    ppm::writeFormattedVarFile (library.options.metadataFile, metadata);
    library.manager->reloadDatabase();

    struct Case { ppm::PresetColourTag tag; const char* text; };
    // Grey comes first to show that it is saved as a tag of its own and does not simply remove the
    // entry.
    for (const auto& c : { Case { ppm::PresetColourTag::grey, "grey" }, Case { ppm::PresetColourTag::yellow, "yellow" } })
    {
        library.manager->setPresetColourTag (library.preset ("Kick"), c.tag);
        const auto entry = library.metadataOnDisk()["presets"][key];
        EXPECT_EQ (entry["colourTag"].toString(), c.text);
        EXPECT_EQ (entry.getDynamicObject()->getProperties().size(), 1);
        EXPECT_EQ (library.preset ("Kick").colourTag, c.tag);
    }
}

// Installing an image copies it into the thumbnails folder under the pack's name, with a
// lower-case extension, and removes images of that pack in other formats.
TEST (PackOperations, packImagesAreInstalledAsOneLowerCaseFile)
{
    PackLibrary library;
    const auto source = library.folder.root.getChildFile ("pictures");
    picture_test::write (source.getChildFile ("cover.PNG"), picture_test::png (30, 20, juce::Colours::teal));
    writeBytes (source.getChildFile ("anim.gif"), "gif");
    writeBytes (library.thumbnails().getChildFile ("Deep Cuts.jpg"), "old cover");

    // Three reasons to refuse: a type that is not accepted, a file that is not there, and a stock
    // pack, for which even a good picture is turned down.
    EXPECT_FALSE (library.manager->setPackThumbnail (library.pack ("Deep Cuts"), source.getChildFile ("anim.gif")));
    EXPECT_FALSE (library.manager->setPackThumbnail (library.pack ("Deep Cuts"), source.getChildFile ("missing.png")));
    EXPECT_FALSE (library.manager->setPackThumbnail (library.pack ("Factory"), source.getChildFile ("cover.PNG")));

    // Named like an image but no file: a FIFO would block the copy, a device feed it for ever.
    special_files::Maker files;
    for (const auto kind : special_files::allKinds)
    {
        // Given the extension png so that a check of the name lets it pass; the kind of file has
        // to be looked at before it is opened.
        const auto fake = source.getChildFile (special_files::nameOf (kind)).withFileExtension ("png");
        ASSERT_TRUE (files.make (kind, fake));
        EXPECT_FALSE (library.manager->setPackThumbnail (library.pack ("Deep Cuts"), fake)) << special_files::nameOf (kind);
    }
    // Checked after the refusals and before the first success: the old cover may go only once a
    // new one is in place.
    EXPECT_EQ (library.thumbnails().getChildFile ("Deep Cuts.jpg").loadFileAsString(), "old cover");
    EXPECT_FALSE (library.thumbnails().getChildFile ("Factory.png").exists());

    ASSERT_TRUE (library.manager->setPackThumbnail (library.pack ("Deep Cuts"), source.getChildFile ("cover.PNG")));
    const auto installed = library.thumbnails().getChildFile ("Deep Cuts.png");
    // The bytes are the same, so the picture is copied as it is and not encoded again.
    EXPECT_EQ (fileBytes (installed), fileBytes (source.getChildFile ("cover.PNG")));
    EXPECT_FALSE (library.thumbnails().getChildFile ("Deep Cuts.jpg").exists());
    // One file in all: the old jpg is gone and no temporary copy remains.
    EXPECT_EQ (library.thumbnails().getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ (library.pack ("Deep Cuts").thumbnail, installed);
    EXPECT_EQ (library.packEntryOnDisk (library.packFolder ("Deep Cuts"))["thumbnail"].toString(), installed.getFullPathName());
}

// The extension alone is not enough: the content must decode to a picture before it replaces the
// present cover.
TEST (PackOperations, anImageThatGivesNoPictureIsNotInstalled)
{
    PackLibrary library;
    writeBytes (library.thumbnails().getChildFile ("Deep Cuts.jpg"), "old cover");
    // Covers the whole settings folder, not just the cover, so a stray copy under another name
    // would show too.
    const auto before = snapshot (library.options.settingsFolder);

    for (const auto& bad : picture_test::badPictures())
    {
        SCOPED_TRACE (bad.name);
        const auto image = library.folder.root.getChildFile ("pictures/picked").withFileExtension (bad.extension);
        picture_test::write (image, bad.make());
        // Cleared so that the count of 0 below speaks for this picture: a refusal must not make
        // listeners refresh.
        library.listener.reset();

        EXPECT_FALSE (library.manager->setPackThumbnail (library.pack ("Deep Cuts"), image));
        EXPECT_EQ (snapshot (library.options.settingsFolder), before) << "nothing installed, no copy left behind";
        EXPECT_EQ (library.listener.databaseChanges, 0);
    }
}

// One edit of each kind, then a restart, so that what is checked afterwards has to come from disk
// and not from the manager's memory.
TEST (PackOperations, everyEditSurvivesARestartOfTheLibrary)
{
    PackLibrary library;
    writeBytes (library.generic().getChildFile ("g1.png"), "g1");
    writeBytes (library.generic().getChildFile ("g2.png"), "g2");
    const auto picture = library.folder.root.getChildFile ("p.jpeg");
    picture_test::write (picture, picture_test::jpeg (30, 20, juce::Colours::teal));

    // Fresh takes g1.png and Gone takes g2.png, which brings the counter back to 0. Deleting Gone
    // later does not hand its turn back.
    ASSERT_TRUE (library.manager->createPack ("Fresh"));
    ASSERT_TRUE (library.manager->createPack ("Gone"));
    ASSERT_TRUE (library.manager->renamePack (library.pack ("Deep Cuts"), "deep cuts"));
    ASSERT_TRUE (library.manager->deletePack (library.pack ("Gone")));
    library.manager->setPackActive (library.pack ("User"), false);
    library.manager->setPresetColourTag (library.preset ("Beta"), ppm::PresetColourTag::red);
    ASSERT_TRUE (library.manager->setPackThumbnail (library.pack ("deep cuts"), picture));

    library.restart();

    // INIT, Factory and User keep their places at the front. The others follow sorted without
    // regard to case; by plain bytes "Fresh" would come before "deep cuts".
    EXPECT_EQ (library.packNames(), juce::StringArray ({ "INIT", "Factory", "User", "deep cuts", "Fresh" }));
    EXPECT_EQ (library.pack ("Fresh").thumbnail, library.generic().getChildFile ("g1.png"));
    EXPECT_FALSE (library.pack ("User").isActive);
    EXPECT_EQ (library.preset ("Beta").colourTag, ppm::PresetColourTag::red);
    // The image is named after the renamed pack but keeps the extension jpeg of its source.
    EXPECT_EQ (library.pack ("deep cuts").thumbnail, library.thumbnails().getChildFile ("deep cuts.jpeg"));
    EXPECT_EQ ((int) counterOnDisk (library), 0);

    // The next new pack continues the rotation where the last run left it.
    ASSERT_TRUE (library.manager->createPack ("Later"));
    EXPECT_EQ (library.pack ("Later").thumbnail, library.generic().getChildFile ("g1.png"));
}
