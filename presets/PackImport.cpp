#include "presets/PackImport.h"

#include "presets/FolderEntries.h"
#include "presets/PackArchive.h"
#include "presets/PackNames.h"
#include "presets/PresetDatabaseScanner.h"
#include "presets/PresetManager.h"
#include "presets/RegularFile.h"
#include "presets/ScratchFolder.h"
#include "presets/TreeCopy.h"
#include "presets/Utf8Text.h"
#include "presets/WholeFolderRemoval.h"

#include <algorithm>
#include <utility>

namespace plain_preset_manager::presets
{
namespace
{
// What keeps an archive file from being unpacked at all.
ArchiveProblem problemWithArchiveFile (const juce::File& archive, const PackArchiveReader::Limits& limits)
{
    // Checked before anything reads the name as text.
    if (! Utf8Text::hasStrictPath (archive))
        return ArchiveProblem::unreadableFileName;
    if (! archive.exists())
        return ArchiveProblem::notFound;
    if (! archive.getFileExtension().equalsIgnoreCase (PackArchive::extension) || ! RegularFile::exists (archive))
        return ArchiveProblem::notAPackArchive;
    if (archive.getSize() > limits.archiveBytes)
        return ArchiveProblem::tooLarge;
    return ArchiveProblem::none;
}

/** What installing the pack in the folder counts as it goes: its picture's bytes and every file's
    bytes as they are copied, then each file as it is synced (see TreeCopy::copy). */
juce::int64 bytesToInstall (const juce::File& folder)
{
    juce::int64 bytes = 0;
    auto pictureFound = false;
    FolderEntries::walk (folder, OpenFolder::Links::never, {}, [&] (const FolderEntries::Path& path)
    {
        const auto& entry = *path.back();
        if (entry.kind != FolderEntry::Kind::file)
            return entry.kind == FolderEntry::Kind::folder;

        bytes += entry.size + TaskProgress::entryWeightBytes;
        if (! pictureFound && path.size() == 1 && entry.name && PackArchive::hasPictureExtension (folder.getChildFile (*entry.name)))
        {
            pictureFound = true;
            bytes += entry.size;
        }
        return false;
    });
    return bytes;
}

void postToMessageThread (std::function<void()> call)
{
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync (std::move (call));
    else
        call();
}

/** The library as an import sees it from its background steps: plain values, renewed on the
    message thread before each run of installs. */
struct LibraryView
{
    PresetLibraryOptions options;
    juce::File scratchRoot, thumbnails;
    std::vector<juce::File> protectedFolders;
    int generation = 0;

    static LibraryView of (const PresetManager& library)
    {
        LibraryView view;
        view.options = library.getOptions();
        view.scratchRoot = library.getTemporaryOperationsFolder();
        view.thumbnails = library.getThumbnailFolder();
        view.generation = library.getDatabaseGeneration();
        for (const auto& pack : library.getPacks())
            if (library.isProtectedPack (pack))
                view.protectedFolders.push_back (pack.folder);
        return view;
    }
};

/** The state of one import, alive until its last step ran. Overwrite answers arrive later than the
    call that started the import, so the steps share it. Its steps run one at a time (each starts
    the next), so its fields need no lock. */
struct ImportSession : std::enable_shared_from_this<ImportSession>
{
    ImportSession (PresetManager& managerToUse, std::shared_ptr<TaskSteps> stepsToUse, PresetManager::ImportCallbacks callbacksToUse)
        : manager (&managerToUse), steps (std::move (stepsToUse)), callbacks (std::move (callbacksToUse)), view (LibraryView::of (managerToUse))
    {
    }

    // Background steps.
    void unpack (const juce::Array<juce::File>& archives);
    void unpackOne (const juce::File& archive, const PackArchiveReader::Limits& limits);
    void considerArchive (const juce::File& archive, const juce::File& unpacked);
    bool considerFolder (const juce::File& archive, const juce::File& folder);
    bool refuseNestedPresets (const juce::File& archive, const juce::File& unpacked, const juce::File& folder);
    ArchiveProblem problemWithPack (const juce::String& name, const juce::File& target) const;
    void installFrom (size_t index);
    void install (size_t index, bool overwrite);
    void finishFiles();

    // Message-thread steps.
    void afterUnpacking();
    void ask (size_t index);
    void finish();
    void finishOnMessageThread (std::optional<PresetManager::PreparedScan> scan);

    // The library went away: nothing reaches it any more, and the scratch folder goes with the session.
    bool stopping() const { return steps->isStopping(); }
    // The user stopped the import: it ends as if nothing more were to come.
    bool cancelled() const { return progress->isCancelled(); }

    // What long file work asks between its chunks.
    std::function<bool()> stopAsked() const
    {
        return [this] { return stopping() || cancelled(); };
    }

    // The bytes of a step that ended before its last (a refused archive, a pack not installed)
    // count as done, so the bar goes on from where the next step starts.
    void countBytesUpTo (juce::int64 bytes)
    {
        if (progress->bytesDone.load (std::memory_order_relaxed) < bytes)
            progress->bytesDone.store (bytes, std::memory_order_relaxed);
    }

    struct Pending
    {
        PendingPackImport pack;
        juce::File archive;
        juce::int64 bytes = 0; // what installing it copies
    };

    struct Refusal
    {
        juce::File archive;
        ArchiveProblem problem;
        juce::String packName;
        FileFailure cause = FileFailure::none;
    };

    juce::WeakReference<PresetManager> manager; // message thread only
    std::shared_ptr<TaskSteps> steps;
    PresetManager::ImportCallbacks callbacks;
    LibraryView view;
    juce::SharedResourcePointer<PresetScanCache> scanCache;
    const std::shared_ptr<TaskProgress> progress = std::make_shared<TaskProgress>();
    const std::shared_ptr<std::atomic<int>> packsFound = std::make_shared<std::atomic<int>> (-1);

    // This import's own folder under the scratch root, made by its first background step.
    std::unique_ptr<ScratchFolder> scratch;
    // What an install stopped half way had staged beside the packs: it goes once the import is over.
    std::vector<std::unique_ptr<StagingFolder>> stoppedCopies;
    std::vector<Pending> pending;
    juce::StringArray rejected;
    std::vector<Refusal> refused;
    bool installed = false;
    bool over = false;
    int installedCount = 0;
};

/** One overwrite question. Its reply may come much later, or never: a dialog that goes away
    drops the reply unanswered, and then the import ends here instead of waiting for ever with
    its files in the scratch folder. */
struct OpenQuestion
{
    OpenQuestion (std::shared_ptr<ImportSession> s, size_t i) : session (std::move (s)), index (i) {}

    ~OpenQuestion()
    {
        if (! answered)
            postToMessageThread ([session = session] { session->finish(); });
    }

    std::shared_ptr<ImportSession> session;
    size_t index;
    bool answered = false;
};

//==============================================================================
void ImportSession::unpack (const juce::Array<juce::File>& archives)
{
    const PackArchiveReader::Limits limits;

    // Each archive is read twice: copied, then unpacked from the copy.
    juce::int64 bytesToRead = 0;
    for (const auto& archive : archives)
        if (problemWithArchiveFile (archive, limits) == ArchiveProblem::none)
            bytesToRead += 2 * archive.getSize();
    progress->enter (TaskProgress::Stage::unpacking, archives.size(), bytesToRead);

    auto why = FileFailure::other;
    scratch = ScratchFolder::make (view.scratchRoot, &why);

    for (const auto& archive : archives)
    {
        if (stopping())
            return;
        if (cancelled())
            break;

        if (const auto problem = problemWithArchiveFile (archive, limits); problem != ArchiveProblem::none)
        {
            refused.push_back ({ problem == ArchiveProblem::unreadableFileName ? juce::File() : archive, problem, {} });
        }
        else if (scratch == nullptr)
        {
            refused.push_back ({ archive, ArchiveProblem::writeFailed, {}, why });
        }
        else
        {
            const auto shareEnd = progress->bytesDone.load (std::memory_order_relaxed) + 2 * archive.getSize();
            const auto pendingBefore = pending.size();
            const auto rejectedBefore = rejected.size();
            const auto refusedBefore = refused.size();
            unpackOne (archive, limits);

            // An archive stopped half way was not looked at whole: nothing of it is reported or installed.
            if (cancelled() || stopping())
            {
                pending.resize (pendingBefore);
                rejected.removeRange (rejectedBefore, rejected.size());
                refused.resize (refusedBefore);
                break;
            }
            countBytesUpTo (shareEnd);
        }

        progress->done.fetch_add (1, std::memory_order_relaxed);
    }

    packsFound->store (pending.empty() ? 0 : 1);
    steps->onMessageThread ([self = shared_from_this()] { self->afterUnpacking(); });
}

void ImportSession::unpackOne (const juce::File& archive, const PackArchiveReader::Limits& limits)
{
    const auto& folder = scratch->getFolder();
    const auto baseName = archive.getFileNameWithoutExtension();

    // A copy of the import's own, which nobody changes while it is read; it goes with the scratch
    // folder, so it is never waited for on the disk.
    const auto copy = folder.getNonexistentChildFile (baseName, PackArchive::extension, false);
    auto copyFailure = FileFailure::none;
    if (TreeCopy::copyFile (archive, copy, true, &copyFailure, stopAsked(), progress.get(), TreeCopy::Kept::whileInUse)
        != TreeCopy::FileCopy::copied)
    {
        if (copyFailure == FileFailure::cancelled)
            return;

        // What no write explains is a file that could not be read.
        const auto cause = scratch->isIntact() ? copyFailure : FileFailure::busy;
        refused.push_back ({ archive, isWriteFailure (cause) ? ArchiveProblem::writeFailed : ArchiveProblem::unreadable, {}, cause });
        return;
    }

    const auto unpacked = folder.getNonexistentChildFile (baseName + "_unzipped", {}, false);
    const auto problem = PackArchiveReader::unpack (copy, unpacked, limits, stopAsked(), progress.get());
    if (problem == ArchiveProblem::none)
    {
        considerArchive (archive, unpacked);
        return;
    }
    if (problem == ArchiveProblem::stopped)
        return; // what it unpacked goes with the scratch folder

    // The unpacking writes through the framework's streams, which keep no errno: the cause is asked
    // of the file system, before the partly unpacked files go, as a full disk shows while they are
    // there. A folder another process took away makes any archive look damaged.
    const auto cause = problem == ArchiveProblem::writeFailed || ! scratch->isIntact() ? scratch->causeOfFailedWrite (1) : FileFailure::damaged;
    WholeFolderRemoval::remove (unpacked, view.scratchRoot);
    refused.push_back ({ archive, cause == FileFailure::busy ? ArchiveProblem::writeFailed : problem, {}, cause });
}

// The unpack folder itself, then each folder directly in it, is a pack when it holds presets.
void ImportSession::considerArchive (const juce::File& archive, const juce::File& unpacked)
{
    const auto rootIsPack = considerFolder (archive, unpacked);
    auto foundPresets = rootIsPack;

    if (const auto entries = FolderEntries::list (unpacked, OpenFolder::Links::never))
    {
        for (const auto& entry : *entries)
        {
            if (entry.kind != FolderEntry::Kind::folder || ! entry.name)
                continue;

            const auto folder = unpacked.getChildFile (*entry.name);
            if (considerFolder (archive, folder))
                foundPresets = true;
            else if (! rootIsPack && refuseNestedPresets (archive, unpacked, folder))
                foundPresets = true;
        }
    }

    if (! foundPresets)
        refused.push_back ({ archive, ArchiveProblem::noPresets, {} });
}

// True when the folder held presets: then it was taken, refused or rejected.
bool ImportSession::considerFolder (const juce::File& archive, const juce::File& folder)
{
    if (! PackArchive::holdsPresets (folder, view.options.extension))
        return false;

    const auto name = folder.getFileName();
    const auto target = PackNames::folderFor (view.options.presetsFolder, name);

    if (const auto problem = problemWithPack (name, target); problem != ArchiveProblem::none)
        refused.push_back ({ archive, problem, name });
    else if (PackArchive::belongsToPlugin (folder, view.options, stopAsked()))
        pending.push_back ({ { folder, target, name }, archive, bytesToInstall (folder) });
    else
        rejected.add (name);

    return true;
}

// Presets below a folder that holds none directly: no pack takes them. Each topmost such folder is
// reported by its path inside the archive.
bool ImportSession::refuseNestedPresets (const juce::File& archive, const juce::File& unpacked, const juce::File& folder)
{
    std::vector<juce::String> nested;
    FolderEntries::walk (folder, OpenFolder::Links::never, {}, [&] (const FolderEntries::Path& path)
    {
        const auto text = FolderEntries::textOf (path);
        if (path.back()->kind != FolderEntry::Kind::folder || ! text)
            return false;

        // The topmost folder of presets is reported; what lies below it is not looked at.
        if (PackArchive::holdsPresets (folder.getChildFile (*text), view.options.extension))
        {
            nested.push_back (*text);
            return false;
        }
        return true;
    });

    std::sort (nested.begin(), nested.end());
    for (const auto& inside : nested)
        refused.push_back ({ archive, ArchiveProblem::nestedTooDeep, folder.getChildFile (inside).getRelativePathFrom (unpacked) });

    return ! nested.empty();
}

// Names that would install a pack the scan never lists, or change one the library keeps.
ArchiveProblem ImportSession::problemWithPack (const juce::String& name, const juce::File& target) const
{
    if (name.startsWithChar ('.'))
        return ArchiveProblem::hiddenName;

    if (name.equalsIgnoreCase (view.options.initPresetName)
        || PresetDatabaseScanner::indexOfPackNameIgnoreCase (view.options.stockPacks, name) >= 0
        || ! PresetDatabaseScanner::listsPackFolderNamed (name))
        return ArchiveProblem::reservedName;

    if (std::find (view.protectedFolders.begin(), view.protectedFolders.end(), target) != view.protectedFolders.end())
        return ArchiveProblem::protectedPack;

    return ArchiveProblem::none;
}

void ImportSession::afterUnpacking()
{
    auto* library = manager.get();
    if (library == nullptr)
        return;

    if (pending.empty())
    {
        finish();
        return;
    }

    view = LibraryView::of (*library);
    juce::int64 bytesToCopy = 0;
    for (const auto& pack : pending)
        bytesToCopy += pack.bytes;
    progress->enter (TaskProgress::Stage::installing, (int) pending.size(), bytesToCopy);
    steps->inBackground ([self = shared_from_this()] { self->installFrom (0); });
}

// Installs one pack after the other until one needs a question, which the message thread asks.
void ImportSession::installFrom (size_t index)
{
    for (; index < pending.size(); ++index)
    {
        if (stopping() || over)
            return;
        if (cancelled())
            break;

        // Looked for again: another instance or process may have installed a pack of that name since.
        auto& pack = pending[index].pack;
        pack.target = PackNames::folderFor (view.options.presetsFolder, pack.name);

        if (callbacks.askOverwrite != nullptr && pack.target.exists())
        {
            steps->onMessageThread ([self = shared_from_this(), index] { self->ask (index); });
            return;
        }

        install (index, true);
    }

    finishFiles();
}

void ImportSession::ask (size_t index)
{
    if (over || manager.get() == nullptr)
        return;

    auto question = std::make_shared<OpenQuestion> (shared_from_this(), index);
    callbacks.askOverwrite (pending[index].pack.name, [question] (bool replace)
    {
        if (std::exchange (question->answered, true))
            return;

        const auto session = question->session;
        const auto next = question->index;
        if (auto* library = session->manager.get())
            session->view = LibraryView::of (*library);

        session->steps->inBackground ([session, next, replace]
        {
            session->install (next, replace);
            session->installFrom (next + 1);
        });
    });
}

void ImportSession::install (size_t index, bool overwrite)
{
    const auto [record, archive, bytes] = pending[index];
    progress->done.store ((int) index + 1, std::memory_order_relaxed);
    if (cancelled())
        return;

    // Not once stopped: the bar never moves on after Cancel.
    const juce::ScopeGuard countWhole { [this, shareEnd = progress->bytesDone.load (std::memory_order_relaxed) + bytes]
                                        {
                                            if (! cancelled())
                                                countBytesUpTo (shareEnd);
                                        } };

    // Checked again: the library may have changed while a question was open.
    if (const auto problem = problemWithPack (record.name, record.target); problem != ArchiveProblem::none)
    {
        refused.push_back ({ archive, problem, record.name });
        return;
    }

    if (record.target.exists() && ! overwrite)
        return; // the user's own answer: nothing to report

    // The picture first: one that does not decode stays out of the pack, and the user hears why it
    // has none; one that does waits beside the thumbnails until the pack is in its place, so that a
    // stop leaves neither. It goes by the pack's name, which may be a pack of the same name the
    // import replaces.
    auto picture = PackArchive::preparePackPicture (record.source, view.thumbnails, record.target.getFileName(), stopAsked(), progress.get());
    if (stopping() || cancelled())
        return;
    if (picture.unreadable != juce::File())
        picture.unreadable.deleteFile();

    auto why = FileFailure::other;
    std::unique_ptr<StagingFolder> stoppedCopy; // gone with this step when the library went away
    if (! PackArchive::installFolder (record.source, record.target, view.scratchRoot, stopAsked(), &why, progress.get(), &stoppedCopy))
    {
        if (stopping())
            return;
        if (cancelled())
            stoppedCopies.push_back (std::move (stoppedCopy));
        else
            refused.push_back ({ archive, ArchiveProblem::writeFailed, record.name, scratch->isIntact() ? why : FileFailure::busy });
        return;
    }

    picture.commit();
    if (picture.unreadable != juce::File())
        refused.push_back ({ archive, ArchiveProblem::unreadablePicture, record.name });
    installed = true;
}

// From the message thread: a question went unanswered, or nothing was found to install.
void ImportSession::finish()
{
    if (over)
        return;

    if (auto* library = manager.get())
        view.generation = library->getDatabaseGeneration();

    steps->inBackground ([self = shared_from_this()] { self->finishFiles(); });
}

void ImportSession::finishFiles()
{
    if (std::exchange (over, true))
        return;

    // What is installed stays: from here on the import only tidies up and shows the new packs.
    if (installed)
        progress->commit();
    progress->enter (TaskProgress::Stage::finishing, 0);

    // The rescan that shows the new packs reads their files here, not on the message thread.
    std::optional<PresetManager::PreparedScan> scan;
    if (installed && ! steps->isStopping())
        scan = PresetManager::prepareScan (view.options, *scanCache, view.generation);

    steps->onMessageThread ([self = shared_from_this(), scan = std::move (scan)]() mutable { self->finishOnMessageThread (std::move (scan)); });

    // What the import unpacked goes right after, still on this thread: nothing of it shows
    // anywhere, and removing thousands of files can wait seconds on a busy disk, which a stopped
    // import does not keep the user waiting for.
    if (scratch != nullptr)
        scratch->remove();
    stoppedCopies.clear();
}

void ImportSession::finishOnMessageThread (std::optional<PresetManager::PreparedScan> scan)
{
    auto* library = manager.get();
    if (library == nullptr)
        return;

    if (scan)
        library->adoptScan (std::move (*scan));

    // Reported once the questions are over: a report shown while a question is open would take
    // the question's place in the browser's one dialog and leave the import waiting.
    if (callbacks.onRejected != nullptr && ! rejected.isEmpty())
        postToMessageThread ([names = rejected, onRejected = callbacks.onRejected]
        {
            for (const auto& name : names)
                onRejected (name);
        });

    if (callbacks.onArchiveRefused != nullptr && ! refused.empty())
        postToMessageThread ([archives = refused, onRefused = callbacks.onArchiveRefused]
        {
            for (const auto& refusal : archives)
                onRefused (refusal.archive, refusal.problem, refusal.packName, refusal.cause);
        });

    if (callbacks.onFinished != nullptr)
        callbacks.onFinished (packsFound->load() == 1);
}
} // namespace

PackImport::Started PackImport::start (PresetManager& library, std::shared_ptr<TaskSteps> steps, const juce::Array<juce::File>& archives,
                                       PackImportCallbacks callbacks)
{
    auto session = std::make_shared<ImportSession> (library, std::move (steps), std::move (callbacks));
    Started started { session->progress, session->packsFound };

    if (archives.isEmpty())
    {
        session->packsFound->store (0);
        session->over = true;
        if (session->callbacks.onFinished != nullptr)
            session->callbacks.onFinished (false);
        return started;
    }

    session->steps->inBackground ([session, archives] { session->unpack (archives); });
    return started;
}
} // namespace plain_preset_manager::presets
