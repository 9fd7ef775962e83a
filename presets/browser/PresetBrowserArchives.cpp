// The browser's file dialogs (pack images, archive export and import), the import's questions and
// reports, and the colour tags of presets with the colour filter.
#include "presets/PackArchive.h"
#include "presets/PackPictureReader.h"
#include "presets/PresetFileFormat.h"
#include "presets/Utf8Text.h"
#include "presets/browser/CountText.h"
#include "presets/browser/DialogNames.h"
#include "presets/browser/FailureMessage.h"
#include "presets/browser/PresetBrowserImpl.h"

#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plain_preset_manager::gui::presets
{
using Impl = PresetBrowserComponent::Impl;
using Part = ConfirmCancelPanel::Part;
using plain_preset_manager::presets::ArchiveProblem;
using plain_preset_manager::presets::FileFailure;
using plain_preset_manager::presets::isWriteFailure;
using plain_preset_manager::presets::PackExportResult;
using plain_preset_manager::presets::TaskProgress;
using plain_preset_manager::presets::Utf8Text;

namespace
{
// Heads the import's questions, its reports and its progress line; the file dialog in importPacks
// carries a plural title of its own.
constexpr const char* importTitle = "Import preset pack";

constexpr const char* exportTitle = "Export preset pack";
constexpr const char* imageTitle = "Choose pack image";

/** The largest side of a pack picture, in the browser's words. */
juce::String largestPictureSide()
{
    // Built from the reader's own constant, so the two messages that name the limit, in
    // describeRefusal and choosePackImage, follow when that constant changes.
    return countText (plain_preset_manager::presets::PackPictureReader::largestSide) + " pixels";
}

/** Why an archive was not unpacked, in the user's words, each name quoted as names fits it. */
juce::String describeRefusal (const juce::File& archive, ArchiveProblem problem, const juce::String& packName, FileFailure cause, const DialogNames& names)
{
    // A name that is not UTF-8 is never read as text, not even to be quoted.
    if (problem == ArchiveProblem::unreadableFileName)
        return "Could not import a chosen file: its name cannot be read.";

    // Both names are quoted after the check above, since getFileName reads the archive's name as
    // text. The pack's name may be empty here, when the failure came before a pack was known; the
    // sentences that can meet this test packName first.
    const auto name = names.quoted (archive.getFileName());
    const auto pack = names.quoted (packName);
    // A write failure as the cause wins over the problem, whatever its value, because
    // failureMessage can then give the cause. An empty packName means the trouble came while
    // unpacking, a filled one while installing that pack.
    if (isWriteFailure (cause))
        return failureMessage (packName.isEmpty() ? "Could not unpack the archive " + name : "Could not install the pack " + pack + " from " + name,
                               cause);

    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when ArchiveProblem gains a value. Cases that break out of the switch get the general
    // sentence at the end.
    switch (problem)
    {
        case ArchiveProblem::unreadable: return name + " is not a preset pack archive, or it is damaged.";
        case ArchiveProblem::pathOutsideFolder: return "The archive " + name + " was refused: it would write files outside its pack.";
        case ArchiveProblem::symbolicLink: return "The archive " + name + " was refused: it holds a link to a file elsewhere.";
        case ArchiveProblem::tooLarge: return "The archive " + name + " was refused: it is too large to be a preset pack.";
        // Reached when the cause is not one that isWriteFailure accepts, so this sentence has no
        // cause to give.
        case ArchiveProblem::writeFailed:
            return packName.isEmpty() ? "Could not unpack the archive " + name + ": its files could not be written."
                                      : "Could not install the pack " + pack + " from " + name + ": its files could not be written.";
        case ArchiveProblem::invalidName: return "The archive " + name + " was refused: a file in it has a name that cannot be read.";
        case ArchiveProblem::notFound: return "Could not import " + name + ": the file is missing.";
        case ArchiveProblem::notAPackArchive: return name + " is not a preset pack archive.";
        case ArchiveProblem::noPresets: return "The archive " + name + " holds no presets.";
        case ArchiveProblem::nestedTooDeep: return "The folder " + pack + " in " + name + " lies too deep to be a pack and was not installed.";
        case ArchiveProblem::reservedName: return "The pack " + pack + " in " + name + " has a name that is reserved and was not installed.";
        case ArchiveProblem::hiddenName: return "The pack " + pack + " in " + name + " has a hidden name and was not installed.";
        case ArchiveProblem::protectedPack: return "The pack " + pack + " in " + name + " would replace a pack that cannot be changed and was not installed.";
        // Differs from the cases around it: the pack was installed and merely lacks its picture,
        // so the sentence must not say that the import failed.
        case ArchiveProblem::unreadablePicture:
            return "The pack " + pack + " from " + name + " was installed without its picture, which is damaged, larger than " + largestPictureSide()
                 + " on a side, or not a PNG or JPEG picture.";
        // The unreadable file name was answered before the switch and is listed to keep the cases
        // complete; the other two have no sentence of their own and fall to the general one.
        case ArchiveProblem::unreadableFileName:
        case ArchiveProblem::stopped:
        case ArchiveProblem::none: break;
    }
    return "Could not import the archive " + name + ".";
}

/** "1 link", "2 links". */
juce::String count (int n, const juce::String& one, const juce::String& many)
{
    // Singular for exactly one; every other number, zero included, takes the plural: 1 gives "1
    // link", 0 gives "0 links".
    return countText (n) + " " + (n == 1 ? one : many);
}

/** What an export tells the user when it is over, its name quoted as names fits it; nothing for a plain
    success. */
juce::String describeExport (const juce::String& packName, const PackExportResult& result, const DialogNames& names)
{
    const auto pack = names.quoted (packName);
    // Default limits, read so that the message for a pack that is too large quotes their values
    // instead of repeating numbers in the text.
    const auto limits = plain_preset_manager::presets::PackArchiveLimits();

    switch (result.outcome)
    {
        case PackExportResult::Outcome::exported:
        {
            // An export can succeed and still have skipped things. Each kind with a count above
            // zero adds one phrase, and when no phrase was added the result is an empty string,
            // which startExport takes as nothing to report.
            const auto& leftOut = result.leftOut;
            juce::StringArray parts;
            if (leftOut.links > 0) parts.add (count (leftOut.links, "link", "links"));
            if (leftOut.specialFiles > 0) parts.add (count (leftOut.specialFiles, "special file", "special files"));
            if (leftOut.unreadableNames > 0) parts.add (count (leftOut.unreadableNames, "file whose name cannot be read", "files whose names cannot be read"));
            if (leftOut.unreadable > 0) parts.add (count (leftOut.unreadable, "file that cannot be read", "files that cannot be read"));
            if (leftOut.tooDeep > 0) parts.add (count (leftOut.tooDeep, "folder nested too deep", "folders nested too deep"));
            if (parts.isEmpty())
                return {};

            // The last phrase is copied out and removed so that "and" can stand before it. With 2
            // links, 1 special file and 3 unreadable files the list reads "2 links, 1 special file
            // and 3 files that cannot be read"; with the links alone, parts is empty after the
            // removal and the sentence has just "2 links". It must be a copy, since the removal
            // destroys the string in the array.
            const auto last = parts[parts.size() - 1];
            parts.remove (parts.size() - 1);
            return "The pack " + pack + " was exported without " + (parts.isEmpty() ? last : parts.joinIntoString (", ") + " and " + last) + ".";
        }
        case PackExportResult::Outcome::tooLarge:
            // The byte limits are divided as integers by 1024 * 1024, so a limit that is not a
            // whole number of such megabytes is shown rounded down.
            return "The pack " + pack + " was not exported: a pack archive holds at most " + countText (limits.entries) + " files and "
                 + juce::String (limits.totalBytes / (1024 * 1024)) + " MB, " + juce::String (limits.entryBytes / (1024 * 1024)) + " MB a file.";
        case PackExportResult::Outcome::unreadable:
            return "Could not export the preset pack " + pack + ": its files could not be read.";
        // Stopping is not a failure, so it yields the same empty string as a plain success and no
        // report appears.
        case PackExportResult::Outcome::stopped:
            return {};
        case PackExportResult::Outcome::destinationIsFolder:
            return "Could not export the preset pack " + pack + ": the chosen file is a folder.";
        case PackExportResult::Outcome::writeFailed:
            return failureMessage ("Could not export the preset pack " + pack, result.cause);
        // Has no sentence of its own and takes the general one below the switch.
        case PackExportResult::Outcome::refused:
            break;
    }
    return "Could not export the preset pack " + pack + ".";
}

/** A file nobody may write to: its owner made it read-only, so replacing it needs a yes. */
bool isReadOnlyFile (const juce::File& file)
{
    // Judged by the permission bits alone: 0222 covers write permission for owner, group and
    // others, so mode 0444 counts as read-only while 0644 leaves 0200 and does not. stat follows a
    // symbolic link, so its target is what counts. A missing file, a folder or a failing stat
    // gives false, and exportPack then goes on without asking.
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode) && (info.st_mode & 0222) == 0;
}

juce::String withEllipsis (const juce::String& text)
{
    // The character is given as its three UTF-8 bytes with their length, so it does not depend on
    // the encoding in which the compiler reads the source.
    return text + juce::String::fromUTF8 ("\xe2\x80\xa6", 3);
}

/** How far a stage has come: its counts. */
struct StageCounts
{
    // Filled by position, as stage, done, total, both in showTask and in the measuring call there;
    // a change in the order of these fields has to be made in those braces too.
    TaskProgress::Stage stage;
    juce::int64 done, total;
};

/** A line of what the work is doing now. */
juce::String describeProgress (const StageCounts& now, const juce::String& packName, const DialogNames& names)
{
    // Made once for all stages, although waiting, checking and finishing show no counts.
    const auto ofTotal = countOfTotal (now.done, now.total);
    switch (now.stage)
    {
        case TaskProgress::Stage::waiting:    return withEllipsis ("Waiting for other work to finish");
        case TaskProgress::Stage::exporting:  return withEllipsis ("Exporting " + names.quoted (packName)) + " " + ofTotal + " files";
        case TaskProgress::Stage::unpacking:  return withEllipsis ("Unpacking archives") + " " + ofTotal;
        case TaskProgress::Stage::installing: return withEllipsis ("Installing packs") + " " + ofTotal;
        case TaskProgress::Stage::checking:   return withEllipsis ("Checking the picture");
        // Leaves the counts out while total is zero, so a deletion whose size is not known yet
        // shows just the pack's name.
        case TaskProgress::Stage::deleting:   return withEllipsis ("Deleting " + names.quoted (packName)) + (now.total > 0 ? " " + ofTotal : juce::String());
        case TaskProgress::Stage::finishing:  return withEllipsis ("Finishing");
    }
    // Reached if the stage holds a value outside the enumeration; it also gives the function a
    // result on every path.
    return {};
}

bool isText (const char* value)
{
    // Both strnlen calls stop at 4096 bytes, so a very long value is never scanned to its end. A
    // length of 4095 can pass; 4096 or more is refused by the last test even if the bytes examined
    // are valid UTF-8. Null is refused first, which the functions after it rely on.
    return value != nullptr && Utf8Text::isStrict (value, ::strnlen (value, 4096)) && ::strnlen (value, 4096) < 4096;
}

juce::File documentsFolder()
{
    // The framework reads the home folder's name as text without a look at its bytes: a home whose
    // name is not UTF-8 gives the dialogs no start location.
    const auto* home = std::getenv ("HOME");
    // The account database is asked only when HOME is unset; a HOME that is set but unreadable is
    // not replaced by the account's folder. getpwuid can return null, hence the test of account
    // before pw_dir is read, and its record lives in storage that later calls may overwrite, so it
    // is used at once and not kept.
    const auto* account = home == nullptr ? ::getpwuid (::getuid()) : nullptr;
    if (! isText (home != nullptr ? home : account != nullptr ? account->pw_dir : nullptr))
        return {};

    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}
} // namespace

// Opens a dialog and passes its answer to completion, unless a later call has opened another one
// meanwhile. The answer comes through a callback after launch, so callers capture what they need
// by value.
void Impl::startFileDialog (const FileDialogRequest& request, BrowserFileDialog::Completion completion)
{
    // One dialog at a time: a new one closes the one still open, whose answer is then ignored.
    activeFileChooser.reset();
    activeFileChooser = BrowserFileDialog::create();
    // Numbers the dialogs so that an answer can be matched to its own. It has to be raised before
    // launch, since the callback compares its copy with the current number.
    const auto serial = ++fileDialogSerial;

    activeFileChooser->launch (request, guarded ([serial, completion = std::move (completion)] (Impl& self, const juce::Array<juce::File>& chosen)
    {
        // If a second dialog opened while the first was still up, the first holds 1 and the
        // counter stands at 2, so a late answer from the first ends here and leaves
        // activeFileChooser, by now the second dialog, alone.
        if (serial != self.fileDialogSerial)
            return;

        // The finished dialog goes once this call is over, never from inside its own callback.
        if (self.activeFileChooser != nullptr)
            juce::MessageManager::callAsync ([finished = std::shared_ptr<BrowserFileDialog> (std::move (self.activeFileChooser))] {});

        // activeFileChooser has been moved out by now, so a completion that opens another dialog
        // finds it empty and does not destroy the one whose callback is still running.
        if (completion != nullptr)
            completion (chosen);
    }));
}

// Adds a progress line and returns its number, which the caller passes to tasks.finished when the
// work ends. The function given to tasks builds the line's text anew from the current progress
// each time it is called.
int Impl::showTask (const juce::String& title, std::shared_ptr<const TaskProgress> progress, const juce::String& packName)
{
    return tasks.add (title, std::move (progress), [this, packName] (const TaskProgress& progressNow)
    {
        // Braced initialisers run from left to right, so the stage is loaded first and the counts
        // after it. With the acquire load, counts written before a release store of that stage are
        // visible once the stage is. The two counts are separate loads and may be a moment apart.
        const StageCounts now { progressNow.stage.load (std::memory_order_acquire), progressNow.done.load (std::memory_order_relaxed),
                                progressNow.total.load (std::memory_order_relaxed) };

        // The name is fitted to the line of the finished stage, so it keeps its length while the counts grow.
        const auto names = namesFitted (dialogPanel, Part::progressLine, [now, packName] (const DialogNames& atWidth)
                                        { return describeProgress ({ now.stage, now.total, now.total }, packName, atWidth); });
        // At 7 of 120, say, the names were fitted to the line for 120 of 120 and are used here for
        // the line with 7.
        return describeProgress (now, packName, names);
    });
}

//==============================================================================
void Impl::choosePackImage (const PackInfo& pack)
{
    // Asked before the dialog opens, so that nobody picks a file for a pack that cannot take it.
    if (manager.isProtectedPack (pack))
    {
        showReadOnlyWarning (pack.name);
        return;
    }

    startFileDialog ({ imageTitle, {}, "*.png;*.jpg;*.jpeg",
                       juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles },
                     guarded ([folder = pack.folder] (Impl& self, const juce::Array<juce::File>& chosen)
                     {
                         // A cancelled dialog gives an empty list and so an empty File, which is
                         // no existing file and gets no further than the existsAsFile check below.
                         const auto image = chosen.isEmpty() ? juce::File() : chosen.getFirst();
                         if (! Utf8Text::hasStrictPath (image))
                         {
                             // A fixed sentence without the file's name, because a name that is
                             // not valid text must not be quoted.
                             self.reportFailure (imageTitle, "Could not use the chosen file as the pack image: its name cannot be read.");
                             return;
                         }

                         if (! image.existsAsFile() || ! folder.isDirectory())
                             return;

                         // The pack is looked up again by its folder: the dialog may have been
                         // open for long, and the record handed to choosePackImage may have gone
                         // with a rescan. A pack no longer listed ends this quietly.
                         const auto* target = self.findPackByFolder (folder);
                         if (target == nullptr)
                             return;

                         // The picture is decoded whole to see that it is sound, which may take seconds.
                         const auto task = std::make_shared<int> (0);
                         // The completion needs the task's number, but showTask can give one only
                         // after this call has returned the progress. The shared int bridges that:
                         // the completion holds it now and it is filled in below. This relies on
                         // the completion running after that assignment.
                         auto progress = self.manager.setPackThumbnailInBackground (*target, image, self.guarded ([task, image] (Impl& panel, bool installed)
                         {
                             // Comes before the result is looked at, so the progress line goes
                             // away on success and on failure alike.
                             panel.tasks.finished (*task);
                             if (installed)
                                 return;

                             const auto sentence = [image] (const DialogNames& names)
                             { return "Could not use " + names.quoted (image.getFileName()) + " as the pack image"; };
                             // Copied at once into the report below, so the text speaks of this
                             // failure even if the manager has recorded another by the time it is
                             // built.
                             const auto failure = panel.manager.getLastFailure();
                             // A write failure is reported with its cause; every other failure is
                             // put down to the picture, and the sentence says what a usable one
                             // is.
                             if (isWriteFailure (failure))
                                 panel.reportFailure (imageTitle, [sentence, failure] (const DialogNames& names) { return failureMessage (sentence (names), failure); });
                             else
                                 panel.reportFailure (imageTitle, [sentence] (const DialogNames& names)
                                 { return sentence (names) + ": a pack image is an undamaged PNG or JPEG picture of at most " + largestPictureSide() + " on a side."; });
                         }));
                         *task = self.showTask (imageTitle, std::move (progress), {});
                     }));
}

void Impl::exportPack (const PackInfo& pack)
{
    if (manager.isProtectedPack (pack))
    {
        showReadOnlyWarning (pack.name);
        return;
    }

    if (! pack.folder.isDirectory())
        return;

    const auto start = documentsFolder()
                           .getChildFile (plain_preset_manager::presets::sanitiseFileName (pack.name))
                           .withFileExtension (plain_preset_manager::presets::PackArchive::extension);

    // The pattern is written out here and in importPacks, while the suggested name takes its
    // extension from PackArchive::extension; a change to one needs the same change in the others.
    startFileDialog ({ exportTitle, start, "*.zzorv",
                       juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles },
                     guarded ([folder = pack.folder] (Impl& self, const juce::Array<juce::File>& chosen)
                     {
                         // Nothing chosen may come as an empty list or as a list holding an empty
                         // File; both mean there is nothing to export to.
                         if (chosen.isEmpty() || chosen.getFirst() == juce::File())
                             return;

                         const auto* target = self.findPackByFolder (folder);
                         if (target == nullptr)
                             return;

                         // A copy, because target points into the manager's list and the report's
                         // function may run after a rescan has replaced that list.
                         const auto name = target->name;
                         if (! Utf8Text::hasStrictPath (chosen.getFirst()))
                         {
                             self.reportFailure (exportTitle, [name] (const DialogNames& names)
                                                 { return "Could not export the preset pack " + names.quoted (name) + ": the chosen file's name cannot be read."; });
                             return;
                         }

                         // The extension is settled before the read-only check, so the check looks
                         // at the path that will be written, which can differ from the one chosen
                         // in the dialog.
                         const auto destination = plain_preset_manager::presets::PackArchive::withArchiveExtension (chosen.getFirst());
                         // True for a file that does not exist yet as well, so a new archive is
                         // started without a question.
                         if (! isReadOnlyFile (destination))
                         {
                             self.startExport (*target, destination);
                             return;
                         }

                         // The question stays open until it is answered, so its function keeps the
                         // folder and destination by value instead of the pack's record. Declining
                         // needs no action, hence the null at the end.
                         self.dialogPanel.showConfirm (exportTitle,
                                                       self.fitted ([destination] (const DialogNames& names)
                                                                    { return "The file " + names.quoted (destination.getFileName()) + " is read-only. Do you want to replace it?"; }),
                                                       "continue",
                                                       self.guarded ([folder, destination] (Impl& panel)
                                                       {
                                                           // Looked up once more, since the list may have
                                                           // changed while the question was open; a pack that
                                                           // has gone is not exported.
                                                           if (const auto* listed = panel.findPackByFolder (folder))
                                                               panel.startExport (*listed, destination);
                                                       }),
                                                       nullptr);
                     }));
}

void Impl::startExport (const PackInfo& pack, const juce::File& destination)
{
    const auto name = pack.name;
    const auto task = std::make_shared<int> (0);
    // The same order as in choosePackImage: the work starts first because showTask needs its
    // progress, and the shared int carries the number to the completion afterwards.
    auto progress = manager.exportPackInBackground (pack, destination, guarded ([task, name] (Impl& panel, const PackExportResult& result)
    {
        panel.tasks.finished (*task);
        // The first call, with default names, merely tests whether there is something to say:
        // whether the text is empty depends on the outcome and the counts, not on how names are
        // quoted. The text shown comes from the second call, with names fitted to the dialog.
        if (describeExport (name, result, {}).isNotEmpty())
            panel.reportFailure (exportTitle, [name, result] (const DialogNames& names) { return describeExport (name, result, names); });
    }));
    *task = showTask (exportTitle, std::move (progress), name);
}

void Impl::importPacks()
{
    startFileDialog ({ "Import preset packs", documentsFolder(), "*.zzorv",
                       juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                           | juce::FileBrowserComponent::canSelectMultipleItems },
                     guarded ([] (Impl& self, const juce::Array<juce::File>& chosen)
                     {
                         if (! chosen.isEmpty())
                             self.importArchives (chosen);
                     }));
}

// Starts the import and wires up its callbacks. The ones that show a dialog post that work to the
// message thread and look up the weak reference there, so nothing is shown once the browser is
// gone. A rejection or refusal also sets a shared flag, which the check at the end reads to decide
// whether the user has been told anything.
void Impl::importArchives (const juce::Array<juce::File>& archives)
{
    // Questions and reports wait behind whatever dialog is open instead of replacing it.
    const juce::WeakReference<Impl> weak (this);
    const auto reported = std::make_shared<bool> (false);
    const auto task = std::make_shared<int> (0);
    // A shared box for the progress, because the callbacks are handed over before the import
    // returns it. onFinished tests the box for null before asking whether the import was
    // cancelled.
    const auto progress = std::make_shared<std::shared_ptr<const TaskProgress>>();

    PresetManager::ImportCallbacks callbacks;
    callbacks.onRejected = [weak, reported] (const juce::String& packName)
    {
        *reported = true;
        // The name is cleaned while the lambda is made, on the calling thread: "Bass_unzipped" is
        // shown as "Bass".
        juce::MessageManager::callAsync ([weak, name = packName.replace ("_unzipped", {})]
        {
            if (auto* self = weak.get())
                self->dialogPanel.queueInfo (importTitle,
                                             self->fitted ([name] (const DialogNames& names)
                                                           { return "The preset pack " + names.quoted (name) + " you are trying to import does not belong to this plugin."; }),
                                             "continue");
        });
    };

    callbacks.askOverwrite = [weak] (const juce::String& packName, std::function<void (bool)> reply)
    {
        // Answered once at most; dropped unanswered (the browser went away) the library ends the import.
        auto holder = std::make_shared<std::function<void (bool)>> (std::move (reply));
        const auto answer = [holder] (bool replace)
        {
            // The exchange empties the holder before the reply runs, so a second answer, even one
            // given from within the reply, finds null and does nothing. The copies of answer held
            // by the two buttons share one holder.
            if (auto pending = std::exchange (*holder, nullptr))
                pending (replace);
        };

        juce::MessageManager::callAsync ([weak, packName, answer]
        {
            if (auto* self = weak.get())
                self->dialogPanel.queueConfirm (importTitle,
                                                self->fitted ([packName] (const DialogNames& names)
                                                              {
                                                                  return "You are importing the preset pack " + names.quoted (packName)
                                                                       + " which is already present on your system. Do you want to overwrite it?";
                                                              }),
                                                "continue",
                                                [answer] { answer (true); },
                                                [answer] { answer (false); });
        });
    };

    // Sets the flag for every problem, a damaged picture included, although that pack was
    // installed; onFinished looks at packsFound first, so the flag matters only when nothing was
    // found.
    callbacks.onArchiveRefused = [weak, reported] (const juce::File& archive, ArchiveProblem problem, const juce::String& packName, FileFailure cause)
    {
        *reported = true;
        juce::MessageManager::callAsync ([weak, archive, problem, packName, cause]
        {
            if (auto* self = weak.get())
                self->reportFailure (importTitle, [archive, problem, packName, cause] (const DialogNames& names)
                                     { return describeRefusal (archive, problem, packName, cause, names); });
        });
    };

    callbacks.onFinished = [weak, reported, task, progress] (bool packsFound)
    {
        // Touches tasks directly instead of posting, so it relies on being called on the message
        // thread. It stands before the returns below because the progress line has to go however
        // the import ended.
        if (auto* self = weak.get())
            self->tasks.finished (*task);

        // Stopped by the user, who knows why nothing came.
        if (packsFound || (*progress != nullptr && (*progress)->isCancelled()))
            return;

        // Nothing to install. The library posts its reports before this check runs; when none came, say so.
        juce::MessageManager::callAsync ([weak, reported]
        {
            // If the one chosen archive was damaged, its refusal has set the flag and no second
            // message follows; if nothing was reported, this is the only word the user gets.
            if (auto* self = weak.get(); self != nullptr && ! *reported)
                self->dialogPanel.queueInfo (importTitle, "Could not import: the chosen files hold no preset pack.", "continue");
        });
    };

    *progress = manager.importPackArchivesInBackground (archives, std::move (callbacks));
    *task = showTask (importTitle, *progress, {});
}

//==============================================================================
void Impl::updateColourButtons()
{
    // Every button's state is derived from filter.colour, so this is to be called after the filter
    // changes. No notification is sent, as these are not clicks and must not set off the buttons'
    // handlers.
    allColoursButton.setToggleState (! filter.colour.has_value(), juce::dontSendNotification);
    // has_value is tested first so that an unset filter lights none of the four, even if a
    // button's tag were unset too and compared equal.
    for (auto* button : { &greyButton, &yellowButton, &orangeButton, &redButton })
        button->setToggleState (filter.colour.has_value() && filter.colour == button->getTag(), juce::dontSendNotification);

    colourFilterButton.setTag (filter.colour);
    colourFilterButton.setToggleState (filter.colour.has_value(), juce::dontSendNotification);
    // Going from yellow to red leaves the toggle on, and JUCE does not repaint a button whose
    // toggle state stays the same, so the new colour is asked for here.
    colourFilterButton.repaint();
}

void Impl::showPresetColourPanel (const PresetInfo& preset, juce::Point<int> screenPoint)
{
    // The path is kept rather than a reference to the preset, whose record can go with a rescan
    // while the panel is open.
    colourPanelPresetPath = preset.file.getFullPathName();

    // With a null source component, getLocalPoint takes the point as screen coordinates and turns
    // it into this component's own, in which the panel's bounds are set.
    const auto p = getLocalPoint (nullptr, screenPoint);
    presetColourPanel.setBounds (geometry::presetColourPanelBounds (p, getWidth(), getHeight()));

    // Taken from the panel's local bounds, so the panel must have been placed first. The 4 has to
    // agree with the number of buttons in presetColourButtons, which the loop below indexes by
    // position.
    const auto buttons = geometry::colourPanelButtons (presetColourPanel.getLocalBounds(), 4);
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        auto* button = presetColourButtons()[i];
        button->setBounds (buttons[i]);
        button->setToggleState (button->getTag() == preset.colourTag, juce::dontSendNotification);
    }

    // Raised before it is shown, so it appears on top at once; false leaves the keyboard focus
    // where it is.
    presetColourPanel.toFront (false);
    presetColourPanel.setVisible (true);
}

void Impl::setPresetColourTagForFile (const juce::File& file, PresetColourTag tag)
{
    if (file == juce::File())
        return;

    // Finds the preset's current record by its file, as the caller holds no record. The test for
    // null keeps the first match should a file be listed twice.
    const PresetInfo* target = nullptr;
    for (const auto& pack : manager.getPacks())
        for (const auto& preset : pack.presets)
            if (target == nullptr && preset.file == file)
                target = &preset;

    // Closes the panel even when the preset is no longer listed, so it does not stay open for a
    // file that has gone.
    hidePresetColourPanel();
    if (target == nullptr)
        return;

    // The record goes with the rescan that a successful change makes.
    const auto name = target->name;
    // After this call target must not be used, which is why the report takes the copied name.
    // Success or failure is read from getLastFailure straight afterwards, before another operation
    // can replace it.
    manager.setPresetColourTag (*target, tag);
    if (const auto failure = manager.getLastFailure(); failure != FileFailure::none)
        reportFailure ("Colour tag", [name, failure] (const DialogNames& names)
                       { return failureMessage ("Could not tag the preset " + names.quoted (name), failure); });
}

void Impl::hidePresetColourPanel()
{
    // Hiding the panel and clearing its path belong together: showPresetColourPanel sets both, and
    // a path left behind would still name a preset with no panel open for it.
    presetColourPanel.setVisible (false);
    colourPanelPresetPath.clear();
}
} // namespace plain_preset_manager::gui::presets
