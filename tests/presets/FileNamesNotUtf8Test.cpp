// Names on disk are bytes, and a disk or a zip made elsewhere may hold names that are not UTF-8. The
// library leaves such files and folders out of everything it lists and never makes a string of
// their names, yet deleting a pack still removes them with it, and they keep their names.
#include "BrowserTestSupport.h"
#include "RawNameSupport.h"
#include "ZipTestSupport.h"
#include "presets/PackArchive.h"

#include <gtest/gtest.h>

using namespace browser_test;
namespace fs = std::filesystem;

namespace
{
struct NameCase
{
    const char* label;
    std::string bytes;
    bool listed;           // a UTF-8 control case: listed under its file name
    const char* shownName; // for a listed case
};

/** Names from old disks and from zips made elsewhere; each once as a preset's file name (a preset
    without a name property, so it would be listed under its file name), a sub-folder of a pack and
    a pack folder. */
const NameCase nameCases[] = {
    { "a Latin-1 letter before a blank", "\xc0 la carte", false, nullptr },
    { "an overlong zero", "A\xc0\x80" "B", false, nullptr },
    { "a lone continuation byte first", "\x80" "Lead", false, nullptr },
    { "a lone continuation byte last", "Tail\xbf", false, nullptr },
    { "a three-byte lead before a blank", "\xe0 x", false, nullptr },
    { "a four-byte lead last", "End\xf0", false, nullptr },
    { "a sequence cut short", "Half\xe2\x82" "Name", false, nullptr },
    { "a byte never in UTF-8", "Bad\xff" "Name", false, nullptr },
    { "a surrogate half", "Sur\xed\xa0\x80", false, nullptr },
    { "Latin-1 letters", "caf\xe9 cr\xe8me", false, nullptr },
    { "the same in UTF-8", "caf\xc3\xa9 cr\xc3\xa8me", true, "caf\xc3\xa9 cr\xc3\xa8me" },
};

/** A preset file of this plug-in without a name property, so that its file name names it. */
std::string presetWithoutName()
{
    const auto preset = makeObject ({ { "plugin", "Vandrelith" }, { "preset_id", juce::Uuid().toString() },
                                      { "state", makeObject ({ { "valueTreeXml", "<Vandrelith/>" } }) } });
    return ppm::varToXmlElement (preset, "plainPresetManager")->toString().toStdString();
}

juce::StringArray presetNamesOf (const ppm::PackInfo& pack)
{
    juce::StringArray names;
    for (const auto& preset : pack.presets)
        names.add (preset.name);
    return names;
}
} // namespace

TEST (FileNamesNotUtf8, areLeftOutOfScanListsAndExportButMoveAndGoWithTheirPack)
{
    for (const auto& c : nameCases)
    {
        SCOPED_TRACE (c.label);
        BrowserFixture fixture;
        const auto presets = raw_names::pathOf (fixture.options.presetsFolder);
        const auto deepCuts = presets / "Deep Cuts";

        raw_names::writeFile (deepCuts / (c.bytes + ".zorv"), presetWithoutName());
        raw_names::writeFile (deepCuts / c.bytes / "Nested.zorv", presetWithoutName());
        const auto inside = presetWithoutName();
        raw_names::writeFile (presets / c.bytes / "Inside.zorv", inside);
        fixture.reopen();

        // The scan and the browser's lists.
        const auto shown = c.listed ? juce::String::fromUTF8 (c.shownName) : juce::String();
        const auto expectedPacks = c.listed ? juce::StringArray { "INIT", "Factory", "User", shown, "Deep Cuts" }
                                            : juce::StringArray { "INIT", "Factory", "User", "Deep Cuts" };
        EXPECT_EQ (fixture.packNames(), expectedPacks);

        auto expectedPresets = juce::StringArray ({ "Alpha", "Beta" });
        if (c.listed)
            expectedPresets.add (shown);
        EXPECT_EQ (presetNamesOf (fixture.pack ("Deep Cuts")), expectedPresets);

        const auto rows = fixture.presetRows();
        EXPECT_TRUE (rows.contains ("[Deep Cuts]"));
        EXPECT_EQ (rows.contains (shown), c.listed) << rows.joinIntoString (", ");
        for (const auto& row : rows)
            EXPECT_FALSE (row.containsChar ('?') || row.endsWith (".zor")) << row;
        EXPECT_EQ (fixture.packCards().contains (shown), c.listed);

        // Loading and deleting a listed preset beside them.
        EXPECT_TRUE (fixture.manager->loadPreset (fixture.preset ("Beta")));
        EXPECT_TRUE (fixture.manager->deletePreset (fixture.preset ("Alpha")));
        EXPECT_TRUE (fs::is_regular_file (deepCuts / (c.bytes + ".zorv")));

        // A rename moves them with the pack, names and bytes kept.
        const auto before = raw_names::snapshot (deepCuts);
        ASSERT_TRUE (fixture.manager->renamePack (fixture.pack ("Deep Cuts"), "Deeper"));
        EXPECT_EQ (raw_names::snapshot (presets / "Deeper"), before);

        // An export holds only what an archive can name, and says what it left out.
        const auto archive = fixture.folder.root.getChildFile ("out/Deeper.zzorv");
        std::optional<ppm::PackExportResult> exported;
        fixture.manager->exportPackInBackground (fixture.pack ("Deeper"), archive, [&] (const ppm::PackExportResult& r) { exported = r; });
        waitForLibraryWork();
        ASSERT_TRUE (exported.has_value());
        EXPECT_EQ (exported->outcome, ppm::PackExportResult::Outcome::exported);
        EXPECT_EQ (exported->leftOut.unreadableNames, c.listed ? 0 : 2);
        auto expectedEntries = juce::StringArray ({ "Deeper/Beta.zorv" });
        if (c.listed)
        {
            expectedEntries.add ("Deeper/" + shown + ".zorv");
            expectedEntries.add ("Deeper/" + shown + "/Nested.zorv");
        }
        expectedEntries.sort (false);
        EXPECT_EQ (preset_test::entryNames (archive), expectedEntries);
        EXPECT_TRUE (raw_names::snapshot (raw_names::pathOf (fixture.scratch())).empty());

        // Deleting the pack removes all of it, whatever the names inside.
        ASSERT_TRUE (fixture.manager->deletePack (fixture.pack ("Deeper")));
        EXPECT_FALSE (fs::exists (fs::symlink_status (presets / "Deeper")));
        for (const auto& [path, content] : raw_names::snapshot (presets))
            EXPECT_EQ (path.find (".removing"), std::string::npos) << "nothing staged stays behind";

        // The pack folder of that name was never listed, so nothing touched it.
        EXPECT_EQ (raw_names::readFile (presets / c.bytes / "Inside.zorv"), inside);
    }
}

TEST (FileNamesNotUtf8, arePassedOverInTheInitFolderGenericPicturesAndUnpackedPacks)
{
    const auto bad = std::string ("\xc0 la carte");

    // The INIT file found by the folder search: a name that is not UTF-8 is no candidate.
    {
        PackLibrary library;
        const auto settings = raw_names::pathOf (library.options.settingsFolder);
        fs::remove (settings / "INIT.zorv");
        raw_names::writeFile (settings / "INIT" / (bad + ".zorv"), presetWithoutName());
        library.restart();
        EXPECT_FALSE (library.packNames().contains ("INIT"));

        writePreset (library.options.settingsFolder.getChildFile ("INIT/Reset.zorv"), "Reset");
        library.manager->reloadDatabase();
        ASSERT_TRUE (library.packNames().contains ("INIT"));
        EXPECT_EQ (library.pack ("INIT").presets.front().file.getFileName(), "Reset.zorv");
    }

    // Generic pictures handed to new packs in turn.
    {
        PackLibrary library;
        const auto generic = raw_names::pathOf (library.generic());
        raw_names::writeFile (generic / (bad + ".png"), "not read");
        raw_names::writeFile (generic / "b.png", "not read either");
        const auto images = library.manager->getGenericThumbnailFiles();
        ASSERT_EQ (images.size(), 1u);
        EXPECT_EQ (images.front().getFileName(), "b.png");
    }

    // An unpacked pack's picture and presets: a folder the import looks at directly.
    {
        PackLibrary library;
        TemporaryFolder unpacked;
        const auto pack = raw_names::pathOf (unpacked.root) / "Pack";
        writePreset (unpacked.root.getChildFile ("Pack/One.zorv"), "One");
        raw_names::writeFile (pack / (bad + ".zorv"), presetWithoutName());
        raw_names::writeFile (pack / (bad + ".png"), "no picture");
        EXPECT_TRUE (library.manager->importedPackBelongsToThisPlugin (unpacked.root.getChildFile ("Pack")));
        juce::File unreadablePicture;
        EXPECT_FALSE (library.manager->copyImportedPackThumbnail (unpacked.root.getChildFile ("Pack"), &unreadablePicture));
        EXPECT_EQ (unreadablePicture, juce::File()) << "no picture it could name";
    }
}

TEST (FileNamesNotUtf8, theScratchFolderIsEmptiedWhateverTheNamesInIt)
{
    PackLibrary library;
    const auto scratch = raw_names::pathOf (library.scratch());
    for (const auto& c : nameCases)
    {
        raw_names::writeFile (scratch / c.bytes / (c.bytes + ".zorv"), "x");
        raw_names::writeFile (scratch / (c.bytes + ".zzorv"), "x");
    }

    ppm::clearFolderContents (library.scratch());
    EXPECT_TRUE (raw_names::snapshot (scratch).empty());
    EXPECT_TRUE (fs::is_directory (scratch));
}

TEST (FileNamesNotUtf8, theBrowserSaysOnceHowManyAScanLeftOutAndWhere)
{
    BrowserFixture fixture;
    const auto presets = raw_names::pathOf (fixture.options.presetsFolder);
    raw_names::writeFile (presets / "Deep Cuts" / "Caf\xe9.zorv", presetWithoutName());
    raw_names::writeFile (presets / "Deep Cuts" / "Cr\xe8me.ZORV", presetWithoutName());
    raw_names::writeFile (presets / "Deep Cuts" / "Notes \xe9t\xe9.txt", "no preset: never listed anyway");
    raw_names::writeFile (presets / "\xc0 la carte" / "Inside.zorv", presetWithoutName());
    raw_names::writeFile (presets / ".hidden \xff" / "Inside.zorv", "never listed anyway");

    // What the first scan left out, one message after the other.
    fixture.reopen();
    const juce::StringArray firstScan {
        "2 presets in the pack \"Deep Cuts\" are not listed: their file names cannot be read.",
        "1 pack folder in the presets folder is not listed: its name cannot be read.",
    };
    for (const auto& message : firstScan)
    {
        EXPECT_EQ (fixture.dialog().getTitle(), "Preset library");
        EXPECT_EQ (fixture.dialog().getMessage(), message);
        click (fixture.dialog().getActionButton());
    }
    EXPECT_FALSE (fixture.dialog().isShowingDialog());

    // The same files again: nothing more to say.
    fixture.manager->reloadDatabase();
    EXPECT_FALSE (fixture.dialog().isShowingDialog());

    // Another one beside them: the count as it is now, once.
    raw_names::writeFile (presets / "Deep Cuts" / "Na\xefve.zorv", presetWithoutName());
    fixture.manager->reloadDatabase();
    EXPECT_EQ (fixture.dialog().getMessage(), "3 presets in the pack \"Deep Cuts\" are not listed: their file names cannot be read.");
    click (fixture.dialog().getActionButton());
    fixture.manager->reloadDatabase();
    EXPECT_FALSE (fixture.dialog().isShowingDialog());
}
