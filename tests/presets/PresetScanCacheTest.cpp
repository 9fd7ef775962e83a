/*
 * Checks that scanning a preset library through a cache lists exactly what reading every file
 * afresh lists, and that settled, unchanged files are not read again. SampleLibrary builds a small
 * library on disk and can scan it both ways; describe turns a pack list into text, so two scans
 * compare as strings. The table of changes alters such a library between scans. The cache's clock
 * decides whether stamps count as settled, so each test sets it before the scans it should affect.
 * Further tests share one cache between managers, scan from several threads and scan a large
 * folder.
 */
#include "PresetTestSupport.h"
#include "presets/PresetDatabaseScanner.h"
#include "presets/PresetScanCache.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <map>
#include <thread>

using namespace preset_test;

namespace
{
/** A clock an hour ahead: everything written during the test counts as settled, so only the stamps
    can tell a change. */
timespec anHourAhead()
{
    timespec time {};
    ::clock_gettime (CLOCK_REALTIME, &time);
    time.tv_sec += 3600;
    return time;
}

/** One line per pack and per preset, with every field a scan fills. */
juce::String describe (const std::vector<ppm::PackInfo>& packs)
{
    // The lines keep the order of the packs and of the presets within them, so two scans that find
    // the same presets in a different order also compare as different.
    juce::StringArray lines;
    for (const auto& pack : packs)
    {
        lines.add ("pack " + pack.name + " | " + pack.folder.getFullPathName() + " | " + pack.thumbnail.getFullPathName()
                   + (pack.isUserPack ? " | user" : " | stock") + (pack.isActive ? " | active" : " | inactive"));
        for (const auto& preset : pack.presets)
            lines.add ("  " + preset.name + " | " + preset.presetId + " | " + preset.file.getFullPathName() + " | "
                       + ppm::toString (preset.colourTag) + " | " + juce::String (preset.packIndex));
    }
    return lines.joinIntoString ("\n");
}

// Gives the metadata the two child objects it may lack, as when the file was removed or a void var
// is passed. Copying a juce::var that holds an object shares that object, so children added here
// may also show in the var passed in.
juce::var metadataAsTheLibraryReadsIt (const juce::var& read)
{
    auto metadata = read;
    ppm::ensureChildObject (metadata, "packs");
    ppm::ensureChildObject (metadata, "presets");
    return metadata;
}

timespec modificationTimeOf (const juce::File& file)
{
    // Zeroed first, so that a file that can't be looked at gives time zero instead of stray bytes.
    struct stat info {};
    ::stat (file.getFullPathName().toRawUTF8(), &info);
    return info.st_mtim;
}

void setModificationTime (const juce::File& file, const timespec& time)
{
    // The first entry is the access time, the second the modification time. The system moves the
    // file's change time to the present on this call, and no call here can put that one back.
    const timespec times[2] { time, time };
    ::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0);
}

/** Writes the text over the file's own bytes (same inode) and puts the modification time back, as a
    tool that keeps times would; repeated until the change time moved, which the clock's tick may
    take a moment to allow. */
void rewriteInPlaceKeepingTimes (const juce::File& file, const juce::String& text)
{
    const auto before = ppm::FileStamp::of (file);
    ASSERT_TRUE (before.has_value());

    for (;;)
    {
        {
            // The inner block closes the stream before the modification time is put back; text
            // still buffered would otherwise be written afterwards and move the time again.
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            // The stream opens an existing file at its end. Going to the start and truncating
            // there empties the file but keeps its inode; without this the text would be appended.
            out.setPosition (0);
            out.truncate();
            out.writeText (text, false, false, nullptr);
        }
        setModificationTime (file, before->modified);

        const auto after = ppm::FileStamp::of (file);
        ASSERT_TRUE (after.has_value());
        // Callers must pass text of the same length in bytes, as "Cold" for "Warm". A different
        // size would give the change away and leave the change time untested.
        ASSERT_EQ (after->size, before->size) << "the rewrite keeps the size";
        ASSERT_EQ (after->inode, before->inode);
        if (after->changed.tv_sec != before->changed.tv_sec || after->changed.tv_nsec != before->changed.tv_nsec)
            return;
    }
}

/** Three packs (one of them holding another plug-in's preset), an INIT preset, a pack picture and
    metadata with a pack entry and a colour tag. */
struct SampleLibrary
{
    // Nine preset files come about here: INIT, three in Factory, three in Mine and two in Theirs.
    // With the metadata file that makes the ten reads another test counts, so adding a file here
    // changes that number.
    SampleLibrary() : options (pluginOptions (folder.root))
    {
        writePreset (options.settingsFolder.getChildFile ("INIT.zorv"), "INIT");
        for (const auto* name : { "Warm", "Round", "Dark" })
            writePreset (pack ("Factory").getChildFile (juce::String (name) + ".zorv"), name);
        for (const auto* name : { "Alpha", "Beta", "Gamma" })
            writePreset (pack ("Mine").getChildFile (juce::String (name) + ".zorv"), name);
        writePreset (pack ("Theirs").getChildFile ("Other.zorv"), "Other", "SomethingElse");
        writePreset (pack ("Theirs").getChildFile ("Kept.zorv"), "Kept");

        thumbnails().createDirectory();
        // The content is no real picture: the list shows only the picture's path.
        thumbnails().getChildFile ("Mine.png").replaceWithText ("png");

        // Reference-counted objects: the vars made for writeMetadata take them over, so nothing is
        // deleted by hand.
        auto* packs = new juce::DynamicObject();
        packs->setProperty (ppm::metadataKeyFor (pack ("Theirs")), makeObject ({ { "isUserPack", false }, { "isActive", true } }));
        auto* presets = new juce::DynamicObject();
        presets->setProperty (ppm::metadataKeyFor (pack ("Mine").getChildFile ("Beta.zorv")), makeObject ({ { "colourTag", "orange" } }));
        writeMetadata (makeObject ({ { "packs", packs }, { "presets", presets } }));
    }

    juce::File pack (const juce::String& name) const { return options.presetsFolder.getChildFile (name); }
    juce::File thumbnails() const { return options.settingsFolder.getChildFile ("thumbnails"); }

    void writeMetadata (const juce::var& metadata) const
    {
        options.settingsFolder.createDirectory();
        ppm::writeFormattedVarFile (options.metadataFile, metadata);
    }

    /** What a scan through the cache lists, the metadata read through it too. */
    juce::String keptScan()
    {
        // Reading the metadata through the cache makes it count among the files read, and makes a
        // stale copy of it show up as a wrong list.
        const auto metadata = metadataAsTheLibraryReadsIt (cache.readVarFile (options.metadataFile));
        return describe (ppm::PresetDatabaseScanner (options, metadata, cache).scan());
    }

    /** A rescan through the cache given the fingerprint of an earlier one. */
    ppm::PresetDatabaseScanner::Rescan keptRescan (std::optional<juce::uint64> earlierFingerprint)
    {
        // The look taken while reading the metadata goes on to the rescan together with the
        // content, since the rescan must not report "unchanged" when only the metadata file
        // differs.
        ppm::PresetScanCache::Look metadataLook;
        const auto metadata = metadataAsTheLibraryReadsIt (cache.readVarFile (options.metadataFile, &metadataLook));
        return ppm::PresetDatabaseScanner (options, metadata, cache).rescan (earlierFingerprint, metadataLook);
    }

    /** What a scan that reads every file lists. */
    juce::String fullScan() const
    {
        // A new cache for each call has nothing kept, and the metadata is parsed straight from
        // disk, so the result can't depend on what the cache under test holds.
        ppm::PresetScanCache empty;
        const auto metadata = metadataAsTheLibraryReadsIt (ppm::parseFormattedVarFile (options.metadataFile));
        return describe (ppm::PresetDatabaseScanner (options, metadata, empty).scan());
    }

    // The order of these members matters. The options are built from the folder's root, and the
    // format must be selected before the constructor's body writes the first file. On destruction
    // the folder goes last, after everything that refers to it.
    TemporaryFolder folder;
    ScopedPresetsFormat format { 1 };
    ppm::PresetManager::Options options;
    ppm::PresetScanCache cache;
};

// One edit with the label that names it in a failure. The edit gets the library to work on, but
// may act through something it captured instead, as the edits made through a manager do.
struct Change
{
    const char* label;
    std::function<void (SampleLibrary&)> apply;
};

// Each entry is applied to a library of its own, so entries don't depend on one another. An entry
// must alter something that describe prints, because the test also expects the full scan to differ
// afterwards.
const Change everyKindOfChange[] {
    { "a preset file added", [] (SampleLibrary& f) { writePreset (f.pack ("Mine").getChildFile ("Delta.zorv"), "Delta"); } },
    { "a preset file removed", [] (SampleLibrary& f) { f.pack ("Mine").getChildFile ("Alpha.zorv").deleteFile(); } },
    { "a preset file renamed", [] (SampleLibrary& f)
      { f.pack ("Mine").getChildFile ("Gamma.zorv").moveFileTo (f.pack ("Mine").getChildFile ("Zeta.zorv")); } },
    { "a preset rewritten in place with the same size and modification time", [] (SampleLibrary& f)
      {
          // Same length names and ids: the file keeps its size to the byte.
          const auto file = f.pack ("Factory").getChildFile ("Warm.zorv");
          // The replacement reaches the name and the state text, both of which hold "Warm". The
          // file name stays Warm.zorv, so the path gives no hint of the change.
          rewriteInPlaceKeepingTimes (file, file.loadFileAsString().replace ("Warm", "Cold"));
      } },
    { "a preset replaced by a renamed copy of the same size and modification time", [] (SampleLibrary& f)
      {
          const auto file = f.pack ("Factory").getChildFile ("Round.zorv");
          const auto modified = modificationTimeOf (file);
          const auto text = file.loadFileAsString().replace ("Round", "Sharp");
          // The copy exists beside the original until the rename, so it has another inode. It lies
          // in the same folder, which keeps the rename on one file system.
          const auto copy = f.pack ("Factory").getChildFile ("copy.tmp");
          // A null line ending leaves the text's own line endings alone; converting them could
          // change the size.
          copy.replaceWithText (text, false, false, nullptr);
          setModificationTime (copy, modified);
          ::rename (copy.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8());
      } },
    { "a preset of this plug-in rewritten as another's", [] (SampleLibrary& f)
      { writePreset (f.pack ("Theirs").getChildFile ("Kept.zorv"), "Kept", "SomethingElse"); } },
    { "another plug-in's preset rewritten as ours", [] (SampleLibrary& f)
      { writePreset (f.pack ("Theirs").getChildFile ("Other.zorv"), "Other"); } },
    { "a preset turned unreadable", [] (SampleLibrary& f)
      { f.pack ("Mine").getChildFile ("Beta.zorv").replaceWithText ("<plainPresetManager type=\"object\"><prop"); } },
    { "a pack folder renamed", [] (SampleLibrary& f) { f.pack ("Mine").moveFileTo (f.pack ("Yours")); } },
    { "a pack folder removed", [] (SampleLibrary& f) { f.pack ("Theirs").deleteRecursively(); } },
    { "a pack folder added", [] (SampleLibrary& f) { writePreset (f.pack ("Fresh").getChildFile ("New.zorv"), "New"); } },
    { "a pack folder replaced by another of the same name", [] (SampleLibrary& f)
      {
          // The old folder stays on disk under another name, so the new Mine is a different folder
          // at the same path. It holds just Alpha.zorv, now with the name "Other Alpha"; Beta and
          // Gamma are gone from it.
          f.pack ("Mine").moveFileTo (f.pack (".old"));
          writePreset (f.pack ("Mine").getChildFile ("Alpha.zorv"), "Other Alpha");
      } },
    { "the metadata edited in place, same size and modification time", [] (SampleLibrary& f)
      {
          // "orange" and "yellow" have the same length; the pack turns inactive in as many bytes.
          const auto text = f.options.metadataFile.loadFileAsString();
          rewriteInPlaceKeepingTimes (f.options.metadataFile, text.replace ("orange", "yellow"));
      } },
    { "the metadata rewritten", [] (SampleLibrary& f)
      {
          // Works on what the file already holds, so the entry for Theirs and the tag of Beta
          // survive and only Mine turns inactive.
          auto metadata = ppm::parseFormattedVarFile (f.options.metadataFile);
          ppm::ensureChildObject (metadata, "packs")->setProperty (ppm::metadataKeyFor (f.pack ("Mine")),
                                                                 makeObject ({ { "isActive", false } }));
          f.writeMetadata (metadata);
      } },
    { "the metadata removed", [] (SampleLibrary& f) { f.options.metadataFile.deleteFile(); } },
    { "a pack picture replaced by one of another kind", [] (SampleLibrary& f)
      {
          // The extension has to change: new bytes under the name Mine.png would leave the listed
          // path, and so the description, as it was.
          f.thumbnails().getChildFile ("Mine.png").deleteFile();
          f.thumbnails().getChildFile ("Mine.jpg").replaceWithText ("jpg");
      } },
    { "a pack picture added", [] (SampleLibrary& f) { f.thumbnails().getChildFile ("Factory.jpeg").replaceWithText ("jpeg"); } },
    { "the INIT preset rewritten for another plug-in", [] (SampleLibrary& f)
      { writePreset (f.options.settingsFolder.getChildFile ("INIT.zorv"), "INIT", "SomethingElse"); } },
};
} // namespace

TEST (PresetScanCache, aScanThroughItListsWhatAFullScanListsAfterEveryKindOfChange)
{
    struct Clock
    {
        const char* label;
        // An empty function stands for the real clock. The test also uses this as its flag: a
        // clock that is set means settled stamps, so a fingerprint is expected.
        ppm::PresetScanCache::Clock clock;
    };

    // The real clock finds everything just written too recent to trust; the clock ahead trusts
    // every stamp, so only the stamps can tell the change.
    for (const auto& clock : { Clock { "real clock", {} }, Clock { "every file settled", anHourAhead } })
    {
        for (const auto& change : everyKindOfChange)
        {
            SCOPED_TRACE (juce::String (clock.label) + ": " + change.label);
            // Made anew for each pair of clock and change, with an empty cache, so no earlier
            // change or kept file carries over.
            SampleLibrary library;
            library.cache.setClock (clock.clock);

            // This scan also fills the cache, so that the scan after the change has old entries it
            // could wrongly reuse.
            const auto before = library.keptScan();
            ASSERT_EQ (before, library.fullScan());

            // A rescan stops early only when every stamp is settled and none changed.
            const auto earlier = library.keptRescan ({});
            // With the real clock no fingerprint comes back, so the next rescan has nothing to
            // compare with and must list everything. With the clock ahead there is one, and the
            // repeated rescan must recognise it.
            EXPECT_EQ (earlier.fingerprint.has_value(), clock.clock != nullptr);
            EXPECT_EQ (library.keptRescan (earlier.fingerprint).unchanged, clock.clock != nullptr);

            change.apply (library);
            const auto after = library.fullScan();
            EXPECT_NE (after, before) << "the change shows in the list";
            EXPECT_EQ (library.keptScan(), after);

            // The scan just above has already brought the cache up to date. The rescan must still
            // report a change, because it is measured against the fingerprint from before the edit
            // and not against what the cache holds now.
            const auto again = library.keptRescan (earlier.fingerprint);
            EXPECT_FALSE (again.unchanged);
            EXPECT_EQ (describe (again.packs), after);
        }
    }
}

TEST (PresetScanCache, anUnchangedLibraryIsReadOnceButWhatWasJustWrittenIsReadAgain)
{
    SampleLibrary library;
    auto& cache = library.cache;
    // Counts by difference, since the cache's counter runs on from scan to scan.
    const auto readsOfOneScan = [&]
    {
        const auto before = cache.getNumFilesRead();
        library.keptScan();
        return cache.getNumFilesRead() - before;
    };

    // Nine presets and the metadata; then, with every stamp settled, nothing.
    cache.setClock (anHourAhead);
    EXPECT_EQ (readsOfOneScan(), 10);
    EXPECT_EQ (readsOfOneScan(), 0);

    // Files written within the last tick may still change without their stamps showing it: a clock
    // stopped just after the library was written finds every stamp too recent.
    const auto justAfterWriting = ppm::FileStamp::of (library.options.metadataFile)->changed;
    cache.clear();
    // The time is captured by value and never advances, so the second scan finds the files just as
    // recent however long the first one took.
    cache.setClock ([justAfterWriting] { return justAfterWriting; });
    EXPECT_EQ (readsOfOneScan(), 10);
    EXPECT_EQ (readsOfOneScan(), 10);
}

TEST (PresetScanCache, libraryInstancesShareWhatWasReadAndEachSeesTheOthersChanges)
{
    SampleLibrary library;
    // Every manager of the process holds the same cache.
    const juce::SharedResourcePointer<ppm::PresetScanCache> shared;
    // The shared cache may still hold files and a clock from elsewhere in the process, so the test
    // starts from a known state.
    shared->clear();
    shared->setClock (anHourAhead);
    // Declared before the managers and therefore run after they are destroyed: they never see the
    // clock change back, and later users of the shared cache get the real clock and no kept files.
    const juce::ScopeGuard restore { [&] { shared->setClock ({}); shared->clear(); } };

    auto makeManager = [&library]
    {
        auto manager = std::make_unique<ppm::PresetManager> (library.options, [] { return makeObject ({ { "valueTreeXml", "<Vandrelith/>" } }); },
                                                             [] (const juce::var&) { return true; });
        manager->initialise();
        return manager;
    };

    const auto first = makeManager();
    // Taken after the first manager is initialised and before the second is made, so the
    // difference is the second one's reads alone.
    const auto readsBeforeSecond = shared->getNumFilesRead();
    const auto second = makeManager();
    EXPECT_EQ (shared->getNumFilesRead(), readsBeforeSecond) << "the second instance reads no file";
    EXPECT_EQ (describe (second->getPacks()), library.fullScan());

    const auto findIn = [] (ppm::PresetManager& manager, const juce::String& name) -> const ppm::PresetInfo&
    {
        // The result is dereferenced at once, so the name must be in the manager's list when an
        // edit asks for it.
        return *manager.findPresetByName (name);
    };

    // Unlike the table above, these edits run one after another on the same library and build on
    // each other: "Saved" must exist before it is saved over. The packs are looked up by index
    // when an edit runs, so the list needs at least three of them.
    const Change editsThroughTheFirst[] {
        { "a colour tag", [&] (SampleLibrary&) { first->setPresetColourTag (findIn (*first, "Gamma"), ppm::PresetColourTag::red); } },
        { "a saved preset", [&] (SampleLibrary&) { first->savePreset ("Saved", first->getPacks()[2], false); } },
        { "a preset saved over", [&] (SampleLibrary&) { first->savePreset ("Saved", first->getPacks()[2], true); } },
        { "a deleted preset", [&] (SampleLibrary&) { first->deletePreset (findIn (*first, "Alpha")); } },
        { "a renamed pack", [&] (SampleLibrary&) { first->renamePack (first->getPacks()[2], "Renamed"); } },
        { "a deactivated pack", [&] (SampleLibrary&) { first->setPackActive (first->getPacks()[2], false); } },
    };

    for (const auto& edit : editsThroughTheFirst)
    {
        SCOPED_TRACE (edit.label);
        edit.apply (library);
        // Only the second manager is told to reload. The first must already list the result of its
        // own edit.
        second->reloadDatabase();
        EXPECT_EQ (describe (second->getPacks()), library.fullScan());
        EXPECT_EQ (describe (first->getPacks()), library.fullScan());
    }
}

TEST (PresetScanCache, librariesScanningOnSeveralThreadsAtOnceListWhatAFullScanLists)
{
    SampleLibrary library;
    // Taken before any thread starts; nothing changes the files afterwards, so this one list holds
    // for every scan.
    const auto expected = library.fullScan();
    library.cache.setClock (anHourAhead);

    // Sized before the threads start: each writes just its own element, and the vector never moves
    // its storage under them.
    std::vector<juce::String> results (6);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back ([&library, &results, i]
                              {
                                  // In the first round the threads meet a cache that is still
                                  // empty and fill it together; later rounds can use what other
                                  // threads have read.
                                  for (int round = 0; round < 3; ++round)
                                      results[i] = library.keptScan();
                              });

    // The results may be read only after the joins, which make the threads' writes visible here.
    for (auto& thread : threads)
        thread.join();

    for (const auto& result : results)
        EXPECT_EQ (result, expected);
}

TEST (PresetScanCache, aFirstScanOfALargeLibraryMatchesEachFileWithWhatItHolds)
{
    // Enough files for reader threads to fill two batches and part of a third; now and then a file
    // of another plug-in or an empty one, which the scan leaves out.
    TemporaryFolder folder;
    ScopedPresetsFormat format { 1 };
    const auto options = pluginOptions (folder.root);
    const auto pack = options.presetsFolder.getChildFile ("Large");
    constexpr int fileCount = 300;
    std::map<juce::String, juce::String> expected; // file name -> preset name
    for (int i = 0; i < fileCount; ++i)
    {
        // Padded to three digits, so number 7 gives "File 007.zorv". The same digits go into the
        // preset's name and id, which ties the three together.
        const auto number = juce::String (i).paddedLeft ('0', 3);
        const auto file = pack.getChildFile ("File " + number + ".zorv");
        // Picks 5, 42, 79 and so on up to 264, eight files; the other condition picks 7, 48 and on
        // up to 294, eight more. The two never meet, so 284 of the 300 files are expected in the
        // list.
        if (i % 37 == 5)
            writePreset (file, "Other " + number, "SomethingElse");
        else if (i % 41 == 7)
            file.create();
        else
        {
            writePreset (file, "Preset " + number, "Vandrelith", "id-" + number);
            expected[file.getFileName()] = "Preset " + number;
        }
    }

    ppm::PresetScanCache cache;
    // No metadata file is read here, so the count below is the preset files alone, including those
    // the scan reads but leaves out.
    const auto packs = ppm::PresetDatabaseScanner (options, metadataAsTheLibraryReadsIt ({}), cache).scan();
    EXPECT_EQ (cache.getNumFilesRead(), fileCount);

    std::map<juce::String, juce::String> listed;
    for (const auto& scanned : packs)
        for (const auto& preset : scanned.presets)
        {
            // "Preset 012" must come with "id-012". A name and an id taken from two different
            // files would fail here.
            EXPECT_EQ (preset.presetId, "id-" + preset.name.fromLastOccurrenceOf (" ", false, false)) << preset.name;
            listed[preset.file.getFileName()] = preset.name;
        }
    // Comparing whole maps catches a missing file, one that should have been left out, and a name
    // matched with the wrong file.
    EXPECT_EQ (listed, expected);
}
