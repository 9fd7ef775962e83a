// Long work of the browser (export, import, pack deletion) runs in the background behind a progress
// panel with a bar and a Cancel that stops it and takes back what it wrote.
#include "BrowserTestSupport.h"
#include "ZipTestSupport.h"
#include "presets/browser/BrowserLook.h"
#include "presets/browser/CountText.h"

#include <gtest/gtest.h>

using namespace browser_test;

namespace
{
// Builds one archive entry holding a preset file. The bytes are read into memory before the
// scratch folder goes out of scope; the name inside the archive comes from path, not from the file
// on disk.
ZipItem taskArchiveEntry (const juce::String& path, const juce::String& name)
{
    const TemporaryFolder scratch;
    const auto file = scratch.root.getChildFile ("entry.zorv");
    writePreset (file, name);
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return { path, bytes };
}

/** Whatever lies in the folder, hidden entries included. */
juce::StringArray everythingIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories, juce::File::FollowSymlinks::no))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}
} // namespace

TEST (PresetBrowserTasks, aDeletedPackLeavesTheListsAtOnceAndItsFilesGoInTheBackground)
{
    BrowserFixture fixture;
    // The picture, like the colour tag set below, belongs to the pack but is kept outside its
    // folder, so removing the folder alone would leave both behind.
    writeBytes (fixture.thumbnails().getChildFile ("Deep Cuts.png"), "own picture");
    fixture.manager->reloadDatabase();
    fixture.manager->setPresetColourTag (fixture.preset ("Alpha"), ppm::PresetColourTag::red);
    ASSERT_TRUE (fixture.manager->loadPreset (fixture.preset ("Alpha")));
    const auto folder = fixture.packFolder ("Deep Cuts");
    const auto alphaKey = ppm::PresetManager::getMetadataKey (folder.getChildFile ("Alpha.zorv"));

    // Keeps the library's thread busy, so the deletion is queued but cannot start. The checks up
    // to the release therefore see only what happens without that thread.
    LibraryThreadHold hold;
    fixture.panel().deletePack (fixture.pack ("Deep Cuts"));
    click (fixture.dialog().getActionButton());

    // Returned at once: nothing on disk has changed yet, but nothing shows the pack any more.
    EXPECT_TRUE (folder.getChildFile ("Alpha.zorv").existsAsFile());
    EXPECT_EQ (fixture.findPack ("Deep Cuts"), nullptr);
    EXPECT_FALSE (fixture.packCards().contains ("Deep Cuts"));
    EXPECT_EQ (fixture.presetRows(), juce::StringArray ({ "INIT", "[Factory]", "Growl", "[User]", "Kick" }));
    EXPECT_EQ (fixture.manager->getCurrentPreset(), nullptr) << "a preset of a deleted pack is no longer current";
    EXPECT_TRUE (fixture.dialog().isShowingProgress());
    EXPECT_EQ (fixture.dialog().getTitle(), "Delete pack Deep Cuts");
    EXPECT_TRUE (fixture.dialog().getCancelButton().isEnabled());

    // A rescan meanwhile (another edit, a host's restore) does not bring it back.
    fixture.manager->reloadDatabase();
    // The folder is still on disk while the thread is held, so a plain scan would find it; the
    // manager has to leave the pack out.
    EXPECT_EQ (fixture.findPack ("Deep Cuts"), nullptr);

    // Order matters: the thread is let go, its work is waited for, and only then are messages
    // pumped, so that what the work hands back to the message thread has been delivered before the
    // checks.
    hold.release();
    waitForLibraryWork();
    pumpMessages (10);

    EXPECT_FALSE (folder.exists());
    EXPECT_EQ (everythingIn (fixture.options.presetsFolder), juce::StringArray ({ "Factory", "User" })) << "nothing staged stays behind";
    EXPECT_FALSE (fixture.thumbnails().getChildFile ("Deep Cuts.png").exists());
    EXPECT_TRUE (fixture.packEntryOnDisk (folder).isVoid());
    EXPECT_TRUE (fixture.metadataOnDisk()["presets"][juce::Identifier (alphaKey)].isVoid());
    EXPECT_FALSE (fixture.dialog().isShowingDialog());
    EXPECT_EQ (fixture.presetRows(), juce::StringArray ({ "INIT", "[Factory]", "Growl", "[User]", "Kick" }));
}

// Takes three tasks through the same steps: start with the library's thread held, cancel, let the
// thread go, then compare the folder and the rows with what they were. The holds fix the moment at
// which Cancel arrives, so the outcome does not hang on timing.
TEST (PresetBrowserTasks, cancelStopsTheTaskAndLeavesNothingItWrote)
{
    struct Case
    {
        const char* label;
        const char* title;
        // Starts the task while the library's thread is held, after making what it needs.
        std::function<void (BrowserFixture&, FakeFileDialogs&)> start;
        // Cancel comes after the task's first step, which wrote what this finds; else before any.
        std::function<bool (BrowserFixture&)> wroteInFirstStep;
    };

    const Case cases[] = {
        { "an export over an older archive", "Export preset pack",
          [] (BrowserFixture& f, FakeFileDialogs& dialogs)
          {
              writeBytes (f.folder.root.getChildFile ("out/Deep Cuts.zzorv"), "the older archive");
              f.panel().exportPack (f.pack ("Deep Cuts"));
              dialogs.last().completion (juce::Array<juce::File> { f.folder.root.getChildFile ("out/Deep Cuts.zzorv") });
          },
          nullptr },
        { "an import once its archive is unpacked", "Import preset pack",
          [] (BrowserFixture& f, FakeFileDialogs& dialogs)
          {
              const auto archive = writeArchive (f.folder.root.getChildFile ("in/fresh.zzorv"),
                                                 makeZip ({ taskArchiveEntry ("Fresh/Zeta.zorv", "Zeta"), taskArchiveEntry ("Fresh/Eta.zorv", "Eta") }));
              click (f.panel().importButton);
              dialogs.last().completion (juce::Array<juce::File> { archive });
          },
          [] (BrowserFixture& f) { return everythingIn (f.scratch()).size() > 0; } },
        { "a pack deletion before its folder moved", "Delete pack Deep Cuts",
          [] (BrowserFixture& f, FakeFileDialogs&)
          {
              f.panel().deletePack (f.pack ("Deep Cuts"));
              click (f.dialog().getActionButton());
          },
          nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        BrowserFixture fixture;
        FakeFileDialogs dialogs;
        // A pack deletion drops its rows at once, so matching this list at the end shows that the
        // cancel brought them back.
        const auto rows = fixture.presetRows();

        auto first = std::make_unique<LibraryThreadHold>();
        c.start (fixture, dialogs);
        // Taken after the start, so it includes the archives that start itself writes, but while
        // the thread is held, so it has nothing from the task's background work.
        const auto before = snapshot (fixture.folder.root);

        std::unique_ptr<LibraryThreadHold> second;
        if (c.wroteInFirstStep != nullptr)
        {
            // Queued while the first hold is still in force, so it stands behind the task's first
            // step and ahead of the next. Once the first hold goes, the thread does that one step
            // and stops again. Made after the reset, it could come too late to catch the task.
            second = std::make_unique<LibraryThreadHold>();
            first.reset();
            second->waitUntilHolding();
            pumpMessages (10);
            // Confirms that there is something to take back; otherwise the final comparison would
            // prove little.
            EXPECT_TRUE (c.wroteInFirstStep (fixture));
        }

        ASSERT_TRUE (fixture.dialog().isShowingProgress());
        EXPECT_EQ (fixture.dialog().getTitle(), c.title);
        ASSERT_TRUE (fixture.dialog().getCancelButton().isEnabled());
        click (fixture.dialog().getCancelButton());
        EXPECT_TRUE (fixture.dialog().isShowingProgress()) << "shown until it has stopped";
        EXPECT_FALSE (fixture.dialog().getCancelButton().isEnabled());

        // Without a first step this hold is the one still blocking; after a first step it is
        // already empty and the second blocks. Resetting an empty pointer does nothing, so these
        // lines serve both.
        first.reset();
        second.reset();
        waitForLibraryWork();
        pumpMessages (10);

        EXPECT_FALSE (fixture.dialog().isShowingDialog()) << "stopped by the user: nothing to report";
        EXPECT_EQ (snapshot (fixture.folder.root), before);
        EXPECT_EQ (fixture.presetRows(), rows);
    }
}

TEST (PresetBrowserTasks, theProgressPanelShowsABarAndOffersCancelOnlyWhileItCanStopTheTask)
{
    ui::ConfirmCancelPanel panel;
    panel.setBounds (0, 0, 712, 804);
    ui::TaskProgressDisplay display (panel);
    const auto describe = [] (const ppm::TaskProgress& p) { return "Deleting " + juce::String (p.done.load()) + " of " + juce::String (p.total.load()); };

    // Paints the whole panel off screen and reads one pixel on the bar's middle row. At a bar
    // width of 400, a fraction of 0.25 looks 100 pixels from its left end.
    const auto barColourAt = [&panel] (float fraction)
    {
        juce::Image frame (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
        juce::Graphics g (frame);
        panel.paintEntireComponent (g, false);
        const auto bar = ui::geometry::layoutDialog (panel.getLocalBounds(), false).progressBar;
        return frame.getPixelAt (bar.getX() + juce::roundToInt ((float) bar.getWidth() * fraction), bar.getCentreY());
    };

    // Half way, and still able to stop: the bar fills half, Cancel is there.
    const auto deletion = std::make_shared<ppm::TaskProgress>();
    deletion->enter (ppm::TaskProgress::Stage::deleting, 200);
    deletion->done = 100;
    const auto first = display.add ("Delete pack Big", deletion, describe);
    ASSERT_TRUE (panel.isShowingProgress());
    EXPECT_EQ (panel.getMessage(), "Deleting 100 of 200");
    EXPECT_TRUE (panel.getCancelButton().isVisible() && panel.getCancelButton().isEnabled());
    // 100 of 200 fills the bar to 0.5, so the sample at 0.25 is in the filled part and the one at
    // 0.75 beyond it.
    EXPECT_EQ (barColourAt (0.25f), juce::Colour (ui::colours::accent));
    EXPECT_EQ (barColourAt (0.75f), juce::Colour (ui::colours::rule));

    // Past its point of no return it only finishes: Cancel stays, disabled.
    ASSERT_TRUE (deletion->commit());
    deletion->done = 150;
    // No messages are pumped here, so the panel shows the new count only after this call.
    display.refresh();
    EXPECT_EQ (panel.getMessage(), "Deleting 150 of 200");
    EXPECT_FALSE (panel.getCancelButton().isEnabled());
    click (panel.getCancelButton());
    EXPECT_FALSE (deletion->isCancelled());
    display.finished (first);
    EXPECT_FALSE (panel.isVisible());

    // Cancel stops a task that can stop; it shows until the task says it has, its bar held where
    // Cancel found it whatever the task still counts.
    const auto exportTask = std::make_shared<ppm::TaskProgress>();
    exportTask->enter (ppm::TaskProgress::Stage::exporting, 40);
    exportTask->done = 10;
    const auto second = display.add ("Export preset pack", exportTask, describe);
    click (panel.getCancelButton());
    EXPECT_TRUE (exportTask->isCancelled());
    EXPECT_EQ (panel.getMessage(), juce::String::fromUTF8 ("Stopping\xe2\x80\xa6"));
    EXPECT_FALSE (panel.getCancelButton().isEnabled());
    exportTask->done = 30;
    display.refresh();
    ASSERT_TRUE (panel.getProgress().has_value());
    // 10 of 40 was 0.25 when Cancel came; the 30 now counted would give 0.75. A float holds 0.25
    // exactly, so it can be compared for equality.
    EXPECT_EQ (panel.getProgress()->bar, std::optional<float> (0.25f));
    // A total of 0 gives no fraction to compute, yet the held value must remain.
    exportTask->enter (ppm::TaskProgress::Stage::finishing, 0);
    display.refresh();
    EXPECT_EQ (panel.getProgress()->bar, std::optional<float> (0.25f));
    display.finished (second);
    EXPECT_FALSE (panel.isVisible());
}

TEST (PresetBrowserTasks, countsAreWrittenAlikeWithTheirThousandsGrouped)
{
    struct Count
    {
        juce::int64 done, total;
        const char* text;
    };
    // The edges are the point: 999 takes no comma and 1,000 its first, the sign is not counted as
    // a digit, and the smallest int64 has no positive counterpart, so it cannot be formatted by
    // negating it first.
    const Count counts[] = {
        { 13, 40, "13 of 40" },
        { 81234, 120002, "81,234 of 120,002" },
        { 0, 1, "0 of 1" },
        { 999, 1000, "999 of 1,000" },
        { 1234567, 9876543210, "1,234,567 of 9,876,543,210" },
        { -1000, std::numeric_limits<juce::int64>::min(), "-1,000 of -9,223,372,036,854,775,808" },
    };
    for (const auto& c : counts)
        EXPECT_EQ (ui::countOfTotal (c.done, c.total), c.text);

    // As the progress panel writes them.
    const auto ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    struct Shown
    {
        ppm::TaskProgress::Stage stage;
        int done, total;
        juce::String message;
    };
    // Each task below is given the pack name Deep Cuts, but only exporting and deleting quote it;
    // exporting alone adds the word files.
    const Shown shown[] = {
        { ppm::TaskProgress::Stage::exporting, 13, 40, "Exporting \"Deep Cuts\"" + ellipsis + " 13 of 40 files" },
        { ppm::TaskProgress::Stage::deleting, 81234, 120002, "Deleting \"Deep Cuts\"" + ellipsis + " 81,234 of 120,002" },
        { ppm::TaskProgress::Stage::unpacking, 1200, 3001, "Unpacking archives" + ellipsis + " 1,200 of 3,001" },
        { ppm::TaskProgress::Stage::installing, 2, 5, "Installing packs" + ellipsis + " 2 of 5" },
    };
    BrowserFixture fixture;
    for (const auto& s : shown)
    {
        const auto progress = std::make_shared<ppm::TaskProgress>();
        progress->enter (s.stage, s.total);
        // Set before showTask, because the message is read straight after it without a refresh.
        progress->done = s.done;
        const auto task = fixture.panel().showTask ("Work", progress, "Deep Cuts");
        EXPECT_EQ (fixture.dialog().getMessage(), s.message);
        // Ends the task before the next is added, so the message read is that of one task alone.
        fixture.panel().tasks.finished (task);
    }
}
