// The browser's dialogs: saving with the overwrite question, creating, renaming and deleting packs,
// deleting presets, and the warnings and failure reports (a failed load's too).
#include "presets/DisplayName.h"
#include "presets/PackNames.h"
#include "presets/PresetFileFormat.h"
#include "presets/RegularFile.h"
#include "presets/browser/CountText.h"
#include "presets/browser/DialogNames.h"
#include "presets/browser/FailureMessage.h"
#include "presets/browser/PresetBrowserImpl.h"

namespace plain_preset_manager::gui::presets
{
using Impl = PresetBrowserComponent::Impl;
using Part = ConfirmCancelPanel::Part;
using plain_preset_manager::presets::FileFailure;

namespace
{
// What stands in the way of loading a listed preset, looked up after the library said no.
juce::String whyNotLoadable (const juce::File& file)
{
    // The order matters: a missing file would fail the later tests as well, and would then be
    // reported with the wrong reason.
    if (! file.exists())
        return "its file no longer exists";

    // No regular file (a folder, a FIFO), or one this user may not read.
    if (! plain_preset_manager::presets::RegularFile::exists (file) || ! file.hasReadAccess())
        return "its file cannot be read";

    if (file.getSize() == 0)
        return "its file is empty";

    // The file exists, can be read and has content, so what is left to name is the content itself.
    return "its file is not a valid preset";
}

// The end of the sentence that says why a pack could not be deleted.
juce::String whyPackStays (FileFailure failure)
{
    // The result is appended directly to the quoted pack name, so each reason brings its own colon
    // and full stop. Failures without a reason worth telling get the bare full stop.
    switch (failure)
    {
        case FileFailure::notWritable: return ": its folder is read-only, or you may not change it.";
        case FileFailure::busy: return ": its folder is in use (another program holds it, or it is a mount point).";
        case FileFailure::noSpace: return ": the disk is full.";
        case FileFailure::damaged:
        case FileFailure::cancelled:
        case FileFailure::other:
        case FileFailure::none: break;
    }
    return ".";
}
} // namespace

using plain_preset_manager::presets::displayName;

// Reports go through the panel's queue, since one pass of tellNamesLeftOut can make several in a
// row.
void Impl::reportFailure (const juce::String& title, const juce::String& message)
{
    dialogPanel.queueInfo (title, message, "continue");
}

// The message is a finished string before it is queued. A composer may therefore capture
// references that hold just for the length of this call, as the name checks in the pack dialogs do
// with self.
void Impl::reportFailure (const juce::String& title, const ComposeWithNames& compose)
{
    reportFailure (title, fitted (compose));
}

// The part says where the text will stand, because a title and a message have different room for
// names. Callers that compose a title pass Part::title.
juce::String Impl::fitted (const ComposeWithNames& compose, ConfirmCancelPanel::Part part) const
{
    return withNamesFitted (dialogPanel, part, compose);
}

void Impl::reportLoadFailure (const PresetInfo& preset)
{
    // The reason is looked up while the capture is made, so it describes the file as it was right
    // after the failed load and before the rescan below.
    reportFailure ("Load preset", [name = preset.name, why = whyNotLoadable (preset.file)] (const DialogNames& names)
                   { return "Could not load the preset " + names.quoted (name) + ": " + why + "."; });

    // The list may be out of date. The rescan rebuilds every row, so it can't run inside the click of one.
    juce::MessageManager::callAsync (guarded ([] (Impl& self) { self.manager.reloadDatabase(); }));
}

// Runs after each reading of the library, so it remembers each folder and name pair it has told. A
// folder is reported again when at least one of its names is new, and the count then covers them
// all: with two names told and a third appearing, the message says 3.
void Impl::tellNamesLeftOut()
{
    for (const auto& leftOut : manager.getNamesLeftOut())
    {
        const auto folder = leftOut.folder.getFullPathName();
        auto anyNew = false;
        // The insertion stands to the left of the "or" so that it runs for each name. The other
        // way round, the names after the first new one would not be recorded, and the next rescan
        // would report the folder again.
        for (const auto& name : leftOut.names)
            anyNew = namesLeftOutTold.emplace (folder, name).second || anyNew;
        if (! anyNew)
            continue;

        const auto count = countText ((juce::int64) leftOut.names.size());
        const auto one = leftOut.names.size() == 1;
        // Left-out pack folders lie in the presets folder itself, so that message names no pack.
        // Left-out presets are reported with the name of the pack folder that holds them.
        if (leftOut.packFolders)
            reportFailure ("Preset library", one ? "1 pack folder in the presets folder is not listed: its name cannot be read."
                                                 : count + " pack folders in the presets folder are not listed: their names cannot be read.");
        else
            reportFailure ("Preset library", [one, count, packName = leftOut.folder.getFileName()] (const DialogNames& names)
            {
                const auto pack = names.quoted (packName);
                return one ? "1 preset in the pack " + pack + " is not listed: its file name cannot be read."
                           : count + " presets in the pack " + pack + " are not listed: their file names cannot be read.";
            });
    }
}

void Impl::showReadOnlyWarning (const juce::String& name)
{
    dialogPanel.showInfo ("Read-only preset content",
                          fitted ([name] (const DialogNames& names) { return names.quoted (name) + " is read-only and cannot be modified or deleted."; }),
                          nullptr, "cancel");
}

//==============================================================================
void Impl::showSaveDialog()
{
    // This step asks just for the name. A name that is not empty goes on to the save overlay, and
    // an empty one ends the save without a message.
    dialogPanel.showTextInput ("Save preset", "Preset name", {}, "continue",
                               guarded ([] (Impl& self, const juce::String& name)
                               {
                                   if (name.isNotEmpty())
                                       self.saveOverlay.open (name);
                               }),
                               nullptr);
}

// Decides between a warning, a question and a direct save. The pack is given by its folder and
// looked up here, because pack records do not outlast a rescan. If no listed pack has that folder,
// nothing happens.
void Impl::savePresetWithOverwriteCheck (const juce::String& name, const juce::File& packFolder)
{
    const auto* pack = findPackByFolder (packFolder);
    if (pack == nullptr)
        return;

    // Protection is tested before the name, so the user is not asked about overwriting a preset in
    // a pack that can't be written to.
    if (manager.isProtectedPack (*pack))
    {
        showReadOnlyWarning (pack->name);
        return;
    }

    if (manager.presetExistsInPack (name, *pack))
    {
        // The answer comes later, so the callback holds copies of the name and the folder, and
        // savePresetInto finds the pack again.
        dialogPanel.showConfirm ("Overwrite preset",
                                 fitted ([name] (const DialogNames& names)
                                         { return "The preset " + names.quoted (name) + " already exists in this pack. Do you want to overwrite it?"; }),
                                 "continue",
                                 guarded ([name, packFolder] (Impl& self) { self.savePresetInto (name, packFolder, true); }),
                                 nullptr);
        return;
    }

    savePresetInto (name, packFolder, false);
}

// The overwrite flag is true just when the user has confirmed the question. Without that, the
// manager is told not to overwrite.
void Impl::savePresetInto (const juce::String& name, const juce::File& packFolder, bool overwrite)
{
    // The pack may have gone while the question was open.
    const auto* pack = findPackByFolder (packFolder);
    if (pack == nullptr)
        return;

    // The failure is read in the capture, straight after the save that caused it, and travels with
    // the message as a copy.
    if (! manager.savePreset (name, *pack, overwrite))
        reportFailure ("Save preset", [name, failure = manager.getLastFailure()] (const DialogNames& names)
                       { return failureMessage ("Could not save the preset " + names.quoted (name), failure); });
}

//==============================================================================
juce::String Impl::checkPackName (const juce::String& name, const DialogNames& names) const
{
    // An empty result means the name may be used; otherwise the result is the sentence to show.
    // The tests ignore surrounding spaces and case, so " Thumbnail " becomes "thumbnail" and is
    // refused. A name such as ".drafts" is refused for its leading dot.
    const auto trimmed = name.trim();
    const auto lower = trimmed.toLowerCase();
    const auto& options = manager.getOptions();

    // Names the lists hide, the INIT pseudo-pack, the stock packs, and names that would make a
    // hidden folder or climb out of the presets folder.
    const auto reserved = trimmed.startsWithChar ('.') || lower == "sequencer" || lower == "thumbnail" || lower == "thumbnails"
                       || trimmed.equalsIgnoreCase (options.initPresetName) || options.stockPacks.contains (trimmed, true);
    if (reserved)
        return names.quoted (trimmed) + " can't be used as a pack name. Please choose another name.";

    return {};
}

// Applies the rules for a new name first, then looks for a clash with a folder that is already
// there. As with checkPackName, an empty result means there is no objection.
juce::String Impl::checkPackRename (const juce::String& name, const juce::File& renamedFolder, const DialogNames& names) const
{
    if (const auto problem = checkPackName (name, names); problem.isNotEmpty())
        return problem;

    // A pack whose name differs only by trailing spaces or dots counts as one of that name.
    const auto trimmed = name.trim();
    // The clash is looked for under the sanitised name, because that is the name the folder would
    // get on disk.
    const auto folder = plain_preset_manager::presets::PackNames::folderFor (manager.getOptions().presetsFolder,
                                                                            plain_preset_manager::presets::sanitiseFileName (trimmed));
    // The pack's own folder is no clash, so a new name that leads back to the same folder is let
    // through.
    if (folder.exists() && folder != renamedFolder)
        return "A preset pack named " + names.quoted (trimmed) + " already exists.";

    return {};
}

void Impl::showCreatePackDialog()
{
    dialogPanel.showTextInput ("Create preset pack", "Type the pack name", {}, "create",
                               guarded ([] (Impl& self, const juce::String& name)
                               {
                                   if (name.isEmpty())
                                       return;

                                   // The check runs twice on a bad name: here to learn whether
                                   // there is a problem, then inside the report to word the
                                   // sentence with names fitted to the dialog.
                                   if (self.checkPackName (name).isNotEmpty())
                                       self.reportFailure ("Create preset pack", [&self, name] (const DialogNames& names) { return self.checkPackName (name, names); });
                                   else if (! self.manager.createPack (name))
                                       self.reportFailure ("Create preset pack", [name, failure = self.manager.getLastFailure()] (const DialogNames& names)
                                       { return failureMessage ("Could not create the preset pack " + names.quoted (name), failure); });
                               }),
                               nullptr);
}

void Impl::showRenamePackDialog (const PackInfo& pack)
{
    // The record is used just until the dialog opens. The callback keeps the folder and finds the
    // pack by it when the user confirms.
    if (manager.isProtectedPack (pack))
    {
        showReadOnlyWarning (pack.name);
        return;
    }

    // The field starts with the name as it is shown: one line, no longer than the field takes.
    // Confirming it unchanged keeps the stored name, which may differ from what the field showed.
    const auto shownName = displayName (pack.name, ConfirmCancelPanel::maxInputLength);
    dialogPanel.showTextInput ("Rename preset pack", "Type the new pack name", shownName, "rename",
                               guarded ([folder = pack.folder, shownName] (Impl& self, const juce::String& name)
                               {
                                   // The pack may have left the library while the dialog was open,
                                   // in which case the lookup gives null and the rename ends
                                   // quietly.
                                   const auto* target = self.findPackByFolder (folder);
                                   if (name.isEmpty() || target == nullptr || name == target->name || name == shownName)
                                       return;

                                   // The old name is copied before renamePack runs, as the record
                                   // behind target may not outlast that call. The failure report
                                   // names the pack by this copy.
                                   if (self.checkPackRename (name, folder).isNotEmpty())
                                       self.reportFailure ("Rename preset pack", [&self, name, folder] (const DialogNames& names)
                                                           { return self.checkPackRename (name, folder, names); });
                                   else if (const auto oldName = target->name; ! self.manager.renamePack (*target, name))
                                       self.reportFailure ("Rename preset pack", [oldName, failure = self.manager.getLastFailure()] (const DialogNames& names)
                                       { return failureMessage ("Could not rename the preset pack " + names.quoted (oldName), failure); });
                               }),
                               nullptr);
}

void Impl::deletePack (const PackInfo& pack)
{
    // A pack whose folder is no longer a directory gets the same warning as a protected one.
    if (manager.isProtectedPack (pack) || ! pack.folder.isDirectory())
    {
        showReadOnlyWarning (pack.name);
        return;
    }

    // One composer serves the question, the progress display and the failure report, so the three
    // carry the same title.
    const auto title = [name = pack.name] (const DialogNames& names) { return "Delete pack " + names.shown (name); };
    dialogPanel.showConfirm (fitted (title, Part::title), "Are you sure you want to delete this preset pack?", "delete",
                             guarded ([copy = pack, title] (Impl& self)
                             {
                                 // The pack leaves the lists at once; its files go in the background.
                                 const auto task = std::make_shared<int> (0);
                                 // The task number is known once showTask returns, after the
                                 // completion callback has been built. Both sides share one
                                 // integer, so the callback can read the number later. This relies
                                 // on the completion arriving after the assignment below; until
                                 // then the integer is 0.
                                 auto progress = self.manager.deletePackInBackground (copy, self.guarded ([task, title, name = copy.name] (Impl& panel, FileFailure failure)
                                 {
                                     panel.tasks.finished (*task);
                                     // A deletion that was cancelled is no failure and ends
                                     // without a report.
                                     if (failure != FileFailure::none && failure != FileFailure::cancelled)
                                         panel.reportFailure (panel.fitted (title, Part::title), [name, failure] (const DialogNames& names)
                                                              { return "Could not delete the preset pack " + names.quoted (name) + whyPackStays (failure); });
                                 }));
                                 *task = self.showTask (self.fitted (title, Part::title), std::move (progress), copy.name);
                                 // Indices shift when a pack leaves the list, so the selection
                                 // goes back to the start. If the first record is a hidden or INIT
                                 // pack, getSelectedPack moves on to the next eligible one.
                                 self.selectedPackIndex = 0;
                                 self.repaint();
                             }),
                             nullptr);
}

void Impl::setPackShown (const PackInfo& pack, bool shown)
{
    // The record goes with the rescan that a successful change makes.
    const auto name = pack.name;
    // The outcome is read from getLastFailure, where none stands for success. The name was copied
    // above because the report may be made after the record is gone.
    manager.setPackActive (pack, shown);
    if (const auto failure = manager.getLastFailure(); failure != plain_preset_manager::presets::FileFailure::none)
        reportFailure (shown ? "Show preset pack" : "Hide preset pack", [name, shown, failure] (const DialogNames& names)
                       { return failureMessage ("Could not " + juce::String (shown ? "show" : "hide") + " the preset pack " + names.quoted (name), failure); });
}

// Prefers the preset the browser points at, taking the first match in pack order, and falls back
// to the manager's current preset. The two can differ after the host has pointed the browser at
// another preset.
void Impl::deleteCurrentPreset()
{
    const PresetInfo* target = nullptr;
    if (referencePresetId.isNotEmpty() || referencePresetPath.isNotEmpty())
        for (const auto& pack : manager.getPacks())
            for (const auto& preset : pack.presets)
                if (target == nullptr && matchesReference (preset))
                    target = &preset;

    if (target == nullptr)
        target = manager.getCurrentPreset();
    // With no preset, or one whose file is already gone, there is nothing to ask about.
    if (target == nullptr || ! target->file.existsAsFile())
        return;

    if (manager.isProtectedPreset (*target))
    {
        showReadOnlyWarning (target->name);
        return;
    }

    // The target points into the manager's lists, which a rescan can replace while the question is
    // open. The callback therefore takes copies of the file and the name.
    dialogPanel.showConfirm (deletePresetTitle (target->name), "Are you sure you want to delete this preset?", "delete",
                             guarded ([file = target->file, name = target->name] (Impl& self) { self.deletePresetFile (file, name); }),
                             nullptr);
}

// Runs after the user has confirmed, so the preset is looked up anew by its file. A listed one is
// deleted through the manager.
void Impl::deletePresetFile (const juce::File& file, const juce::String& name)
{
    const PresetInfo* listed = nullptr;
    for (const auto& pack : manager.getPacks())
        for (const auto& preset : pack.presets)
            if (listed == nullptr && preset.file == file)
                listed = &preset;

    auto deleted = false;
    if (listed != nullptr)
    {
        // The records may have been replaced after this call, so listed must not be read below it.
        // The report uses the name that was passed in.
        deleted = manager.deletePreset (*listed); // rescans, deleted or not
    }
    else
    {
        // The file is no longer in the lists, so it is deleted directly, and the rescan that
        // deletePreset would have made is asked for here.
        deleted = file.deleteFile();
        manager.reloadDatabase();
    }

    if (! deleted)
        reportFailure (deletePresetTitle (name), [name] (const DialogNames& names) { return "Could not delete the preset " + names.quoted (name) + "."; });
}

// Gives the question and the failure report the same title, with the name shortened to the room a
// title has.
juce::String Impl::deletePresetTitle (const juce::String& name) const
{
    return fitted ([name] (const DialogNames& names) { return "Delete preset " + names.shown (name); }, Part::title);
}
} // namespace plain_preset_manager::gui::presets
