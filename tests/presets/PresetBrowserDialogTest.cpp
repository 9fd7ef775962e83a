/*
 * Drives the preset browser's dialogs and checks both sides of each action: what the dialogs and
 * lists show, and what is left on disk. Each test builds its own BrowserFixture, calls the panel
 * or clicks its buttons, answers the dialog that opens, then compares titles, messages, rows,
 * cards and files. Where an action must change nothing, a snapshot of the fixture's root folder is
 * taken first and compared at the end. Pack deletion finishes on the library's own thread, so
 * tests wait for that work before they look at the folder.
 */
#include "BrowserTestSupport.h"
#include "PictureTestSupport.h"
#include "presets/FileWriteFault.h"
#include "support/PinnedFolder.h"

#include <gtest/gtest.h>

using namespace browser_test;

TEST (PresetBrowserDialogs, savingAsksForANameThenAPackAndListsTheNewPreset)
{
    BrowserFixture fixture;
    auto& overlay = fixture.panel().saveOverlay;

    // Saving takes two steps: the dialog asks for the name, and its answer opens the overlay that
    // asks for the pack. Nothing is written until the overlay's own save button is clicked.
    fixture.browser->showSaveView();
    EXPECT_TRUE (fixture.dialog().isShowingDialog());
    EXPECT_EQ (fixture.dialog().getTitle(), "Save preset");
    EXPECT_EQ (fixture.dialog().getMessage(), "Preset name");
    EXPECT_TRUE (fixture.dialog().isTextInput());
    EXPECT_EQ (fixture.dialog().getActionButton().getName(), "continue");
    EXPECT_TRUE (fixture.dialog().getCancelButton().isVisible());

    // The spaces around the name are dropped on the way to the overlay, so the file below is
    // called "Night Bass.zorv" and not "  Night Bass  .zorv".
    fixture.answerText ("  Night Bass  ");
    EXPECT_FALSE (fixture.dialog().isShowingDialog());
    ASSERT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getPresetName(), "Night Bass");

    // Only the packs the user may change, the first one chosen.
    juce::StringArray cards;
    for (const auto& card : overlay.getCards())
        cards.add (card->getName());
    // "Factory" is a pack of this fixture too, but it is protected and so gets no card here.
    EXPECT_EQ (cards, juce::StringArray ({ "User", "Deep Cuts" }));
    EXPECT_EQ (overlay.getSelectedPackFolder(), fixture.packFolder ("User"));

    // Choosing the second card shows that the save follows the selection: the file must land in
    // "Deep Cuts", not in the preselected "User".
    click (*overlay.getCards()[1]);
    EXPECT_EQ (overlay.getSelectedPackFolder(), fixture.packFolder ("Deep Cuts"));
    click (overlay.getSaveButton());

    EXPECT_FALSE (overlay.isVisible());
    EXPECT_TRUE (fixture.packFolder ("Deep Cuts").getChildFile ("Night Bass.zorv").existsAsFile());
    EXPECT_TRUE (fixture.presetRows().contains ("Night Bass"));
    // Saving also makes the new preset the one the panel refers to as current, without a click on
    // its row.
    EXPECT_TRUE (fixture.panel().matchesReference (fixture.preset ("Night Bass")));

    // Cancel closes; the next save starts from the first card again.
    fixture.browser->showSaveView();
    fixture.answerText ("Other");
    // Leaves a choice other than the default behind, so that finding "User" selected after
    // reopening proves a reset and not a leftover.
    click (*overlay.getCards()[1]);
    click (overlay.getCancelButton());
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_TRUE (overlay.getCards().empty());
    fixture.browser->showSaveView();
    fixture.answerText ("Other");
    EXPECT_EQ (overlay.getSelectedPackFolder(), fixture.packFolder ("User"));
}

TEST (PresetBrowserDialogs, anExistingPresetIsOverwrittenOnlyAfterTheQuestion)
{
    BrowserFixture fixture;
    const auto file = fixture.packFolder ("Deep Cuts").getChildFile ("Alpha.zorv");
    // The bytes are compared rather than the file's existence, because the file is there before
    // and after both answers.
    const auto before = fileBytes (file);

    fixture.panel().savePresetWithOverwriteCheck ("Alpha", fixture.packFolder ("Deep Cuts"));
    EXPECT_EQ (fixture.dialog().getTitle(), "Overwrite preset");
    EXPECT_EQ (fixture.dialog().getMessage(), "The preset \"Alpha\" already exists in this pack. Do you want to overwrite it?");
    click (fixture.dialog().getCancelButton());
    EXPECT_EQ (fileBytes (file), before);

    // The same call again, since the cancelled question keeps nothing pending. This time the
    // answer is yes and the content must differ from the stored one.
    fixture.panel().savePresetWithOverwriteCheck ("Alpha", fixture.packFolder ("Deep Cuts"));
    click (fixture.dialog().getActionButton());
    EXPECT_NE (fileBytes (file), before);

    // A protected target: the warning; a folder that is not a pack: nothing.
    fixture.panel().savePresetWithOverwriteCheck ("Sneaky", fixture.packFolder ("Factory"));
    EXPECT_EQ (fixture.dialog().getTitle(), "Read-only preset content");
    EXPECT_EQ (fixture.dialog().getMessage(), "\"Factory\" is read-only and cannot be modified or deleted.");
    EXPECT_FALSE (fixture.dialog().getCancelButton().isVisible());
    // The warning has a single button: the action button carries the name "cancel" and the real
    // cancel button is hidden, so closing it means clicking the action button.
    EXPECT_EQ (fixture.dialog().getActionButton().getName(), "cancel");
    EXPECT_FALSE (fixture.packFolder ("Factory").getChildFile ("Sneaky.zorv").exists());
    click (fixture.dialog().getActionButton());
    EXPECT_FALSE (fixture.dialog().isShowingDialog());
}

TEST (PresetBrowserDialogs, blankNamesCloseTheDialogAndDoNothing)
{
    BrowserFixture fixture;
    const auto before = snapshot (fixture.folder.root);

    fixture.browser->showSaveView();
    // Four spaces count as no name at all, so the second step of saving, the overlay, must not
    // open.
    fixture.answerText ("    ");
    EXPECT_FALSE (fixture.panel().saveOverlay.isVisible());

    click (fixture.panel().createPackButton);
    fixture.answerText (" ");
    fixture.panel().showRenamePackDialog (fixture.pack ("User"));
    EXPECT_EQ (fixture.dialog().getInput().getText(), "User");
    // The rename dialog starts with the old name in its input. A selection of 4 characters covers
    // the whole of "User", so typing replaces it.
    EXPECT_EQ (fixture.dialog().getInput().getHighlightedRegion().getLength(), 4) << "the name starts selected";
    // An empty rename leaves the pack with its old name; the snapshot at the end covers this
    // answer and the two blank ones above.
    fixture.answerText ("");
    EXPECT_FALSE (fixture.dialog().isShowingDialog());

    EXPECT_EQ (snapshot (fixture.folder.root), before);
}

TEST (PresetBrowserDialogs, packsAreCreatedRenamedAndDeletedThroughTheirDialogs)
{
    BrowserFixture fixture;

    click (fixture.panel().createPackButton);
    EXPECT_EQ (fixture.dialog().getTitle(), "Create preset pack");
    EXPECT_EQ (fixture.dialog().getMessage(), "Type the pack name");
    EXPECT_EQ (fixture.dialog().getActionButton().getName(), "create");
    fixture.answerText ("Night Drive");
    EXPECT_TRUE (fixture.packFolder ("Night Drive").isDirectory());
    EXPECT_TRUE (fixture.packCards().contains ("Night Drive"));

    // The pack is looked up again by name for each step, because the rename changes the name it
    // can be found under.
    fixture.panel().showRenamePackDialog (fixture.pack ("Night Drive"));
    EXPECT_EQ (fixture.dialog().getTitle(), "Rename preset pack");
    EXPECT_EQ (fixture.dialog().getMessage(), "Type the new pack name");
    EXPECT_EQ (fixture.dialog().getActionButton().getName(), "rename");
    fixture.answerText ("Day Drive");
    EXPECT_FALSE (fixture.packFolder ("Night Drive").exists());
    EXPECT_TRUE (fixture.packFolder ("Day Drive").isDirectory());

    // A selection other than 0 is set by hand so that the 0 expected after the deletion shows it
    // was reset.
    fixture.panel().selectedPackIndex = 3;
    fixture.panel().deletePack (fixture.pack ("Day Drive"));
    EXPECT_EQ (fixture.dialog().getTitle(), "Delete pack Day Drive");
    EXPECT_EQ (fixture.dialog().getMessage(), "Are you sure you want to delete this preset pack?");
    EXPECT_EQ (fixture.dialog().getActionButton().getName(), "delete");
    click (fixture.dialog().getActionButton());
    EXPECT_EQ (fixture.panel().selectedPackIndex, 0);
    // The card goes as soon as the question is answered, while the folder is removed on the
    // library's thread. That is why the folder is checked only after the wait below.
    EXPECT_FALSE (fixture.packCards().contains ("Day Drive"));
    waitForLibraryWork();
    EXPECT_FALSE (fixture.packFolder ("Day Drive").exists());
}

TEST (PresetBrowserDialogs, reservedAndTakenPackNamesAreRefusedWithAReason)
{
    BrowserFixture fixture;
    const auto before = snapshot (fixture.folder.root);

    // One name to type and the full message it must bring. The same message is expected from
    // creating and from renaming, so one table serves both dialogs.
    struct Case
    {
        const char* name;
        const char* message;
    };
    // The cases cover names made of dots, a leading dot, surrounding spaces and different letter
    // case. "  Thumbnails " is refused as "Thumbnails", so trimming comes before the check, and
    // "SEQUENCER" is quoted back in the case it was typed.
    const Case cases[] = {
        { "...", "\"...\" can't be used as a pack name. Please choose another name." },
        { "..", "\"..\" can't be used as a pack name. Please choose another name." },
        { ".hidden", "\".hidden\" can't be used as a pack name. Please choose another name." },
        { "  Thumbnails ", "\"Thumbnails\" can't be used as a pack name. Please choose another name." },
        { "thumbnail", "\"thumbnail\" can't be used as a pack name. Please choose another name." },
        { "SEQUENCER", "\"SEQUENCER\" can't be used as a pack name. Please choose another name." },
        { "init", "\"init\" can't be used as a pack name. Please choose another name." },
        { "factory", "\"factory\" can't be used as a pack name. Please choose another name." },
    };

    for (const auto& c : cases)
    {
        click (fixture.panel().createPackButton);
        fixture.answerText (c.name);
        // The refusal has the same title as the question it follows. Only the message tells them
        // apart, so a dialog still asking for a name would fail on the next line.
        EXPECT_EQ (fixture.dialog().getTitle(), "Create preset pack") << c.name;
        EXPECT_EQ (fixture.dialog().getMessage(), c.message) << c.name;
        // Closes the refusal, so that the rename below starts without an open dialog.
        click (fixture.dialog().getActionButton());

        fixture.panel().showRenamePackDialog (fixture.pack ("User"));
        fixture.answerText (c.name);
        EXPECT_EQ (fixture.dialog().getTitle(), "Rename preset pack") << c.name;
        EXPECT_EQ (fixture.dialog().getMessage(), c.message) << c.name;
        click (fixture.dialog().getActionButton());
    }

    // Only a rename can't take the name of another pack, nor one that differs only by trailing dots.
    for (const auto* taken : { "Deep Cuts", "Deep Cuts." })
    {
        fixture.panel().showRenamePackDialog (fixture.pack ("User"));
        fixture.answerText (taken);
        // The name is quoted as typed: "Deep Cuts." keeps its dot in the message although it
        // clashes with the pack "Deep Cuts".
        EXPECT_EQ (fixture.dialog().getMessage(), "A preset pack named \"" + juce::String (taken) + "\" already exists.");
        click (fixture.dialog().getActionButton());
    }

    EXPECT_EQ (snapshot (fixture.folder.root), before);
    // The cards are compared as well as the disk, since a refused name could still have changed
    // the list in memory.
    EXPECT_EQ (fixture.packCards(), juce::StringArray ({ "Factory", "User", "Deep Cuts" }));
}

TEST (PresetBrowserDialogs, creatingAPackThatExistsBringsItBackAsAnActiveUserPack)
{
    BrowserFixture fixture;
    // A pack that is switched off keeps its files but its presets leave the rows. The assertion
    // below makes sure that this starting point holds before the pack is created again.
    fixture.manager->setPackActive (fixture.pack ("Deep Cuts"), false);
    ASSERT_FALSE (fixture.presetRows().contains ("Alpha"));

    click (fixture.panel().createPackButton);
    fixture.answerText ("Deep Cuts");

    // Unlike a rename, creating under a name in use is not refused. The dialog's message is
    // printed on failure to show which refusal came up.
    EXPECT_FALSE (fixture.dialog().isShowingDialog()) << fixture.dialog().getMessage();
    EXPECT_TRUE (fixture.pack ("Deep Cuts").isActive);
    EXPECT_TRUE (fixture.pack ("Deep Cuts").isUserPack);
    // INIT comes first without a heading; after it each pack is a name in brackets followed by its
    // presets. Alpha and Beta are back, so the existing folder was reused with its content.
    EXPECT_EQ (fixture.presetRows(), juce::StringArray ({ "INIT", "[Factory]", "Growl", "[User]", "Kick", "[Deep Cuts]", "Alpha", "Beta" }));
}

TEST (PresetBrowserDialogs, aPackThatCannotGoWholeComesBackWithEveryPresetAndTheBrowserSaysWhy)
{
    BrowserFixture fixture;
    // Pinned once the library's thread has ended its work (the look for leftovers at the start), so
    // that the work to come starts it again and it sees the pin too: as root the pin is a mount
    // point in the calling thread's own view of the file system.
    waitForLibraryWork();
    // Declared after the fixture, so it is released before the fixture is torn down.
    const PinnedFolder pin (fixture.packFolder ("Deep Cuts"));
    if (! pin.isPinned())
        GTEST_SKIP() << "no folder can be pinned here: " << pin.whyNotPinned();
    // The expected reason depends on how the folder could be pinned: as root it is a mount point
    // and counts as in use, for other users it is made read-only.
    const auto cause = ::geteuid() == 0 ? juce::String (": its folder is in use (another program holds it, or it is a mount point).")
                                        : juce::String (": its folder is read-only, or you may not change it.");
    // Taken with the pin in place, so the comparison at the end sees the folder in the same state
    // both times.
    const auto before = snapshot (fixture.folder.root);

    fixture.panel().deletePack (fixture.pack ("Deep Cuts"));
    click (fixture.dialog().getActionButton());
    EXPECT_FALSE (fixture.presetRows().contains ("[Deep Cuts]")) << "gone from the lists while it is being deleted";
    // The library's thread must end first; the message loop then runs so that its result can reach
    // the dialog and the lists before they are read.
    waitForLibraryWork();
    pumpMessages (10);

    EXPECT_EQ (fixture.dialog().getTitle(), "Delete pack Deep Cuts");
    EXPECT_EQ (fixture.dialog().getMessage(), "Could not delete the preset pack \"Deep Cuts\"" + cause);
    // The deletion is all or nothing: after a failure the files are the same as before, and the
    // rows below list both presets again.
    EXPECT_EQ (snapshot (fixture.folder.root), before);
    EXPECT_EQ (fixture.presetRows(), juce::StringArray ({ "INIT", "[Factory]", "Growl", "[User]", "Kick", "[Deep Cuts]", "Alpha", "Beta" }));
}

TEST (PresetBrowserDialogs, theChosenFileIsCurrentAndDeletedWhenCopiesInOtherPacksShareItsId)
{
    BrowserFixture fixture;
    // "Zed Cuts" holds copies, ids and all (a copied folder, an archive imported again under another name).
    const auto copyOfAlpha = fixture.packFolder ("Zed Cuts").getChildFile ("Alpha.zorv");
    const auto copyOfGrowl = fixture.packFolder ("Zed Cuts").getChildFile ("Growl.zorv");
    fixture.packFolder ("Zed Cuts").createDirectory();
    // Both originals are looked up by name before the reload, while "Alpha" and "Growl" each still
    // stand for one preset.
    ASSERT_TRUE (fixture.preset ("Alpha").file.copyFileTo (copyOfAlpha));
    ASSERT_TRUE (fixture.preset ("Growl").file.copyFileTo (copyOfGrowl));
    // The copies were made behind the manager's back, so it has to read the folders again before
    // rows for them exist.
    fixture.manager->reloadDatabase();

    // Finds a row by file, since two rows now share each name and id. It returns a reference, so a
    // missing row throws and fails the test instead of handing back null.
    const auto rowOf = [&fixture] (const juce::File& file) -> ui::PresetCell&
    {
        if (auto* cell = browser_rows::presetRow (fixture.panel(), [&file] (const PresetInfo& p) { return p.file == file; }))
            return *cell;
        throw std::runtime_error ("no row for " + file.getFullPathName().toStdString());
    };
    // Collects every preset that the panel takes for the current one, over all packs. Comparing
    // the result with a list of one file shows both that the chosen file matches and that its twin
    // with the same id does not.
    const auto currentFiles = [&fixture]
    {
        juce::StringArray files;
        for (const auto& pack : fixture.manager->getPacks())
            for (const auto& preset : pack.presets)
                if (fixture.panel().matchesReference (preset))
                    files.add (preset.file.getRelativePathFrom (fixture.options.presetsFolder));
        return files;
    };

    // The copy of a protected preset is the user's own: no read-only warning.
    for (const auto& chosen : { copyOfAlpha, copyOfGrowl })
    {
        SCOPED_TRACE (chosen.getFileName());
        click (rowOf (chosen));
        EXPECT_EQ (currentFiles(), juce::StringArray ({ chosen.getRelativePathFrom (fixture.options.presetsFolder) }));

        // The delete button acts on the current preset. If it went by id alone, it could pick the
        // original in "Deep Cuts" or the protected one in "Factory".
        click (fixture.panel().deleteButton);
        EXPECT_EQ (fixture.dialog().getTitle(), "Delete preset " + chosen.getFileNameWithoutExtension());
        click (fixture.dialog().getActionButton());
        EXPECT_FALSE (chosen.exists());
    }

    EXPECT_TRUE (fixture.packFolder ("Deep Cuts").getChildFile ("Alpha.zorv").existsAsFile());
    EXPECT_TRUE (fixture.packFolder ("Factory").getChildFile ("Growl.zorv").existsAsFile());

    // Only where no path is known does the id stand in.
    fixture.browser->revealPresetReference (fixture.preset ("Beta").presetId, {}, {});
    EXPECT_EQ (currentFiles(), juce::StringArray ({ "Deep Cuts/Beta.zorv" }));
}

TEST (PresetBrowserDialogs, protectedPacksAndPresetsOnlyGetTheReadOnlyWarning)
{
    BrowserFixture fixture;
    const auto before = snapshot (fixture.folder.root);
    // Stands in for the system's file dialogs and records each launch. Choosing an image and
    // exporting would open one, so an empty list at the end shows that the warning came first.
    FakeFileDialogs dialogs;

    // Each entry is one way to reach protected content. The last makes Growl current by its path
    // first, because the delete button has no preset of its own to name.
    const std::function<void()> attempts[] = {
        [&] { fixture.panel().showRenamePackDialog (fixture.pack ("Factory")); },
        [&] { fixture.panel().deletePack (fixture.pack ("Factory")); },
        [&] { fixture.panel().choosePackImage (fixture.pack ("Factory")); },
        [&] { fixture.panel().exportPack (fixture.pack ("Factory")); },
        [&] { fixture.browser->revealPresetReference ({}, fixture.preset ("Growl").file.getFullPathName(), {});
              click (fixture.panel().deleteButton); },
    };
    for (const auto& attempt : attempts)
    {
        attempt();
        EXPECT_EQ (fixture.dialog().getTitle(), "Read-only preset content");
        // Attempts on the pack are expected to name "Factory", the one on the preset "Growl";
        // either is accepted here for each attempt.
        EXPECT_TRUE (fixture.dialog().getMessage().startsWith ("\"Factory\"") || fixture.dialog().getMessage().startsWith ("\"Growl\""));
        click (fixture.dialog().getActionButton());
    }

    EXPECT_TRUE (dialogs.launches.empty());
    EXPECT_EQ (snapshot (fixture.folder.root), before);
}

TEST (PresetBrowserDialogs, theDeleteButtonDeletesTheReferencedPresetAfterTheQuestion)
{
    BrowserFixture fixture;
    // The click makes Alpha the current preset, which is what the delete button below works on.
    click (fixture.presetRow ("Alpha"));
    click (fixture.panel().deleteButton);
    EXPECT_EQ (fixture.dialog().getTitle(), "Delete preset Alpha");
    EXPECT_EQ (fixture.dialog().getMessage(), "Are you sure you want to delete this preset?");
    click (fixture.dialog().getActionButton());

    EXPECT_FALSE (fixture.packFolder ("Deep Cuts").getChildFile ("Alpha.zorv").exists());
    // The heading "[Deep Cuts]" stays because Beta is still in the pack.
    EXPECT_EQ (fixture.presetRows(), juce::StringArray ({ "INIT", "[Factory]", "Growl", "[User]", "Kick", "[Deep Cuts]", "Beta" }));

    // The INIT preset is protected; a preset whose file is gone: nothing at all.
    click (fixture.presetRow ("INIT"));
    click (fixture.panel().deleteButton);
    EXPECT_EQ (fixture.dialog().getMessage(), "\"INIT\" is read-only and cannot be modified or deleted.");
    click (fixture.dialog().getActionButton());

    click (fixture.presetRow ("Beta"));
    // Removes the file without telling the library, so the row and the reference are still there
    // when the button is clicked.
    fixture.preset ("Beta").file.deleteFile();
    click (fixture.panel().deleteButton);
    EXPECT_FALSE (fixture.dialog().isShowingDialog());
}

TEST (PresetBrowserDialogs, failuresAreReportedInsteadOfClosingAsIfTheyWorked)
{
    BrowserFixture fixture;

    // The pack's folder can't take the file: a directory sits where the preset would go.
    fixture.packFolder ("User").getChildFile ("Blocked.zorv").createDirectory();
    fixture.panel().savePresetWithOverwriteCheck ("Blocked", fixture.packFolder ("User"));
    EXPECT_EQ (fixture.dialog().getTitle(), "Save preset");
    EXPECT_EQ (fixture.dialog().getMessage(), "Could not save the preset \"Blocked\".");
    click (fixture.dialog().getActionButton());

    // A preset file that can't be deleted (its folder is read-only).
    const auto kick = fixture.preset ("Kick").file;
    click (fixture.presetRow ("Kick"));
    // On POSIX systems removing a file needs write permission on its folder, not on the file. The
    // permission is given back right after the attempt so that the folder can be cleaned up.
    fixture.packFolder ("User").setReadOnly (true);
    click (fixture.panel().deleteButton);
    click (fixture.dialog().getActionButton());
    fixture.packFolder ("User").setReadOnly (false);
    if (kick.existsAsFile()) // not when the tests run with privileges that ignore it
    {
        EXPECT_EQ (fixture.dialog().getMessage(), "Could not delete the preset \"Kick\".");
        click (fixture.dialog().getActionButton());
    }
}

TEST (PresetBrowserDialogs, replacingAQuestionAnswersNoAndReportsWaitForTheOpenDialog)
{
    BrowserFixture fixture;
    auto& dialog = fixture.dialog();
    juce::StringArray answers;

    // No dialog is open, so the first question shows at once. The report and the second question
    // line up behind it, which gives the 2 queued below.
    dialog.queueConfirm ("Question", "First?", "continue", [&] { answers.add ("first yes"); }, [&] { answers.add ("first no"); });
    dialog.queueInfo ("Report", "Something happened.", "continue");
    dialog.queueConfirm ("Question", "Second?", "continue", [&] { answers.add ("second yes"); }, [&] { answers.add ("second no"); });
    EXPECT_EQ (dialog.getMessage(), "First?");
    EXPECT_EQ (dialog.getNumQueued(), 2);

    // The user opens another dialog: the open question answers no; the queue waits behind it.
    fixture.browser->showSaveView();
    EXPECT_EQ (answers, juce::StringArray ({ "first no" }));
    EXPECT_EQ (dialog.getTitle(), "Save preset");
    // Closing the save dialog lets the queue move on, in the order it was filled: first the
    // report, then the second question.
    click (dialog.getCancelButton());

    EXPECT_EQ (dialog.getMessage(), "Something happened.");
    click (dialog.getActionButton());
    EXPECT_EQ (dialog.getMessage(), "Second?");
    click (dialog.getActionButton());
    EXPECT_EQ (answers, juce::StringArray ({ "first no", "second yes" }));
    EXPECT_FALSE (dialog.isShowingDialog());

    // Cancel calls a question's cancel callback once; text inputs have none.
    dialog.showConfirm ("Q", "M", "go", [&] { answers.add ("yes"); }, [&] { answers.add ("no"); });
    click (dialog.getCancelButton());
    // Two answers were there before, so a size of 3 means that exactly one callback ran, and the
    // entry at index 2 shows it was the cancel one.
    EXPECT_EQ (answers.size(), 3);
    EXPECT_EQ (answers[2], "no");
}

TEST (PresetBrowserDialogs, aChangeTheDiskRefusesSaysWhyAndListsNothingNew)
{
    // A step of file writing at which an error is raised, the error number, and the cause the user
    // must read for it.
    struct Refusal
    {
        ppm::FileWriteFault::Step step;
        int error;
        const char* because;
    };
    const Refusal refusalsOfTheDisk[] = { { ppm::FileWriteFault::Step::write, ENOSPC, ": the disk may be full." },
                                          { ppm::FileWriteFault::Step::create, EROFS, ": the folder is not writable." } };

    // A user action that writes to disk. Its title is expected on the error dialog, and run must
    // take the action all the way to the write, answering the questions on its way.
    struct Action
    {
        const char* title;
        const char* failure; // the message without its cause
        std::function<void (BrowserFixture&, FakeFileDialogs&)> run;
    };
    const Action actions[] = {
        { "Save preset", "Could not save the preset \"Alpha\"", [] (BrowserFixture& f, FakeFileDialogs&)
          {
              f.panel().savePresetWithOverwriteCheck ("Alpha", f.packFolder ("Deep Cuts"));
              // Alpha exists already, so this click answers the overwrite question; without it
              // nothing would be written and no fault met.
              click (f.dialog().getActionButton());
          } },
        { "Create preset pack", "Could not create the preset pack \"Fresh\"", [] (BrowserFixture& f, FakeFileDialogs&)
          {
              click (f.panel().createPackButton);
              f.answerText ("Fresh");
          } },
        { "Rename preset pack", "Could not rename the preset pack \"Deep Cuts\"", [] (BrowserFixture& f, FakeFileDialogs&)
          {
              f.panel().showRenamePackDialog (f.pack ("Deep Cuts"));
              f.answerText ("Shallow Cuts");
          } },
        { "Hide preset pack", "Could not hide the preset pack \"Deep Cuts\"", [] (BrowserFixture& f, FakeFileDialogs&)
          {
              auto& card = f.packCard ("Deep Cuts");
              // The pointer enters the card before its eye button is clicked, as it would with a
              // real mouse. The message loop runs inside the action, so that work waiting there
              // still meets the fault.
              card.mouseEnter (mouseEventOn (card));
              click (card.getEyeButton());
              pumpMessages (10);
          } },
        { "Colour tag", "Could not tag the preset \"Alpha\"", [] (BrowserFixture& f, FakeFileDialogs&)
          {
              click (*f.presetRow ("Alpha").getColourButton());
              click (f.panel().presetRedButton);
          } },
        { "Choose pack image", "Could not use \"cover.png\" as the pack image", [] (BrowserFixture& f, FakeFileDialogs& dialogs)
          {
              f.panel().choosePackImage (f.pack ("Deep Cuts"));
              dialogs.answer ({ f.folder.root.getChildFile ("pictures/cover.png") });
          } },
        { "Export preset pack", "Could not export the preset pack \"Deep Cuts\"", [] (BrowserFixture& f, FakeFileDialogs& dialogs)
          {
              f.panel().exportPack (f.pack ("Deep Cuts"));
              dialogs.answer ({ f.folder.root.getChildFile ("out/Deep Cuts.zzorv") });
          } },
    };

    BrowserFixture fixture;
    FakeFileDialogs dialogs;
    picture_test::write (fixture.folder.root.getChildFile ("pictures/cover.png"), picture_test::png (30, 20, juce::Colours::teal));
    // The export's target exists beforehand, so the snapshot also proves that a failed export
    // leaves the older archive as it was.
    writeBytes (fixture.folder.root.getChildFile ("out/Deep Cuts.zzorv"), "an archive made before");
    // Taken once and used for all 14 runs (2 refusals times 7 actions). They share one fixture, so
    // each run relies on the one before having changed nothing.
    const auto before = snapshot (fixture.folder.root);
    const auto rows = fixture.presetRows();
    const auto cards = fixture.packCards();

    for (const auto& refusal : refusalsOfTheDisk)
    {
        for (const auto& action : actions)
        {
            SCOPED_TRACE (juce::String (action.title) + refusal.because);
            {
                // The fault lasts until the inner block ends. The action has to finish within it,
                // and the checks and the snapshot below work without it.
                const ppm::FileWriteFault fault (refusal.step, refusal.error);
                action.run (fixture, dialogs);
            }

            EXPECT_EQ (fixture.dialog().getTitle(), action.title);
            // The two parts make one sentence, such as: Could not save the preset "Alpha": the
            // disk may be full. One side has to be a juce::String, as two character pointers can't
            // be added.
            EXPECT_EQ (fixture.dialog().getMessage(), action.failure + juce::String (refusal.because));
            click (fixture.dialog().getActionButton());
            EXPECT_FALSE (fixture.dialog().isShowingDialog());

            EXPECT_EQ (snapshot (fixture.folder.root), before);
            EXPECT_EQ (fixture.presetRows(), rows);
            EXPECT_EQ (fixture.packCards(), cards);
        }
    }
}
