/*
 * Checks the manager's groundwork: default options, folder creation, metadata keys and files,
 * protection rules and the dirty flag across threads. The callbacks are left empty because no test
 * here captures or applies a plug-in state. In the dirty flag tests the test thread acts as the
 * message thread: a change made there is reported directly, while one from another thread waits
 * until pumpMessages() runs. What counts then is the difference from the value last reported, not
 * the number of changes.
 */
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace preset_test;

TEST (PresetManager, emptyOptionsTakeTheirDefaultsInOrder)
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    // The format decides the metadata file's name, so it is set before the manager is built: 1
    // gives the XML name and 0 the JSON one.
    for (const auto& [format, metadataName] : { std::pair { 1, "preset_metadata.xml" }, std::pair { 0, "preset_metadata.json" } })
    {
        ScopedPresetsFormat scopedFormat (format);
        ppm::PresetManager::Options options;
        options.pluginName = "P";

        // These defaults point into the real application data folder. initialise() is deliberately
        // not called, as it would create folders there.
        const ppm::PresetManager manager (options, {}, {});
        const auto& filled = manager.getOptions();

        EXPECT_EQ (filled.presetsFolder, appData.getChildFile ("P").getChildFile ("Presets"));
        EXPECT_EQ (filled.settingsFolder, appData.getChildFile ("P").getChildFile ("Settings"));
        // This default builds on settingsFolder, so the settings folder has to be filled in first.
        EXPECT_EQ (filled.metadataFile, filled.settingsFolder.getChildFile (metadataName));
        EXPECT_EQ (filled.extension, ".");
        EXPECT_FALSE (manager.isClusterEnabled());
    }
}

TEST (PresetManager, extensionAlwaysStartsWithADot)
{
    // A missing dot is added and an existing one is not doubled. An empty extension becomes a lone
    // dot.
    const std::pair<const char*, const char*> cases[] { { "zorv", ".zorv" }, { ".zorv", ".zorv" }, { "", "." } };

    for (const auto& [given, expected] : cases)
    {
        TemporaryFolder folder;
        auto options = pluginOptions (folder.root);
        options.extension = given;
        // The temporary manager lives until the end of the full expression, long enough for the
        // comparison to read its options.
        EXPECT_EQ (ppm::PresetManager (options, {}, {}).getOptions().extension, expected) << given;
    }
}

TEST (PresetManager, constructionTouchesNoFileAndInitialiseCreatesTheFolders)
{
    TemporaryFolder folder;
    ScopedPresetsFormat format (1);
    ppm::PresetManager manager (pluginOptions (folder.root), {}, {});

    EXPECT_EQ (folder.root.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    RecordingListener listener;
    // Added before initialise() so that the first scan is counted, which gives the one database
    // change expected below.
    manager.addListener (&listener);
    manager.initialise();

    const auto settings = manager.getOptions().settingsFolder;
    EXPECT_TRUE (manager.getOptions().presetsFolder.isDirectory());
    EXPECT_TRUE (settings.getChildFile ("thumbnails").isDirectory());
    EXPECT_TRUE (settings.getChildFile ("tmp_op").isDirectory());
    // The generic thumbnail folder has a path but is not created by initialise().
    EXPECT_FALSE (settings.getChildFile ("generic").exists());
    EXPECT_EQ (manager.getThumbnailFolder(), settings.getChildFile ("thumbnails"));
    EXPECT_EQ (manager.getSharedThumbnailFolder(), settings.getChildFile ("thumbnails"));
    EXPECT_EQ (manager.getGenericThumbnailFolder(), settings.getChildFile ("generic"));
    EXPECT_EQ (listener.databaseChanges, 1);
    manager.removeListener (&listener);
}

// The hash multiplies by 101 and adds the next character. For "/a" that is 47 * 101 + 97 = 4844,
// or 12ec in hex without leading zeros. A different formula would cut existing metadata files off
// from their presets and packs.
TEST (PresetManager, metadataKeyIsTheSixtyFourBitPathHashInHex)
{
    const std::pair<const char*, const char*> cases[] {
        { "/a", "12ec" },
        { "/Users/x/Presets/User", "27cee75f3a360963" },
    };

    for (const auto& [path, key] : cases)
        EXPECT_EQ (ppm::PresetManager::getMetadataKey (juce::File (path)), key) << path;
}

TEST (PresetManager, missingMetadataFileLoadsAsEmptyPacksAndPresets)
{
    TemporaryFolder folder;
    ScopedPresetsFormat format (1);
    ppm::PresetManager manager (pluginOptions (folder.root), {}, {});

    manager.loadMetadata();
    // initialise() was not called, so the settings folder does not exist yet and saving has to
    // create it.
    ASSERT_TRUE (manager.saveMetadata());

    const auto saved = ppm::parseFormattedVarFile (manager.getOptions().metadataFile);
    ASSERT_TRUE (saved.isObject());
    EXPECT_EQ (saved.getDynamicObject()->getProperties().size(), 2);
    EXPECT_TRUE (saved["packs"].isObject());
    EXPECT_TRUE (saved["presets"].isObject());
    EXPECT_EQ (saved["packs"].getDynamicObject()->getProperties().size(), 0);
    EXPECT_EQ (saved["presets"].getDynamicObject()->getProperties().size(), 0);

    // A metadata file that holds something else than an object is replaced by the empty form too.
    ppm::writeFormattedVarFile (manager.getOptions().metadataFile, juce::Array<juce::var> { 1, 2 });
    manager.loadMetadata();
    ASSERT_TRUE (manager.saveMetadata());
    EXPECT_TRUE (ppm::parseFormattedVarFile (manager.getOptions().metadataFile)["packs"].isObject());
}

TEST (PresetManager, protectionCoversStockInitAndNonUserPacks)
{
    TemporaryFolder folder;
    ScopedPresetsFormat format (1);
    ppm::PresetManager manager (pluginOptions (folder.root), {}, {});

    auto pack = [] (const char* name, bool user)
    {
        ppm::PackInfo info;
        info.name = name;
        info.isUserPack = user;
        return info;
    };

    // The names factory and init protect a pack even when it is marked as a user pack, compared
    // without case and outer spaces. For other names isUserPack decides.
    const std::pair<ppm::PackInfo, bool> packCases[] {
        { pack ("factory ", true), true },
        { pack ("  FACTORY", true), true },
        { pack ("Factory", false), true },
        { pack ("init", true), true },
        { pack ("Someone's", false), true },
        { pack ("Mine", true), false },
        { pack ("User", true), false },
    };

    for (const auto& [info, isProtected] : packCases)
        EXPECT_EQ (manager.isProtectedPack (info), isProtected) << info.name;
}

TEST (PresetManager, presetProtectionFollowsNameAndPack)
{
    TemporaryFolder folder;
    ScopedPresetsFormat format (1);
    const auto options = pluginOptions (folder.root);
    writePreset (options.presetsFolder.getChildFile ("Factory/Stock.zorv"), "Stock");
    writePreset (options.presetsFolder.getChildFile ("Mine/Own.zorv"), "Own");

    ppm::PresetManager manager (options, {}, {});
    manager.initialise();
    ASSERT_EQ (manager.getPacks().size(), 2u);

    // These references point into the manager's list and hold because no rescan follows. No INIT
    // file was written, so Factory is pack 0 and Mine is pack 1.
    const auto& stock = manager.getPacks()[0].presets.at (0);
    const auto& own = manager.getPacks()[1].presets.at (0);

    auto renamed = [] (ppm::PresetInfo info, const char* name) { info.name = name; return info; };
    auto moved = [] (ppm::PresetInfo info, int packIndex) { info.packIndex = packIndex; return info; };

    // The name INIT protects a preset even in a user pack. With two packs, -1 and 2 lie just
    // outside the valid indices, and such a preset counts as protected instead of being looked up.
    const std::pair<ppm::PresetInfo, bool> cases[] {
        { stock, true },
        { own, false },
        { renamed (own, "init"), true },
        { renamed (own, "Init"), true },
        { moved (own, -1), true },
        { moved (own, 2), true },
    };

    for (const auto& [preset, isProtected] : cases)
        EXPECT_EQ (manager.isProtectedPreset (preset), isProtected) << preset.name << " in pack " << preset.packIndex;
}

// Five calls give two notifications: the flag starts as false, so the first call changes nothing,
// and the repeated true and false are ignored. Pumping at the end shows that no late duplicate
// arrives.
TEST (PresetManager, dirtyChangesOnTheMessageThreadNotifyOncePerChange)
{
    TemporaryFolder folder;
    ppm::PresetManager manager (pluginOptions (folder.root), {}, {});
    RecordingListener listener;
    manager.addListener (&listener);

    manager.setDirty (false);
    manager.setDirty (true);
    manager.setDirty (true);
    EXPECT_TRUE (manager.isDirty());
    manager.setDirty (false);
    manager.setDirty (false);
    pumpMessages();

    EXPECT_EQ (listener.dirtyChanges, (std::vector<bool> { true, false }));
    manager.removeListener (&listener);
}

TEST (PresetManager, dirtyChangesFromOtherThreadsArriveOnTheMessageThread)
{
    TemporaryFolder folder;
    ppm::PresetManager manager (pluginOptions (folder.root), {}, {});
    RecordingListener listener;
    manager.addListener (&listener);

    std::thread automation ([&] { manager.setDirty (true); });
    // Joining first makes sure the change has been made, so the checks below see a set flag and
    // listeners that have not been told yet.
    automation.join();

    EXPECT_TRUE (manager.isDirty());
    EXPECT_TRUE (listener.dirtyChanges.empty()) << "the listener list was walked on the automation thread";

    pumpMessages();
    EXPECT_EQ (listener.dirtyChanges, std::vector<bool> { true });
    EXPECT_EQ (listener.callsOffMessageThread.load(), 0);

    // A change and its undo before the message thread gets to it tell the listeners nothing.
    std::thread flipFlop ([&] { manager.setDirty (false); manager.setDirty (true); });
    flipFlop.join();
    pumpMessages();
    EXPECT_EQ (listener.dirtyChanges, std::vector<bool> { true });

    manager.removeListener (&listener);
}

TEST (PresetManager, automationStormWhileTheEditorAddsAndRemovesListeners)
{
    TemporaryFolder folder;
    ppm::PresetManager manager (pluginOptions (folder.root), {}, {});
    RecordingListener stayingListener;
    manager.addListener (&stayingListener);

    std::atomic<bool> running { true };
    std::thread automation ([&]
    {
        // The pattern is false, true, true, so the storm holds real changes as well as repeats.
        for (int i = 0; i < 20000; ++i)
            manager.setDirty (i % 3 != 0);
        // Fixes the final value before running falls, so the last notification has a known value
        // to be compared with.
        manager.setDirty (true);
        running = false;
    });

    while (running)
    {
        RecordingListener view;
        manager.addListener (&view);
        pumpMessages (1);
        // The view lives on the stack for one round and must be removed before it goes out of
        // scope, while the automation thread keeps changing the flag.
        manager.removeListener (&view);
        EXPECT_EQ (view.callsOffMessageThread.load(), 0);
    }

    automation.join();
    pumpMessages();

    EXPECT_EQ (stayingListener.callsOffMessageThread.load(), 0);
    ASSERT_FALSE (stayingListener.dirtyChanges.empty());
    EXPECT_TRUE (stayingListener.dirtyChanges.back());
    // Changes may be merged, so the number of notifications is open, but two neighbours must
    // differ because a value already reported is not reported again.
    for (size_t i = 1; i < stayingListener.dirtyChanges.size(); ++i)
        EXPECT_NE (stayingListener.dirtyChanges[i], stayingListener.dirtyChanges[i - 1]) << "repeated notification at " << i;

    manager.removeListener (&stayingListener);
}

TEST (PresetManager, destroyingWithAPendingDirtyNotificationIsSafe)
{
    TemporaryFolder folder;
    // Declared outside the block so that it outlives the manager and can show whether a late
    // notification still arrives.
    RecordingListener listener;

    {
        ppm::PresetManager manager (pluginOptions (folder.root), {}, {});
        manager.addListener (&listener);
        std::thread automation ([&] { manager.setDirty (true); });
        automation.join();
    }

    // The notification was still pending when the manager was destroyed. Running the message loop
    // now must neither reach the dead manager nor call the listener, which was never removed.
    pumpMessages();
    EXPECT_TRUE (listener.dirtyChanges.empty());
}
