#include "BrowserTestSupport.h"
#include "PictureTestSupport.h"
#include "RawNameSupport.h"
#include "ZipTestSupport.h"
#include "presets/FileWriteFault.h"
#include "presets/PackArchive.h"
#include "support/SpecialFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace browser_test;

namespace
{
/** A zip entry holding a preset file as the library writes it. */
ZipItem presetFileEntry (const juce::String& path, const juce::String& name, const juce::String& plugin = "Vandrelith")
{
    const TemporaryFolder scratch;
    const auto file = scratch.root.getChildFile ("entry.zorv");
    writePreset (file, name, plugin);
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return { path, bytes };
}

/** Imports a pack "User" from user.zzorv until the question about replacing the installed one. */
void importUserPackUpToTheQuestion (BrowserFixture& fixture, FakeFileDialogs& dialogs)
{
    const auto archive = writeArchive (fixture.folder.root.getChildFile ("incoming/user.zzorv"),
                                       makeZip ({ presetFileEntry ("User/Snare.zorv", "Snare") }));
    click (fixture.panel().importButton);
    dialogs.answer ({ archive });
}

void writePng (const juce::File& file, juce::Colour colour)
{
    juce::Image image (juce::Image::RGB, 32, 32, false);
    image.clear (image.getBounds(), colour);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

TEST (PresetBrowserArchives, aChosenImageBecomesThePacksPicture)
{
    BrowserFixture fixture;
    FakeFileDialogs dialogs;
    const auto image = fixture.folder.root.getChildFile ("pictures/red.png");
    writePng (image, juce::Colours::red);

    fixture.panel().choosePackImage (fixture.pack ("User"));
    ASSERT_EQ (dialogs.launches.size(), 1u);
    EXPECT_EQ (dialogs.last().request.title, "Choose pack image");
    EXPECT_EQ (dialogs.last().request.patterns, "*.png;*.jpg;*.jpeg");
    EXPECT_EQ (dialogs.last().request.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);

    dialogs.answer ({ image });
    EXPECT_TRUE (dialogs.last().closed) << "the finished dialog is deleted";
    EXPECT_TRUE (fixture.thumbnails().getChildFile ("User.png").existsAsFile());
    EXPECT_EQ (fileBytes (fixture.pack ("User").thumbnail), fileBytes (image));

    // A second dialog replaces the first, whose late answer is ignored.
    fixture.panel().choosePackImage (fixture.pack ("Deep Cuts"));
    auto first = dialogs.launches.back();
    fixture.panel().choosePackImage (fixture.pack ("Deep Cuts"));
    EXPECT_TRUE (first->closed);
    first->completion ({ image });
    EXPECT_FALSE (fixture.thumbnails().getChildFile ("Deep Cuts.png").exists());

    // Files that are no picture, or a damaged one: the library refuses, the browser says so.
    for (const auto& [name, bytes] : { std::pair { "notes.txt", picture_test::text ("not a picture") },
                                       std::pair { "cut.png", picture_test::truncated (picture_test::png (64, 64, juce::Colours::red), 0.5) },
                                       std::pair { "huge.png", picture_test::pngDeclaring (100000, 100000) } })
    {
        const auto file = fixture.folder.root.getChildFile ("pictures").getChildFile (name);
        picture_test::write (file, bytes);
        fixture.panel().choosePackImage (fixture.pack ("Deep Cuts"));
        dialogs.answer ({ file });
        EXPECT_EQ (fixture.dialog().getMessage(), "Could not use \"" + juce::String (name)
                                                      + "\" as the pack image: a pack image is an undamaged PNG or JPEG picture of at most 4,096 pixels on a side.");
        click (fixture.dialog().getActionButton());
    }

    // A long name is shortened until the message shows whole; the advice never is.
    const auto longName = fixture.folder.root.getChildFile ("pictures").getChildFile (juce::String::repeatedString ("W", 60) + ".txt");
    picture_test::write (longName, picture_test::text ("not a picture"));
    fixture.panel().choosePackImage (fixture.pack ("Deep Cuts"));
    dialogs.answer ({ longName });
    const auto message = fixture.dialog().getMessage();
    EXPECT_TRUE (message.endsWith ("\" as the pack image: a pack image is an undamaged PNG or JPEG picture of at most 4,096 pixels on a side."))
        << message;
    EXPECT_TRUE (fixture.dialog().showsWhole (message)) << message;
    click (fixture.dialog().getActionButton());
    EXPECT_FALSE (fixture.thumbnails().getChildFile ("Deep Cuts.png").exists());
}

TEST (PresetBrowserArchives, aPackWhoseCoverGivesNoPictureInstallsWithoutItAndTheBrowserSaysSo)
{
    BrowserFixture fixture;
    FakeFileDialogs dialogs;
    const auto archive = writeArchive (fixture.folder.root.getChildFile ("incoming/Covered.zzorv"),
                                       makeZip ({ presetFileEntry ("Covered/One.zorv", "One"),
                                                  { "Covered/cover.jpg", picture_test::jpegWithJunkAfterHeader() } }));

    click (fixture.panel().importButton);
    dialogs.answer ({ archive });

    EXPECT_TRUE (fixture.presetRows().contains ("[Covered]"));
    EXPECT_EQ (fixture.pack ("Covered").thumbnail, juce::File());
    EXPECT_EQ (fixture.dialog().getTitle(), "Import preset pack");
    EXPECT_EQ (fixture.dialog().getMessage(), "The pack \"Covered\" from \"Covered.zzorv\" was installed without its picture, which is "
                                              "damaged, larger than 4,096 pixels on a side, or not a PNG or JPEG picture.");
}

TEST (PresetBrowserArchives, exportProposesTheDocumentsFolderAndCancellingLeavesOtherTasksScratchFilesAlone)
{
    BrowserFixture fixture;
    FakeFileDialogs dialogs;
    fixture.manager->createPack ("Vol. 2");

    fixture.panel().exportPack (fixture.pack ("Vol. 2"));
    EXPECT_EQ (dialogs.last().request.title, "Export preset pack");
    EXPECT_EQ (dialogs.last().request.patterns, "*.zzorv");
    EXPECT_EQ (dialogs.last().request.startLocation,
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Vol.zzorv"));
    EXPECT_EQ (dialogs.last().request.flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);

    // What lies in the scratch folder may be another instance's or process's work in progress.
    writeBytes (fixture.scratch().getChildFile ("left/over.txt"), "x");
    writeBytes (fixture.scratch().getChildFile (".hidden"), "x");
    dialogs.answer ({});
    waitForLibraryWork();
    EXPECT_TRUE (fixture.scratch().getChildFile ("left/over.txt").existsAsFile());
    EXPECT_TRUE (fixture.scratch().getChildFile (".hidden").existsAsFile());

    fixture.panel().exportPack (fixture.pack ("Deep Cuts"));
    const auto target = fixture.folder.root.getChildFile ("out/Deep Cuts");
    target.getParentDirectory().createDirectory();
    dialogs.answer ({ target });
    EXPECT_TRUE (target.withFileExtension (".zzorv").existsAsFile());
    EXPECT_FALSE (fixture.dialog().isShowingDialog());

    // A destination that can't be written: reported.
    fixture.panel().exportPack (fixture.pack ("Deep Cuts"));
    dialogs.answer ({ fixture.folder.root.getChildFile ("out/Deep Cuts.zzorv/inside.zzorv") });
    EXPECT_EQ (fixture.dialog().getTitle(), "Export preset pack");
    EXPECT_EQ (fixture.dialog().getMessage(), "Could not export the preset pack \"Deep Cuts\".");
}

TEST (PresetBrowserArchives, importAsksBeforeReplacingAndGoesOnAfterANo)
{
    BrowserFixture fixture;
    FakeFileDialogs dialogs;
    const auto incoming = fixture.folder.root.getChildFile ("incoming");
    const auto deepCuts = writeArchive (incoming.getChildFile ("deep.zzorv"),
                                        makeZip ({ presetFileEntry ("Deep Cuts/Omega.zorv", "Omega") }));
    const auto user = writeArchive (incoming.getChildFile ("user.zzorv"), makeZip ({ presetFileEntry ("User/Snare.zorv", "Snare") }));
    const auto fresh = writeArchive (incoming.getChildFile ("fresh.zzorv"), makeZip ({ presetFileEntry ("Fresh/Zeta.zorv", "Zeta") }));

    click (fixture.panel().importButton);
    EXPECT_EQ (dialogs.last().request.title, "Import preset packs");
    EXPECT_EQ (dialogs.last().request.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                                 | juce::FileBrowserComponent::canSelectMultipleItems);
    dialogs.answer ({ deepCuts, user, fresh });

    EXPECT_EQ (fixture.dialog().getTitle(), "Import preset pack");
    EXPECT_EQ (fixture.dialog().getMessage(),
               "You are importing the preset pack \"Deep Cuts\" which is already present on your system. Do you want to overwrite it?");
    click (fixture.dialog().getCancelButton());
    waitForLibraryWork();

    EXPECT_EQ (fixture.dialog().getMessage(),
               "You are importing the preset pack \"User\" which is already present on your system. Do you want to overwrite it?");
    click (fixture.dialog().getActionButton());
    waitForLibraryWork();
    pumpMessages (10);

    EXPECT_FALSE (fixture.dialog().isShowingDialog());
    EXPECT_TRUE (fixture.packFolder ("Deep Cuts").getChildFile ("Alpha.zorv").existsAsFile()) << "skipped";
    EXPECT_FALSE (fixture.packFolder ("User").getChildFile ("Kick.zorv").exists()) << "replaced";
    EXPECT_TRUE (fixture.packFolder ("User").getChildFile ("Snare.zorv").existsAsFile());
    EXPECT_TRUE (fixture.presetRows().contains ("Zeta"));
    EXPECT_EQ (fixture.scratch().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // Cancelling the import dialog leaves what another instance or process has in the scratch folder.
    writeBytes (fixture.scratch().getChildFile ("busy/file.txt"), "x");
    click (fixture.panel().importButton);
    dialogs.answer ({});
    waitForLibraryWork();
    EXPECT_TRUE (fixture.scratch().getChildFile ("busy/file.txt").existsAsFile());
}

TEST (PresetBrowserArchives, aBrowserThatGoesAwayLeavesNoImportWaiting)
{
    BrowserFixture fixture;
    FakeFileDialogs dialogs;
    importUserPackUpToTheQuestion (fixture, dialogs);
    ASSERT_TRUE (fixture.dialog().isShowingDialog());

    fixture.browser.reset();
    waitForLibraryWork();
    EXPECT_EQ (fixture.scratch().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_TRUE (fixture.packFolder ("User").getChildFile ("Kick.zorv").existsAsFile());
}

TEST (PresetBrowserArchives, anImportWhoseUnpackedFilesAnotherProcessRemovedSaysTheLibraryWasBusy)
{
    BrowserFixture fixture;
    FakeFileDialogs dialogs;
    importUserPackUpToTheQuestion (fixture, dialogs);
    ASSERT_EQ (fixture.dialog().getMessage(),
               "You are importing the preset pack \"User\" which is already present on your system. Do you want to overwrite it?");

    // Another process empties the whole scratch folder under the import's feet.
    plain_preset_manager::presets::clearFolderContents (fixture.scratch());
    click (fixture.dialog().getActionButton());
    waitForLibraryWork();
    pumpMessages (10);

    EXPECT_EQ (fixture.dialog().getMessage(), "Could not install the pack \"User\" from \"user.zzorv\": another task of the library was "
                                              "using its files. Please try again.");
    EXPECT_TRUE (fixture.packFolder ("User").getChildFile ("Kick.zorv").existsAsFile());
}

TEST (PresetBrowserArchives, aBusyLibraryMessageShortensLongNamesAndKeepsItsAdviceWhole)
{
    const auto sixty = [] (const char* unit) { return juce::String::repeatedString (unit, 60); };
    struct Case
    {
        const char* label;
        juce::String pack, archive;
        bool namesCut;
    };
    const Case cases[] = {
        { "short names", "Deep", "deep", false },
        { "names of 60 characters", "Low End Theory Collection Volume Three Sub Bass Essentials 1",
          "low-end-theory-collection-volume-three-sub-bass-essentials-1", true },
        { "60 wide letters each", sixty ("W"), sixty ("M"), true },
    };
    const juce::String advice = ": another task of the library was using its files. Please try again.";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ASSERT_EQ (c.pack.length() == 60 && c.archive.length() == 60, c.namesCut);
        BrowserFixture fixture;
        FakeFileDialogs dialogs;
        const auto archive = writeArchive (fixture.folder.root.getChildFile ("incoming/" + c.archive + ".zzorv"),
                                           makeZip ({ presetFileEntry (c.pack + "/Zeta.zorv", "Zeta") }));

        // Another task holds a file the install makes.
        const ppm::FileWriteFault busy (ppm::FileWriteFault::Step::create, EBUSY, "Zeta.zorv");
        click (fixture.panel().importButton);
        dialogs.answer ({ archive });

        const auto message = fixture.dialog().getMessage();
        EXPECT_TRUE (message.startsWith ("Could not install the pack \"")) << message;
        EXPECT_TRUE (message.endsWith (advice)) << message;
        EXPECT_TRUE (fixture.dialog().showsWhole (message)) << message;
        if (c.namesCut)
            EXPECT_TRUE (message.contains (juce::String::fromUTF8 ("\xe2\x80\xa6\" from \""))) << message;
        else
            EXPECT_EQ (message, "Could not install the pack \"Deep\" from \"deep.zzorv\"" + advice);
    }
}

TEST (PresetBrowserArchives, refusedArchivesLeaveTheLibraryAsItWasAndSayWhy)
{
    const juce::MemoryBlock megabyte (1024 * 1024, true);
    struct Case
    {
        const char* name;
        juce::MemoryBlock archive;
        const char* message;
    };
    const Case cases[] = {
        { "path escape", makeZip ({ presetFileEntry ("Fine/A.zorv", "A"), presetFileEntry ("../../presets/Vandrelith/Evil/E.zorv", "E") }),
          "The archive \"hostile.zzorv\" was refused: it would write files outside its pack." },
        { "link", withSymbolicLinkEntries (makeZip ({ presetFileEntry ("Fine/A.zorv", "A") })),
          "The archive \"hostile.zzorv\" was refused: it holds a link to a file elsewhere." },
        { "bomb", withDeclaredSize (makeZip ({ { "Fine/bomb.zorv", megabyte } }), 100),
          "The archive \"hostile.zzorv\" was refused: it is too large to be a preset pack." },
        { "damaged", juce::MemoryBlock ("PK not really a zip", 19), "\"hostile.zzorv\" is not a preset pack archive, or it is damaged." },
        { "other plug-in", makeZip ({ presetFileEntry ("Theirs_unzipped/T.zorv", "T", "Another Plugin") }),
          "The preset pack \"Theirs\" you are trying to import does not belong to this plugin." },
        { "no pack", makeZip ({ zipText ("readme.txt", "hello") }), "The archive \"hostile.zzorv\" holds no presets." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BrowserFixture fixture;
        FakeFileDialogs dialogs;
        const auto archive = writeArchive (fixture.folder.root.getChildFile ("incoming/hostile.zzorv"), c.archive);
        const auto before = snapshot (fixture.folder.root, fixture.scratch());
        const auto rows = fixture.presetRows();

        click (fixture.panel().importButton);
        dialogs.answer ({ archive });

        EXPECT_EQ (fixture.dialog().getTitle(), "Import preset pack");
        EXPECT_EQ (fixture.dialog().getMessage(), c.message);
        EXPECT_EQ (fixture.dialog().getNumQueued(), 0) << "one report, no more";
        EXPECT_EQ (snapshot (fixture.folder.root, fixture.scratch()), before);
        EXPECT_EQ (fixture.scratch().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        EXPECT_EQ (fixture.presetRows(), rows);
    }
}

TEST (PresetBrowserArchives, exportImportAndPictureChecksRunInTheBackgroundWhileTheirProgressShows)
{
    struct Case
    {
        const char* label;
        const char* title;
        std::function<juce::Array<juce::File> (BrowserFixture&)> start; // opens the dialog, gives its answer
        std::function<bool (BrowserFixture&)> done;                      // what shows once the work is over
        bool showsOnlyOnTheMessageThread;                                // done can't hold before the loop runs
        bool stoppable;                                                  // its Cancel can stop it
    };

    const Case cases[] = {
        { "an export", "Export preset pack",
          [] (BrowserFixture& f)
          {
              f.panel().exportPack (f.pack ("Deep Cuts"));
              return juce::Array<juce::File> { f.folder.root.getChildFile ("out/Deep Cuts.zzorv") };
          },
          [] (BrowserFixture& f) { return f.folder.root.getChildFile ("out/Deep Cuts.zzorv").existsAsFile(); }, false, true },
        { "an import", "Import preset pack",
          [] (BrowserFixture& f)
          {
              click (f.panel().importButton);
              return juce::Array<juce::File> { writeArchive (f.folder.root.getChildFile ("in/fresh.zzorv"),
                                                             makeZip ({ presetFileEntry ("Fresh/Zeta.zorv", "Zeta") })) };
          },
          [] (BrowserFixture& f) { return f.presetRows().contains ("Zeta"); }, true, true },
        { "a pack picture", "Choose pack image",
          [] (BrowserFixture& f)
          {
              const auto image = f.folder.root.getChildFile ("pictures/cover.png");
              writePng (image, juce::Colours::teal);
              f.panel().choosePackImage (f.pack ("User"));
              return juce::Array<juce::File> { image };
          },
          [] (BrowserFixture& f) { return f.pack ("User").thumbnail.existsAsFile(); }, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        BrowserFixture fixture;
        FakeFileDialogs dialogs;
        const auto answer = c.start (fixture);

        // The answer returns at once: the work is queued, and the browser shows that it runs.
        dialogs.last().completion (answer);
        EXPECT_TRUE (fixture.dialog().isShowingDialog());
        EXPECT_TRUE (fixture.dialog().isShowingProgress());
        EXPECT_EQ (fixture.dialog().getTitle(), c.title);
        EXPECT_FALSE (fixture.dialog().getActionButton().isVisible());
        EXPECT_TRUE (fixture.dialog().getCancelButton().isVisible());
        EXPECT_EQ (fixture.dialog().getCancelButton().isEnabled(), c.stoppable);
        if (c.showsOnlyOnTheMessageThread)
        {
            EXPECT_FALSE (c.done (fixture)) << "the library changes on the message thread, which has not run since";
        }

        waitForLibraryWork();
        pumpMessages (10);
        EXPECT_TRUE (c.done (fixture));
        EXPECT_FALSE (fixture.dialog().isShowingDialog());
    }
}

TEST (PresetBrowserArchives, anExportSaysWhatItLeftOutOrWhyThePackWasTooLarge)
{
    namespace fs = std::filesystem;
    special_files::Maker specials;
    struct Case
    {
        const char* label;
        std::function<void (const fs::path& pack)> make;
        const char* message;
    };
    const Case cases[] = {
        { "a link, a FIFO and a name that is not UTF-8",
          [&specials] (const fs::path& p)
          {
              fs::create_directory_symlink (".", p / "Self");
              specials.make (special_files::Kind::fifo, juce::File (p.string()).getChildFile ("Pipe.zorv"));
              raw_names::writeFile (p / "Caf\xe9.zorv", "latin-1");
          },
          "The pack \"Deep Cuts\" was exported without 1 link, 1 special file and 1 file whose name cannot be read." },
        { "two links",
          [] (const fs::path& p)
          {
              fs::create_directory_symlink (".", p / "Loop one");
              raw_names::writeFile (p.parent_path().parent_path() / "Outside" / "secret.txt", "never shared");
              fs::create_directory_symlink (p.parent_path().parent_path() / "Outside", p / "Outside");
          },
          "The pack \"Deep Cuts\" was exported without 2 links." },
        { "more files than an archive holds",
          [] (const fs::path& p)
          {
              for (int i = 0; i < 4096; ++i)
                  raw_names::writeFile (p / "many" / (std::to_string (i) + ".txt"), "x");
          },
          "The pack \"Deep Cuts\" was not exported: a pack archive holds at most 4,096 files and 256 MB, 64 MB a file." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        BrowserFixture fixture;
        FakeFileDialogs dialogs;
        c.make (raw_names::pathOf (fixture.packFolder ("Deep Cuts")));

        fixture.panel().exportPack (fixture.pack ("Deep Cuts"));
        dialogs.answer ({ fixture.folder.root.getChildFile ("out/Deep Cuts.zzorv") });
        EXPECT_EQ (fixture.dialog().getTitle(), "Export preset pack");
        EXPECT_EQ (fixture.dialog().getMessage(), c.message);
        EXPECT_FALSE (fixture.dialog().isShowingProgress());
    }
}

TEST (PresetBrowserArchives, theColourPanelTagsOnePresetAndClosesOnAClickElsewhere)
{
    BrowserFixture fixture;
    auto& panel = fixture.panel();
    juce::StringArray selected;
    fixture.browser->onPresetSelected = [&] (const ppm::PresetInfo& p) { selected.add (p.name); };

    auto& row = fixture.presetRow ("Beta");
    click (*row.getColourButton());
    EXPECT_EQ (selected, juce::StringArray ({ "Beta" }));
    ASSERT_TRUE (panel.presetColourPanel.isVisible());
    EXPECT_EQ (panel.colourPanelPresetPath, fixture.preset ("Beta").file.getFullPathName());
    EXPECT_TRUE (panel.presetGreyButton.getToggleState());
    EXPECT_FALSE (panel.presetRedButton.getToggleState());

    // Its right edge meets the dot's left edge, its middle level with the dot's.
    const auto dot = panel.getLocalArea (&row, row.getColourButton()->getBounds());
    EXPECT_EQ (panel.presetColourPanel.getRight(), dot.getX());
    EXPECT_EQ (panel.presetColourPanel.getBounds().getCentreY(), dot.getCentreY());

    // A click inside leaves it open; outside closes it without a change.
    panel.mouseDown (mouseEventOn (panel.presetRedButton));
    EXPECT_TRUE (panel.presetColourPanel.isVisible());
    panel.mouseDown (mouseEventOn (panel.saveButton));
    EXPECT_FALSE (panel.presetColourPanel.isVisible());
    EXPECT_TRUE (panel.colourPanelPresetPath.isEmpty());
    EXPECT_EQ (fixture.preset ("Beta").colourTag, ppm::PresetColourTag::grey);

    click (*fixture.presetRow ("Beta").getColourButton());
    click (panel.presetOrangeButton);
    EXPECT_FALSE (panel.presetColourPanel.isVisible());
    EXPECT_EQ (fixture.preset ("Beta").colourTag, ppm::PresetColourTag::orange);
    EXPECT_EQ (fixture.presetRow ("Beta").getColourButton()->getTag(), ppm::PresetColourTag::orange);
    EXPECT_EQ (fixture.presetRow ("Alpha").getColourButton()->getTag(), ppm::PresetColourTag::grey);
}

TEST (PresetBrowserArchives, anExportAsksBeforeReplacingAReadOnlyFileAndNeverReplacesAFolder)
{
    BrowserFixture fixture;
    FakeFileDialogs dialogs;
    const auto readOnly = fixture.folder.root.getChildFile ("out/Mine.zzorv");
    writeBytes (readOnly, "the user's own");
    ASSERT_EQ (::chmod (readOnly.getFullPathName().toRawUTF8(), 0444), 0);

    fixture.panel().exportPack (fixture.pack ("Deep Cuts"));
    dialogs.answer ({ readOnly.withFileExtension ({}) });
    EXPECT_EQ (fixture.dialog().getTitle(), "Export preset pack");
    EXPECT_EQ (fixture.dialog().getMessage(), "The file \"Mine.zzorv\" is read-only. Do you want to replace it?");
    click (fixture.dialog().getCancelButton());
    waitForLibraryWork();
    EXPECT_EQ (fileBytes (readOnly), "the user's own");

    fixture.panel().exportPack (fixture.pack ("Deep Cuts"));
    dialogs.answer ({ readOnly });
    click (fixture.dialog().getActionButton());
    waitForLibraryWork();
    pumpMessages (10);
    EXPECT_EQ (entryNames (readOnly), juce::StringArray ({ "Deep Cuts/Alpha.zorv", "Deep Cuts/Beta.zorv" }));
    EXPECT_FALSE (fixture.dialog().isShowingDialog());

    // A folder named like the archive is the user's: it stays, whatever it holds.
    const auto folder = fixture.folder.root.getChildFile ("out/Folder.zzorv");
    ASSERT_TRUE (folder.createDirectory());
    fixture.panel().exportPack (fixture.pack ("Deep Cuts"));
    dialogs.answer ({ folder });
    EXPECT_EQ (fixture.dialog().getMessage(), "Could not export the preset pack \"Deep Cuts\": the chosen file is a folder.");
    EXPECT_TRUE (folder.isDirectory());
}
