/*
 * Lets each of the plug-in's file writers fail and checks that it names the cause and leaves the
 * data root exactly as it was. A fixture first fills the root with real files while writing still
 * works. Then the disk is made full or read-only, and a table of writers runs against it, with a
 * snapshot of the root before and after each one. The disk is a small mounted file system in a
 * child run of the same test; where that is refused, injected write errors take its place.
 */
#include "../presets/PackTestSupport.h"
#include "../presets/PictureTestSupport.h"
#include "presets/FileWriteFault.h"
#include "presets/PackArchive.h"
#include "processor/GlobalSettings.h"
#include "processor/InitPresetFile.h"
#include "processor/UIState.h"
#include "support/SmallFileSystem.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>

using namespace preset_test;
using ppm::FileFailure;
using vandrelith::UIState;

namespace
{
/** A picture that compresses badly, so an archive holding it is tens of kilobytes. */
juce::MemoryBlock noisePng (int side)
{
    juce::Image image (juce::Image::RGB, side, side, false);
    // The fixed seed gives the same pixels, and so the same archive size, on each run. The mask
    // below sets the alpha byte, which keeps the colours opaque.
    juce::Random random (7);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
    return picture_test::encode (juce::PNGImageFormat(), image);
}

/** What the plug-in has written into a data root before its disk refuses: the INIT preset, the
    settings file, a saved preset, packs with their metadata and a picture, an exported archive, and
    a pack unpacked from an archive, ready to be installed over one of them. */
struct PluginFilesOnDisk
{
    // Must run while the disk still accepts writes. The order matters: packs exist before presets
    // go into them, files written past the manager are followed by a reload so that it lists them,
    // and the old archive is exported before the picture makes its pack larger.
    explicit PluginFilesOnDisk (const juce::File& rootToUse) : root (rootToUse), options (pluginOptions (root))
    {
        vandrelith::InitPresetFile::write (options, juce::ValueTree ("Vandrelith"));
        settings = std::make_unique<vandrelith::GlobalSettings> (settingsFile(), uiState.tree);

        // A state of the size the plug-in stores, so a saved preset is several kilobytes.
        const auto state = juce::String::repeatedString ("<PARAM id=\"sub_gain\" value=\"0.5\"/>", 200);
        // The manager gets a fixed state to save and a loader that accepts anything, so no
        // processor is needed.
        manager = std::make_unique<ppm::PresetManager> (options, [state] { return makeObject ({ { "valueTreeXml", state } }); },
                                                        [] (const juce::var&) { return true; });
        manager->initialise();
        manager->createPack ("User");
        manager->createPack ("Deep Cuts");
        manager->savePreset ("P001 Preset 01 Growl", pack ("User"), false);
        writePreset (options.presetsFolder.getChildFile ("Deep Cuts/Alpha.zorv"), "Alpha");
        manager->reloadDatabase();
        manager->exportPackToArchive (pack ("Deep Cuts"), root.getChildFile ("out/Old.zzorv"));

        // The pack has grown since: its next archive is larger than the old one.
        picture_test::write (options.settingsFolder.getChildFile ("thumbnails/Deep Cuts.png"), noisePng (96));
        picture_test::write (root.getChildFile ("pictures/cover.png"), picture_test::png (30, 20, juce::Colours::teal));
        writePreset (root.getChildFile ("unpacked/Deep Cuts/Omega.zorv"), "Omega");
        manager->reloadDatabase();

        // A change the next save of the settings would write.
        uiState.set (UIState::THEME, 1);
    }

    juce::File settingsFile() const { return options.settingsFolder.getChildFile ("settings.zorv"); }

    // Throws on an unknown name, so a mistake in the setup cannot pass for a refused write. The
    // reference points into the manager's list; the writers look the pack up anew for each
    // operation instead of keeping it.
    const ppm::PackInfo& pack (const juce::String& name) const
    {
        for (const auto& listed : manager->getPacks())
            if (listed.name == name)
                return listed;
        throw std::runtime_error ("no pack " + name.toStdString());
    }

    // The operation runs while the argument is evaluated, so the failure read here is the one it
    // has just left behind.
    FileFailure lastFailureAfter (bool answered) const
    {
        EXPECT_FALSE (answered);
        return manager->getLastFailure();
    }

    // Members are built in this order and destroyed in reverse: the options need the root, and the
    // settings and the manager, declared last, go before the UI state and options they were built
    // from.
    juce::File root;
    ScopedPresetsFormat format { 1 };
    ppm::PresetManager::Options options;
    juce::UndoManager undoManager;
    juce::ValueTree mainState { "Vandrelith" };
    UIState uiState { mainState, &undoManager };
    std::unique_ptr<vandrelith::GlobalSettings> settings;
    std::unique_ptr<ppm::PresetManager> manager;
};

// The label is more than a trace text: the exports are picked out by how it begins.
struct Writer
{
    const char* label;
    std::function<FileFailure (PluginFilesOnDisk&)> write; // the cause it reports
};

// Each entry repeats an operation that would succeed on a healthy disk, so a refusal can only come
// from the disk. Labels of archive exports must start with "an export", or the run limited to
// exports skips them.
const Writer pluginWriters[] = {
    { "a preset saved over an existing one", [] (PluginFilesOnDisk& f)
      { return f.lastFailureAfter (f.manager->savePreset ("P001 Preset 01 Growl", f.pack ("User"), true)); } },
    { "the metadata after a pack rename", [] (PluginFilesOnDisk& f)
      { return f.lastFailureAfter (f.manager->renamePack (f.pack ("Deep Cuts"), "Deeper Cuts")); } },
    { "the INIT preset", [] (PluginFilesOnDisk& f) { return vandrelith::InitPresetFile::write (f.options, juce::ValueTree ("Vandrelith")); } },
    { "the settings file", [] (PluginFilesOnDisk& f) { return f.settings->saveDefaults(); } },
    { "a pack picture", [] (PluginFilesOnDisk& f)
      { return f.lastFailureAfter (f.manager->setPackThumbnail (f.pack ("Deep Cuts"), f.root.getChildFile ("pictures/cover.png"))); } },
    { "an installed pack", [] (PluginFilesOnDisk& f)
      {
          // Starts as no failure, so an install that fails without filling in the cause is caught
          // by the comparison with the expected one.
          auto failure = FileFailure::none;
          EXPECT_FALSE (ppm::PackArchive::installFolder (f.root.getChildFile ("unpacked/Deep Cuts"),
                                                         f.options.presetsFolder.getChildFile ("Deep Cuts"),
                                                         f.manager->getTemporaryOperationsFolder(), nullptr, &failure));
          return failure;
      } },
    { "an export over an existing archive", [] (PluginFilesOnDisk& f)
      { return f.lastFailureAfter (f.manager->exportPackToArchive (f.pack ("Deep Cuts"), f.root.getChildFile ("out/Old.zzorv"))); } },
    { "an export to a new name", [] (PluginFilesOnDisk& f)
      { return f.lastFailureAfter (f.manager->exportPackToArchive (f.pack ("Deep Cuts"), f.root.getChildFile ("out/New.zzorv"))); } },
};

/** The files that differ between two snapshots, with their sizes before and after (-1: none). */
juce::StringArray changedFiles (const std::map<juce::String, std::string>& before, const std::map<juce::String, std::string>& after)
{
    const auto sizeIn = [] (const std::map<juce::String, std::string>& files, const juce::String& path)
    {
        const auto found = files.find (path);
        // Minus one keeps a missing file apart from an empty one: a settings file cut to nothing
        // reads "700 -> 0 bytes", a leftover temporary file "-1 -> 4096 bytes".
        return found == files.end() ? juce::String ("-1") : juce::String ((juce::int64) found->second.size());
    };

    std::set<juce::String> paths;
    for (const auto* files : { &before, &after })
        for (const auto& [path, content] : *files)
            paths.insert (path);

    juce::StringArray changed;
    // The counts are compared first, so at() is reached only for a path both snapshots hold and
    // cannot throw. Contents are compared, not sizes: an edit that keeps the length is listed too,
    // as "700 -> 700 bytes".
    for (const auto& path : paths)
        if (before.count (path) != after.count (path) || before.at (path) != after.at (path))
            changed.add (path + ": " + sizeIn (before, path) + " -> " + sizeIn (after, path) + " bytes");
    return changed;
}

enum class Writers
{
    all,
    exports
};

// The snapshot is taken afresh for each writer, so damage done by one is not blamed on the next.
void expectWritersToLeaveTheFilesAsTheyWere (PluginFilesOnDisk& files, FileFailure cause, Writers which = Writers::all)
{
    for (const auto& writer : pluginWriters)
    {
        if (which == Writers::exports && ! juce::String (writer.label).startsWith ("an export"))
            continue;

        SCOPED_TRACE (writer.label);
        const auto before = snapshot (files.root);
        EXPECT_EQ (writer.write (files), cause);
        EXPECT_EQ (changedFiles (before, snapshot (files.root)).joinIntoString ("; "), "")
            << "no file shorter, emptier or older, none half-written beside";
    }
}
} // namespace

// Runs in two roles. Without a mounted folder it starts itself again in a child process that has
// one, and reports that run's outcome; in the child, the first branch does the checking.
TEST (FullDisk, everyFileThePluginWritesStaysWholeOnAFullOrReadOnlyDiskAndTheCauseIsNamed)
{
    if (const auto mounted = SmallFileSystem::folder())
    {
        // The archives go to a disk of their own, as a user exports to another drive.
        const auto root = mounted->getChildFile ("data");
        // Mounted inside the data root, so the snapshots cover it as well, and before the fixture
        // is built, so the old archive lands on this disk.
        const SmallFileSystem::Mount archiveDisk (root.getChildFile ("out"), "256k");
        PluginFilesOnDisk files (root);

        // Both disks need filling, since they are separate file systems. This comes after the
        // fixture, which needs the room itself.
        SmallFileSystem::fill (*mounted);
        SmallFileSystem::fill (root.getChildFile ("out"), "out filler");
        expectWritersToLeaveTheFilesAsTheyWere (files, FileFailure::noSpace);

        // The library's disk has room again, the one the archive goes to none.
        mounted->getChildFile ("filler").deleteFile();
        // Only the exports run, as the other writers would now succeed. They must still report the
        // full disk, although the one holding the library and its temporary files has space.
        expectWritersToLeaveTheFilesAsTheyWere (files, FileFailure::noSpace, Writers::exports);

        // The library's disk has free space by now, so there the refusal can only come from the
        // read-only mount. The archive disk is still full, yet read-only is the cause to be named.
        SmallFileSystem::makeReadOnly (*mounted);
        SmallFileSystem::makeReadOnly (root.getChildFile ("out"));
        expectWritersToLeaveTheFilesAsTheyWere (files, FileFailure::notWritable);
        return;
    }

    const auto child = SmallFileSystem::runCurrentTest ("1m");
    // Anything but a refusal is a verdict on the child's checks, and the parent has nothing more
    // to test.
    if (child.outcome != SmallFileSystem::Outcome::refused)
    {
        EXPECT_EQ (child.outcome, SmallFileSystem::Outcome::passed) << child.output;
        return;
    }

    std::cout << "note: no user and mount namespace here (" << child.output
              << "), so the full and the read-only disk are injected write failures\n";
    TemporaryFolder folder;
    PluginFilesOnDisk files (folder.root);
    {
        // The fault lasts as long as this object, hence the separate blocks. A full disk lets the
        // file be created and fails while bytes go in; a read-only one fails at creation, before
        // there is a file to clean up.
        const ppm::FileWriteFault fullDisk (ppm::FileWriteFault::Step::write, ENOSPC);
        expectWritersToLeaveTheFilesAsTheyWere (files, FileFailure::noSpace);
    }
    {
        const ppm::FileWriteFault readOnlyDisk (ppm::FileWriteFault::Step::create, EROFS);
        expectWritersToLeaveTheFilesAsTheyWere (files, FileFailure::notWritable);
    }
}
