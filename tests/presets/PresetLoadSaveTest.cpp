/*
 * Runs the preset library through loading, browsing, searching, saving and deleting on real files
 * in a temporary folder. The fixture writes the preset files, then starts a manager with two
 * callbacks: one hands out pluginState for a save, the other records the state it is given in
 * applied and answers with acceptStates. A test acts on the manager, then compares the files, the
 * applied states, the current preset and what the listener recorded. The manager works from its
 * last scan, so a test that adds files or edits metadata behind its back calls reloadDatabase()
 * before relying on them.
 */
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace preset_test;

namespace
{
/** A library with the INIT preset, the stock pack, a user pack and more, and a fake plug-in state. */
struct LibraryFixture : ::testing::Test
{
    // The files must exist before startLibrary(), because initialise() scans the folders and a
    // preset written later stays unlisted until the next scan.
    LibraryFixture()
        : options (pluginOptions (folder.root))
    {
        // INIT lies in the settings folder, not in a pack folder, yet the library lists it first,
        // in a pack of its own that is also called INIT.
        writePreset (options.settingsFolder.getChildFile ("INIT.zorv"), "INIT", "Vandrelith", "vandrelith-init-reset-to-default");
        writePreset (packFolder ("Factory").getChildFile ("Deep Sub.zorv"), "Deep Sub");
        writePreset (packFolder ("Factory").getChildFile ("Growl.zorv"), "Growl");
        writePreset (packFolder ("User").getChildFile ("Kick.zorv"), "Kick");
        // Deep Cuts sorts before Factory and User by name, but the tests expect it after them:
        // Factory and User lead the pack order.
        writePreset (packFolder ("Deep Cuts").getChildFile ("Alpha.zorv"), "Alpha");
        writePreset (packFolder ("Deep Cuts").getChildFile ("Beta.zorv"), "Beta");

        startLibrary();
    }

    ~LibraryFixture() override { manager->removeListener (&listener); }

    /** A new library on the same folders, as after a restart: no current preset. */
    void startLibrary()
    {
        // On the first call there is no manager yet. On a restart the listener leaves the old
        // manager before the assignment below destroys it.
        if (manager != nullptr)
            manager->removeListener (&listener);

        manager = std::make_unique<ppm::PresetManager> (
            options,
            [this] { return makeObject ({ { "valueTreeXml", pluginState } }); },
            [this] (const juce::var& state)
            {
                // Recorded before the answer is given, so a refused state counts as well;
                // failedLoadsChangeNothing relies on that.
                applied.add (state["valueTreeXml"].toString());
                return acceptStates;
            });
        // The listener joins after the first scan, so the database notification that initialise()
        // sends does not show up in a test's counts.
        manager->initialise();
        manager->addListener (&listener);
    }

    juce::File packFolder (const juce::String& name) const { return options.presetsFolder.getChildFile (name); }

    // Returns a reference into the manager's own list, so copy the record if it has to outlive a
    // rescan. An unknown name throws, which fails the test with the name in the message instead of
    // handing back a null to trip over.
    const ppm::PackInfo& pack (const juce::String& name) const
    {
        for (const auto& info : manager->getPacks())
            if (info.name == name)
                return info;
        throw std::runtime_error ("no pack " + name.toStdString());
    }

    // Takes the first match in pack order. The result is the manager's own record, not a copy, so
    // tests can compare its address with getCurrentPreset() to show that the current preset is the
    // listed one.
    const ppm::PresetInfo& preset (const juce::String& name) const
    {
        for (const auto& info : manager->getPacks())
            for (const auto& listed : info.presets)
                if (listed.name == name)
                    return listed;
        throw std::runtime_error ("no preset " + name.toStdString());
    }

    juce::String currentName() const
    {
        const auto* current = manager->getCurrentPreset();
        return current != nullptr ? current->name : juce::String ("<none>");
    }

    static juce::StringArray names (const std::vector<const ppm::PresetInfo*>& presets)
    {
        juce::StringArray result;
        for (const auto* info : presets)
            result.add (info->name);
        return result;
    }

    static juce::StringArray names (const std::vector<const ppm::PackInfo*>& packs)
    {
        juce::StringArray result;
        for (const auto* info : packs)
            result.add (info->name);
        return result;
    }

    // Edits the metadata file on disk and lets the manager read it again, so the test covers the
    // path from file to filter and not just a flag in memory.
    void setPackActive (const juce::String& name, bool active)
    {
        auto metadata = ppm::parseFormattedVarFile (options.metadataFile);
        // The entry is keyed by the pack folder's path. setProperty() puts a new object in place
        // of the old one, so other values stored for this pack are dropped.
        ppm::ensureChildObject (metadata, "packs")
            ->setProperty (ppm::PresetManager::getMetadataKey (packFolder (name)), makeObject ({ { "isActive", active } }));
        ppm::writeFormattedVarFile (options.metadataFile, metadata);
        manager->reloadDatabase();
    }

    // The preset must already be listed, since preset() supplies the file whose path makes the
    // key. The metadata is parsed afresh on each call, so colours set by earlier calls are kept.
    void setColour (const juce::String& presetName, const char* colour)
    {
        auto metadata = ppm::parseFormattedVarFile (options.metadataFile);
        ppm::ensureChildObject (metadata, "presets")
            ->setProperty (ppm::PresetManager::getMetadataKey (preset (presetName).file), makeObject ({ { "colourTag", colour } }));
        ppm::writeFormattedVarFile (options.metadataFile, metadata);
        manager->reloadDatabase();
    }

    // Must stay above options, whose initialiser reads folder.root; members are built in the order
    // they are declared.
    TemporaryFolder folder;
    ScopedPresetsFormat format { 1 };
    ppm::PresetManager::Options options;
    juce::String pluginState { "<Vandrelith current=\"1\"/>" };
    // The apply callback's answer. Setting it to false makes the plug-in refuse a state that was
    // read correctly.
    bool acceptStates = true;
    juce::StringArray applied;
    RecordingListener listener;
    // Declared last so that it is destroyed first: its callbacks reach pluginState, applied and
    // acceptStates through this.
    std::unique_ptr<ppm::PresetManager> manager;
};

TEST_F (LibraryFixture, loadingAFileAppliesItsStateMakesItCurrentAndClean)
{
    manager->setDirty (true);
    // On the message thread setDirty() notifies at once, so this record is cleared to leave just
    // what the load itself reports.
    listener.dirtyChanges.clear();

    ASSERT_TRUE (manager->loadPresetFromFile (preset ("Growl").file));

    EXPECT_EQ (applied, juce::StringArray ({ "<Vandrelith preset=\"Growl\"/>" }));
    EXPECT_EQ (currentName(), "Growl");
    // Equal addresses, not just equal names: loading by file finds the listed record and makes
    // that one current.
    EXPECT_EQ (manager->getCurrentPreset(), &preset ("Growl"));
    EXPECT_FALSE (manager->isDirty());
    EXPECT_EQ (listener.dirtyChanges, std::vector<bool> { false });
    EXPECT_EQ (listener.currentChanges, juce::StringArray ({ "Growl" }));
}

// The lookup ignores case and outer spaces, so " gROWL  " finds Growl, while an empty name finds
// nothing. Setting the result as current notifies the listeners but never calls the apply
// callback.
TEST_F (LibraryFixture, aPresetFoundByNameBecomesCurrentWithoutBeingApplied)
{
    // A second "Growl" in a later pack: the name finds the first one, packs in their order.
    writePreset (packFolder ("User").getChildFile ("Growl.zorv"), "Growl");
    manager->reloadDatabase();

    struct Case { const char* name; const char* found; };
    const Case cases[] = {
        { "Growl", "Factory" }, { " gROWL  ", "Factory" }, { "Kick", "User" }, { "Gamma", nullptr }, { "", nullptr },
    };

    for (const auto& c : cases)
    {
        const auto* found = manager->findPresetByName (c.name);
        if (c.found == nullptr)
        {
            EXPECT_EQ (found, nullptr) << c.name;
            continue;
        }
        ASSERT_NE (found, nullptr) << c.name;
        // packIndex is the position in getPacks(), which tells the two Growl records apart: the
        // expected one belongs to Factory, not to User.
        EXPECT_EQ (manager->getPacks()[(size_t) found->packIndex].name, c.found) << c.name;
    }

    listener.reset();
    manager->setCurrentPresetWithoutLoading (manager->findPresetByName ("beta"));
    EXPECT_EQ (manager->getCurrentPreset(), &preset ("Beta"));
    manager->setCurrentPresetWithoutLoading (nullptr);
    EXPECT_EQ (manager->getCurrentPreset(), nullptr);

    EXPECT_TRUE (applied.isEmpty());
    EXPECT_EQ (listener.currentChanges, juce::StringArray ({ "Beta", "<none>" }));
}

TEST_F (LibraryFixture, aFileWithoutStateIsAppliedWhole)
{
    const auto file = folder.root.getChildFile ("bare.zorv");
    // There is no "state" property here, so the root object itself goes to the apply callback,
    // which finds valueTreeXml directly in it.
    ppm::writeFormattedVarFile (file, makeObject ({ { "valueTreeXml", "<Vandrelith bare=\"1\"/>" } }));

    ASSERT_TRUE (manager->loadPresetFromFile (file));
    EXPECT_EQ (applied, juce::StringArray ({ "<Vandrelith bare=\"1\"/>" }));
}

// A failed load must leave the current preset, the dirty flag and the listeners alone, whichever
// step fails. Kick is loaded and marked dirty first so that a wrongly cleared value would be
// noticed.
TEST_F (LibraryFixture, failedLoadsChangeNothing)
{
    ASSERT_TRUE (manager->loadPreset (preset ("Kick")));
    manager->setDirty (true);
    const auto before = applied.size();
    listener.reset();

    const auto broken = packFolder ("User").getChildFile ("Broken.zorv");
    // The text breaks off inside a tag, so the file exists and can be read but does not parse.
    broken.replaceWithText ("<plainPresetManager type=\"object\"><property name=\"state\"><value type=\"obj");

    // A copy of the record, whose file then goes away without a rescan: the manager still lists
    // Growl, and the load has to notice the missing file itself.
    const auto deletedSinceScan = preset ("Growl");
    deletedSinceScan.file.deleteFile();

    struct Case
    {
        const char* label;
        std::function<bool()> load;
    };

    // The refusing case sets acceptStates to false and nothing sets it back, so it stays last;
    // placed earlier, it could hide why the cases after it fail.
    const Case cases[] {
        { "record whose file was deleted since the scan", [&] { return manager->loadPreset (deletedSinceScan); } },
        { "missing file", [&] { return manager->loadPresetFromFile (folder.root.getChildFile ("nowhere.zorv")); } },
        { "folder instead of a file", [&] { return manager->loadPresetFromFile (packFolder ("User")); } },
        { "malformed file", [&] { return manager->loadPresetFromFile (broken); } },
        { "state refused by the plug-in", [&] { acceptStates = false; return manager->loadPreset (preset ("Alpha")); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_FALSE (c.load());
        EXPECT_EQ (currentName(), "Kick");
        EXPECT_TRUE (manager->isDirty());
        EXPECT_TRUE (listener.currentChanges.isEmpty());
        EXPECT_TRUE (listener.dirtyChanges.empty());
    }

    // Loading Kick made before 1. Four cases fail before the callback is reached and the fifth
    // adds one entry, which makes 2.
    EXPECT_EQ (applied.size(), before + 1) << "only the refused state reached the plug-in";
}

// The state is applied and the load succeeds, but no listed record matches the file. Kick must not
// stay current then, as the plug-in no longer holds its state.
TEST_F (LibraryFixture, loadingAFileNoPackListsLeavesNoCurrentPresetButCleansTheFlag)
{
    ASSERT_TRUE (manager->loadPreset (preset ("Kick")));
    manager->setDirty (true);

    const auto outside = folder.root.getChildFile ("elsewhere/Outside.zorv");
    writePreset (outside, "Outside");
    listener.reset();

    ASSERT_TRUE (manager->loadPresetFromFile (outside));
    EXPECT_EQ (manager->getCurrentPreset(), nullptr);
    EXPECT_FALSE (manager->isDirty());
    EXPECT_EQ (listener.dirtyChanges, std::vector<bool> { false });
    EXPECT_EQ (listener.currentChanges, juce::StringArray ({ "<none>" }));
}

// Loading by record reports the current preset twice, where loading by file reports it once. It
// also keeps a record that no pack lists as current, while loadPresetFromFile() leaves none for
// such a file.
TEST_F (LibraryFixture, loadingARecordNotifiesTwiceAndKeepsNoPointerToTheCallersCopy)
{
    ASSERT_TRUE (manager->loadPreset (preset ("Alpha")));
    EXPECT_EQ (listener.currentChanges, juce::StringArray ({ "Alpha", "Alpha" }));

    const auto outside = folder.root.getChildFile ("Loose.zorv");
    writePreset (outside, "Loose");

    {
        // The inner block ends this record's life before the checks below, so the manager must
        // have stored a copy of it.
        ppm::PresetInfo callersCopy;
        callersCopy.name = "Loose";
        callersCopy.file = outside;
        ASSERT_TRUE (manager->loadPreset (callersCopy));
    }

    // The caller's record is gone; the current preset must not dangle.
    ASSERT_NE (manager->getCurrentPreset(), nullptr);
    EXPECT_EQ (manager->getCurrentPreset()->name, "Loose");
    EXPECT_EQ (manager->getCurrentPreset()->file, outside);
}

// Stepping works on positions in the filtered view and wraps at both ends. With six presets, next
// from Beta at 5 goes to 0, INIT, and previous from INIT goes to 5, Beta.
TEST_F (LibraryFixture, nextAndPreviousStepThroughTheViewAndWrapAround)
{
    // The full view: INIT, Deep Sub, Growl (Factory), Kick (User), Alpha, Beta (Deep Cuts).
    const ppm::PresetFilter everything;
    ppm::PresetFilter deepCutsOnly;
    // Both words have to match. Alpha and Beta qualify through their pack's name, while Deep Sub
    // in Factory has "deep" but no "cuts".
    deepCutsOnly.search = "deep cuts";
    ppm::PresetFilter kickOnly;
    kickOnly.search = "kick";

    struct Case
    {
        const char* label;
        const char* startFrom; // nullptr: no current preset
        const ppm::PresetFilter* filter;
        bool next;
        const char* expected;
    };

    // Without a current preset, stepping starts from INIT: next gives position 1, Deep Sub, and
    // previous wraps from 0 to 5, Beta. If the view has no INIT either, both directions give its
    // first preset. A current preset that the view leaves out is treated the same way.
    const Case cases[] {
        { "next without current skips the INIT preset", nullptr, &everything, true, "Deep Sub" },
        { "previous without current wraps from the INIT preset", nullptr, &everything, false, "Beta" },
        { "next without current in a view without INIT takes the first", nullptr, &deepCutsOnly, true, "Alpha" },
        { "previous without current in a view without INIT takes the first", nullptr, &deepCutsOnly, false, "Alpha" },
        { "next steps on", "Growl", &everything, true, "Kick" },
        { "previous steps back", "Growl", &everything, false, "Deep Sub" },
        { "next from the last wraps to the first", "Beta", &everything, true, "INIT" },
        { "previous from the first wraps to the last", "INIT", &everything, false, "Beta" },
        { "current outside the view counts as none", "Kick", &deepCutsOnly, false, "Alpha" },
        { "a view of one preset reloads it forward", "Kick", &kickOnly, true, "Kick" },
        { "a view of one preset reloads it backward", "Kick", &kickOnly, false, "Kick" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A fresh manager for each case, because the preset loaded by the case before would
        // otherwise still be current where startFrom is nullptr.
        startLibrary();
        if (c.startFrom != nullptr)
        {
            ASSERT_TRUE (manager->loadPreset (preset (c.startFrom)));
        }

        ASSERT_TRUE (c.next ? manager->loadNextPreset (*c.filter) : manager->loadPreviousPreset (*c.filter));
        EXPECT_EQ (currentName(), c.expected);
    }

    // An empty view gives no neighbour, and the loads report false instead of picking a preset
    // from outside the filter.
    ppm::PresetFilter nothing;
    nothing.search = "no such preset";
    EXPECT_EQ (manager->getAdjacentPreset (true, nothing), nullptr);
    EXPECT_FALSE (manager->loadNextPreset (nothing));
    EXPECT_FALSE (manager->loadRandomPreset (nothing));
}

// Each word of the search must occur in the preset's name or its pack's name, in either case. "sub
// fac" finds Deep Sub because "sub" is in its name and "fac" in Factory; Growl has no "sub". A
// pack is listed when one of its presets matches, and a search of spaces alone filters nothing.
TEST_F (LibraryFixture, searchMatchesPresetAndPackNamesTogether)
{
    struct Case
    {
        const char* search;
        juce::StringArray presets;
        juce::StringArray packs;
    };

    const Case cases[] {
        { "deep", { "Deep Sub", "Alpha", "Beta" }, { "Factory", "Deep Cuts" } },
        { "  DEEP  ", { "Deep Sub", "Alpha", "Beta" }, { "Factory", "Deep Cuts" } },
        { "sub fac", { "Deep Sub" }, { "Factory" } },
        { "   ", { "INIT", "Deep Sub", "Growl", "Kick", "Alpha", "Beta" }, { "INIT", "Factory", "User", "Deep Cuts" } },
        { "zzz", {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.search);
        ppm::PresetFilter filter;
        filter.search = c.search;
        const auto view = manager->getFilteredPresets (filter);
        EXPECT_EQ (names (view.presets), c.presets);
        EXPECT_EQ (names (view.packs), c.packs);
    }
}

// The colour narrows the presets and leaves the pack list alone: User stays listed without a red
// preset. The active flag and the search do shorten the pack list.
TEST_F (LibraryFixture, colourAndActivePackFiltersNarrowThePresetsButNotThePackList)
{
    setColour ("Growl", "red");
    setColour ("Beta", "red");
    setPackActive ("Deep Cuts", false);

    ppm::PresetFilter red;
    red.colour = ppm::PresetColourTag::red;
    // onlyActivePacks is on by default, so Beta is missing here although it is red: its pack, Deep
    // Cuts, was made inactive.
    auto view = manager->getFilteredPresets (red);
    EXPECT_EQ (names (view.presets), juce::StringArray ({ "Growl" }));
    EXPECT_EQ (names (view.packs), juce::StringArray ({ "INIT", "Factory", "User" }));

    red.onlyActivePacks = false;
    view = manager->getFilteredPresets (red);
    EXPECT_EQ (names (view.presets), juce::StringArray ({ "Growl", "Beta" }));
    EXPECT_EQ (names (view.packs), juce::StringArray ({ "INIT", "Factory", "User", "Deep Cuts" }));

    red.search = "growl";
    view = manager->getFilteredPresets (red);
    EXPECT_EQ (names (view.packs), juce::StringArray ({ "Factory" }));
}

TEST_F (LibraryFixture, randomLoadsAPresetOfTheView)
{
    ppm::PresetFilter deepCuts;
    deepCuts.search = "deep cuts";

    // One draw could land in the view by luck. An even pick from all six presets would pass ten
    // draws with a chance of (2/6)^10, about 1 in 59000.
    for (int i = 0; i < 10; ++i)
    {
        ASSERT_TRUE (manager->loadRandomPreset (deepCuts));
        EXPECT_TRUE (currentName() == "Alpha" || currentName() == "Beta") << currentName();
    }
}

// A save takes the state from the capture callback, writes the file, rescans once and makes the
// new record current. The dirty flag falls because the plug-in's state is now on disk.
TEST_F (LibraryFixture, savedPresetFileHoldsItsFieldsInOrderAndBecomesCurrentAndClean)
{
    manager->setDirty (true);
    listener.reset();

    ASSERT_TRUE (manager->savePreset ("My Bass", pack ("User"), false));

    const auto file = packFolder ("User").getChildFile ("My Bass.zorv");
    const auto saved = ppm::parseFormattedVarFile (file);
    ASSERT_TRUE (saved.isObject());

    auto& properties = saved.getDynamicObject()->getProperties();
    ASSERT_EQ (properties.size(), 6);
    // The properties keep the order in which they were set, so this fixes the layout of the file
    // and not just its content.
    const char* order[] { "name", "plugin", "vendor", "preset_id", "format_version", "state" };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (properties.getName (i).toString(), order[i]);

    EXPECT_EQ (saved["name"].toString(), "My Bass");
    EXPECT_EQ (saved["plugin"].toString(), "Vandrelith");
    EXPECT_EQ (saved["vendor"].toString(), "ZORV Audio");
    EXPECT_TRUE (saved["preset_id"].toString().containsOnly ("0123456789abcdef"));
    // containsOnly() is also true for an empty string, so the length check is what proves that
    // there is an id.
    EXPECT_EQ (saved["preset_id"].toString().length(), 32);
    // The type is checked first because the cast below would also turn the text "1" into 1.
    EXPECT_TRUE (saved["format_version"].isInt());
    EXPECT_EQ ((int) saved["format_version"], 1);
    EXPECT_EQ (saved["state"]["valueTreeXml"].toString(), pluginState);

    EXPECT_EQ (currentName(), "My Bass");
    EXPECT_FALSE (manager->isDirty());
    EXPECT_EQ (listener.dirtyChanges, std::vector<bool> { false });
    EXPECT_EQ (listener.currentChanges, juce::StringArray ({ "My Bass" }));
    EXPECT_EQ (listener.databaseChanges, 1);
    EXPECT_TRUE (manager->presetExistsInPack ("  My Bass ", pack ("User")));
}

// Overwriting is allowed in all four calls, so a refusal comes from the protected place and not
// from missing consent. The settings folder is closed at the top level and in folders below it.
TEST_F (LibraryFixture, protectedPlacesRefuseSavesAndWriteNothing)
{
    const auto filesBefore = folder.root.findChildFiles (juce::File::findFiles, true).size();

    EXPECT_FALSE (manager->savePreset ("Mine", pack ("Factory"), true));
    EXPECT_FALSE (manager->savePreset ("Mine", pack ("INIT"), true));
    EXPECT_FALSE (manager->savePresetAs ("Mine", options.settingsFolder.getChildFile ("Mine.zorv"), true));
    EXPECT_FALSE (manager->savePresetAs ("Mine", options.settingsFolder.getChildFile ("deeper/Mine.zorv"), true));

    EXPECT_EQ (folder.root.findChildFiles (juce::File::findFiles, true).size(), filesBefore);
}

TEST_F (LibraryFixture, namesBecomeSafeFileNamesButKeepTheirText)
{
    // A blank name falls back to Untitled, and the slash and the colon each become an underscore.
    // Two dots stay as they are and get ".zorv" added, which makes "...zorv".
    const std::pair<const char*, const char*> cases[] {
        { "   ", "Untitled.zorv" },
        { "Sub/Bass: Wide", "Sub_Bass_ Wide.zorv" },
        { "..", "...zorv" },
    };

    for (const auto& [name, fileName] : cases)
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (manager->savePreset (name, pack ("User"), false));
        const auto file = packFolder ("User").getChildFile (fileName);
        ASSERT_TRUE (file.existsAsFile());
        // The name inside the file stays exactly as given, even three spaces, and the rescan takes
        // the current preset's name from there and not from the file name.
        EXPECT_EQ (ppm::parseFormattedVarFile (file)["name"].toString(), name);
        ASSERT_NE (manager->getCurrentPreset(), nullptr);
        EXPECT_EQ (manager->getCurrentPreset()->name, name);
        EXPECT_EQ (manager->getCurrentPreset()->file, file);
    }
}

// The last argument of savePreset() is the consent to replace an existing file. Without it the old
// file stays unchanged to the last character.
TEST_F (LibraryFixture, overwritingNeedsConsentAndGivesANewId)
{
    ASSERT_TRUE (manager->savePreset ("Take", pack ("User"), false));
    const auto file = packFolder ("User").getChildFile ("Take.zorv");
    const auto firstText = file.loadFileAsString();
    const auto firstId = ppm::parseFormattedVarFile (file)["preset_id"].toString();

    // A different state makes the two saves distinguishable, so the test can tell whether the
    // second one really replaced the content.
    pluginState = "<Vandrelith take=\"2\"/>";
    EXPECT_FALSE (manager->savePreset ("Take", pack ("User"), false));
    EXPECT_EQ (file.loadFileAsString(), firstText);

    ASSERT_TRUE (manager->savePreset ("Take", pack ("User"), true));
    const auto second = ppm::parseFormattedVarFile (file);
    EXPECT_EQ (second["state"]["valueTreeXml"].toString(), pluginState);
    EXPECT_NE (second["preset_id"].toString(), firstId);
}

TEST_F (LibraryFixture, aSaveThatCannotBeWrittenReturnsFalseAndLosesNothing)
{
    ASSERT_TRUE (manager->loadPreset (preset ("Kick")));
    manager->setDirty (true);

    // A user pack whose folder was replaced by a plain file cannot take a preset.
    const auto blocked = options.presetsFolder.getChildFile ("Blocked");
    blocked.createDirectory();
    manager->reloadDatabase();
    // Copied while the folder still exists. No rescan follows the swap, so the manager gets a
    // valid-looking user pack and fails at the write itself.
    const auto blockedPack = pack ("Blocked");
    blocked.deleteRecursively();
    blocked.replaceWithText ("in the way");

    EXPECT_FALSE (manager->savePreset ("New", blockedPack, true));
    EXPECT_EQ (blocked.loadFileAsString(), "in the way");
    EXPECT_EQ (currentName(), "Kick");
    EXPECT_TRUE (manager->isDirty());
}

TEST_F (LibraryFixture, savingOutsideThePackFoldersLeavesNoCurrentPreset)
{
    ASSERT_TRUE (manager->loadPreset (preset ("Kick")));
    EXPECT_TRUE (manager->savePresetAs ("Elsewhere", folder.root.getChildFile ("exports/Elsewhere.zorv"), false));
    EXPECT_EQ (manager->getCurrentPreset(), nullptr);
    // The scan does not list files in a subfolder of a pack, so this save succeeds but has no
    // record to make current.
    EXPECT_TRUE (manager->savePresetAs ("Nested", packFolder ("User").getChildFile ("sub/Nested.zorv"), false));
    EXPECT_EQ (manager->getCurrentPreset(), nullptr);
}

TEST_F (LibraryFixture, deletingAPresetRemovesThatFileOnly)
{
    // Two files with the same id in two packs, as a copied preset has.
    writePreset (packFolder ("User").getChildFile ("Twin.zorv"), "Twin", "Vandrelith", "same-id");
    writePreset (packFolder ("Deep Cuts").getChildFile ("Twin.zorv"), "Twin", "Vandrelith", "same-id");
    manager->reloadDatabase();
    setColour ("Kick", "orange");

    // User lists Kick at 0 and Twin at 1. The record is copied because it is still needed after
    // the deletion has removed it from the library.
    const auto userTwin = pack ("User").presets[1];
    ASSERT_EQ (userTwin.name, "Twin");
    ASSERT_TRUE (manager->loadPreset (userTwin));

    // The path decides what is deleted, not the id: the twin in Deep Cuts has the same id and must
    // survive.
    ASSERT_TRUE (manager->deletePreset (userTwin));
    EXPECT_FALSE (userTwin.file.exists());
    EXPECT_TRUE (packFolder ("Deep Cuts").getChildFile ("Twin.zorv").existsAsFile());
    EXPECT_EQ (manager->getCurrentPreset(), nullptr);

    EXPECT_FALSE (manager->deletePreset (preset ("Growl"))) << "stock presets are read-only";
    EXPECT_TRUE (preset ("Growl").file.existsAsFile());
    EXPECT_FALSE (manager->deletePreset (preset ("INIT")));
    EXPECT_TRUE (options.settingsFolder.getChildFile ("INIT.zorv").existsAsFile());

    const auto kickFile = preset ("Kick").file;
    ASSERT_TRUE (manager->deletePreset (preset ("Kick")));
    EXPECT_FALSE (kickFile.exists());
    // The metadata entry is keyed by path and outlives the file, so the colour is still there
    // after the preset is gone.
    EXPECT_EQ (ppm::parseFormattedVarFile (options.metadataFile)["presets"][juce::Identifier (ppm::PresetManager::getMetadataKey (kickFile))]["colourTag"].toString(),
               "orange");
}

// A change from another thread sets the flag at once, but the listeners hear of it when the
// message thread runs. A load on the message thread clears the flag and notifies without waiting.
TEST_F (LibraryFixture, loadClearsADirtyFlagRaisedByAutomation)
{
    std::thread automation ([&] { manager->setDirty (true); });
    automation.join();
    pumpMessages();
    EXPECT_EQ (listener.dirtyChanges, std::vector<bool> { true });

    ASSERT_TRUE (manager->loadPreset (preset ("Kick")));
    EXPECT_EQ (listener.dirtyChanges, (std::vector<bool> { true, false }));

    // Raised again and cleared by a load before the message thread saw it: nothing to tell.
    std::thread again ([&] { manager->setDirty (true); });
    again.join();
    // The listeners were last told false. The flag went up and down again since then, so the
    // pending notification finds no difference and stays silent.
    ASSERT_TRUE (manager->loadPreset (preset ("Alpha")));
    pumpMessages();
    EXPECT_EQ (listener.dirtyChanges, (std::vector<bool> { true, false }));
    EXPECT_FALSE (manager->isDirty());
    EXPECT_EQ (listener.callsOffMessageThread.load(), 0);
}
} // namespace
