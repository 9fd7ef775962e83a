#include "presets/PackArchive.h"

#include "presets/PresetDatabaseScanner.h"
#include "presets/PresetFileFormat.h"
#include "presets/PresetManager.h"
#include "presets/RegularFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <utility>

namespace plain_preset_manager::presets
{
namespace
{
constexpr int archiveCompressionLevel = 9;
constexpr size_t archiveWriteBufferBytes = 16384;

// The framework takes a socket or a block device for a folder, and follows links when it asks;
// these ask the file system itself.
bool isRealFolder (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode);
}

bool isFolderOrLinkToOne (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode);
}

// Never follows a link: a real folder is emptied and removed, anything else (a link included) unlinked.
void removeEntry (const juce::File& entry)
{
    if (isRealFolder (entry))
    {
        clearFolderContents (entry);
        ::rmdir (entry.getFullPathName().toRawUTF8());
    }
    else
    {
        ::unlink (entry.getFullPathName().toRawUTF8());
    }
}

bool holdsPresets (const juce::File& folder, const juce::String& extension)
{
    return juce::RangedDirectoryIterator (folder, false, "*" + extension, juce::File::findFiles) != juce::RangedDirectoryIterator();
}

// The pack folder as it is, less what is no regular file: a FIFO would block the copy for ever and a
// device would feed it without end.
bool copyRegularFiles (const juce::File& source, const juce::File& target)
{
    if (target.createDirectory().failed())
        return false;

    for (const auto& entry : juce::RangedDirectoryIterator (source, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();
        const auto copy = target.getChildFile (file.getFileName());

        if (isFolderOrLinkToOne (file))
        {
            if (! copyRegularFiles (file, copy))
                return false;
        }
        else if (RegularFile::exists (file) && ! file.copyFileTo (copy))
        {
            return false;
        }
    }

    return true;
}

// What keeps an archive file from being unpacked at all.
ArchiveProblem problemWithArchiveFile (const juce::File& archive, const PackArchiveReader::Limits& limits)
{
    if (! archive.exists())
        return ArchiveProblem::notFound;
    if (! archive.getFileExtension().equalsIgnoreCase (PackArchive::extension) || ! RegularFile::exists (archive))
        return ArchiveProblem::notAPackArchive;
    if (archive.getSize() > limits.archiveBytes)
        return ArchiveProblem::tooLarge;
    return ArchiveProblem::none;
}

void postToMessageThread (std::function<void()> call)
{
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync (std::move (call));
    else
        call();
}

/** The state of one import, alive until its last step ran. Overwrite answers arrive later than
    the call that started the import, so the steps share it. */
struct ImportSession : std::enable_shared_from_this<ImportSession>
{
    ImportSession (PresetManager& managerToUse, PresetManager::ImportCallbacks callbacksToUse)
        : manager (&managerToUse), callbacks (std::move (callbacksToUse))
    {
    }

    void considerArchive (const juce::File& archive, const juce::File& unpacked);
    bool considerFolder (const juce::File& archive, const juce::File& folder);
    bool refuseNestedPresets (const juce::File& archive, const juce::File& unpacked, const juce::File& folder);
    ArchiveProblem problemWithPack (const PresetManager& library, const juce::String& name, const juce::File& target) const;
    void processNext (size_t index);
    void install (size_t index, bool overwrite);
    void finish();

    struct Pending
    {
        PendingPackImport pack;
        juce::File archive;
    };

    juce::WeakReference<PresetManager> manager;
    PresetManager::ImportCallbacks callbacks;
    std::vector<Pending> pending;
    juce::StringArray rejected;
    std::vector<std::tuple<juce::File, ArchiveProblem, juce::String>> refused;
    bool installed = false;
    bool over = false;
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

// The unpack folder itself, then each folder directly in it, is a pack when it holds presets.
void ImportSession::considerArchive (const juce::File& archive, const juce::File& unpacked)
{
    const auto rootIsPack = considerFolder (archive, unpacked);
    auto foundPresets = rootIsPack;

    for (const auto& entry : juce::RangedDirectoryIterator (unpacked, false, "*", juce::File::findDirectories,
                                                            juce::File::FollowSymlinks::no))
    {
        const auto folder = entry.getFile();
        if (considerFolder (archive, folder))
            foundPresets = true;
        else if (! rootIsPack && refuseNestedPresets (archive, unpacked, folder))
            foundPresets = true;
    }

    if (! foundPresets)
        refused.emplace_back (archive, ArchiveProblem::noPresets, juce::String());
}

// True when the folder held presets: then it was taken, refused or rejected.
bool ImportSession::considerFolder (const juce::File& archive, const juce::File& folder)
{
    auto* library = manager.get();
    if (library == nullptr || ! holdsPresets (folder, library->getOptions().extension))
        return false;

    const auto name = folder.getFileName();
    const auto target = library->getOptions().presetsFolder.getChildFile (name);

    if (const auto problem = problemWithPack (*library, name, target); problem != ArchiveProblem::none)
        refused.emplace_back (archive, problem, name);
    else if (library->importedPackBelongsToThisPlugin (folder))
        pending.push_back ({ { folder, target, name }, archive });
    else
        rejected.add (name);

    return true;
}

// Presets below a folder that holds none directly: no pack takes them. Each topmost such folder is
// reported by its path inside the archive.
bool ImportSession::refuseNestedPresets (const juce::File& archive, const juce::File& unpacked, const juce::File& folder)
{
    auto* library = manager.get();
    if (library == nullptr)
        return false;

    std::vector<juce::File> nested;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findDirectories,
                                                            juce::File::FollowSymlinks::no))
        if (holdsPresets (entry.getFile(), library->getOptions().extension))
            nested.push_back (entry.getFile());

    // A parent's path sorts before its children's.
    std::sort (nested.begin(), nested.end());
    std::vector<juce::File> reported;

    for (const auto& candidate : nested)
    {
        if (std::any_of (reported.begin(), reported.end(), [&] (const juce::File& r) { return candidate.isAChildOf (r); }))
            continue;

        reported.push_back (candidate);
        refused.emplace_back (archive, ArchiveProblem::nestedTooDeep, candidate.getRelativePathFrom (unpacked));
    }

    return ! reported.empty();
}

// Names that would install a pack the scan never lists, or change one the library keeps.
ArchiveProblem ImportSession::problemWithPack (const PresetManager& library, const juce::String& name, const juce::File& target) const
{
    const auto& options = library.getOptions();

    if (name.startsWithChar ('.'))
        return ArchiveProblem::hiddenName;

    if (name.equalsIgnoreCase (options.initPresetName)
        || PresetDatabaseScanner::indexOfPackNameIgnoreCase (options.stockPacks, name) >= 0
        || ! PresetDatabaseScanner::listsPackFolderNamed (name))
        return ArchiveProblem::reservedName;

    for (const auto& pack : library.getPacks())
        if (pack.folder == target && library.isProtectedPack (pack))
            return ArchiveProblem::protectedPack;

    return ArchiveProblem::none;
}

void ImportSession::processNext (size_t index)
{
    auto* library = manager.get();
    if (library == nullptr || over)
        return;

    if (index >= pending.size())
    {
        finish();
        return;
    }

    if (pending[index].pack.target.exists() && callbacks.askOverwrite != nullptr)
    {
        auto question = std::make_shared<OpenQuestion> (shared_from_this(), index);
        callbacks.askOverwrite (pending[index].pack.name, [question] (bool replace)
        {
            if (std::exchange (question->answered, true))
                return;

            const auto session = question->session;
            session->install (question->index, replace);
            session->processNext (question->index + 1);
        });
        return;
    }

    install (index, true);
    processNext (index + 1);
}

void ImportSession::install (size_t index, bool overwrite)
{
    auto* library = manager.get();
    if (library == nullptr || over)
        return;

    const auto [record, archive] = pending[index];

    // Checked again: the library may have changed while a question was open.
    if (const auto problem = problemWithPack (*library, record.name, record.target); problem != ArchiveProblem::none)
    {
        refused.emplace_back (archive, problem, record.name);
        return;
    }

    if (record.target.exists() && ! overwrite)
        return; // the user's own answer: nothing to report

    if (! PackArchive::installFolder (record.source, record.target))
    {
        refused.emplace_back (archive, ArchiveProblem::writeFailed, record.name);
        return;
    }

    // A picture that does not decode leaves the pack too, and the user hears why it has none.
    juce::File unreadablePicture;
    if (! library->copyImportedPackThumbnail (record.source, &unreadablePicture) && unreadablePicture != juce::File())
    {
        record.target.getChildFile (unreadablePicture.getFileName()).deleteFile();
        refused.emplace_back (archive, ArchiveProblem::unreadablePicture, record.name);
    }
    installed = true;
}

void ImportSession::finish()
{
    if (std::exchange (over, true))
        return;

    if (auto* library = manager.get())
    {
        clearFolderContents (library->getTemporaryOperationsFolder());
        if (installed)
            library->reloadDatabase();
    }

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
            for (const auto& [archive, problem, packName] : archives)
                onRefused (archive, problem, packName);
        });
}
} // namespace

//==============================================================================
void clearFolderContents (const juce::File& folder)
{
    // A link to a folder is not one: clearing must never reach a folder somewhere else.
    if (! isRealFolder (folder))
        return;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::no))
        removeEntry (entry.getFile());
}

bool ensureRealFolder (const juce::File& folder)
{
    if (isRealFolder (folder))
        return true;

    // A link, a file or anything else that is no folder goes; a link's target stays untouched.
    ::unlink (folder.getFullPathName().toRawUTF8());
    return folder.createDirectory().wasOk() && isRealFolder (folder);
}

void addFolderToZipBuilder (juce::ZipFile::Builder& builder,
                            const juce::File& rootFolder,
                            const juce::String& rootName,
                            const juce::File& folder)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::no))
    {
        const auto file = entry.getFile();

        if (file.isDirectory())
        {
            addFolderToZipBuilder (builder, rootFolder, rootName, file);
            continue;
        }

        auto storedPath = file.getRelativePathFrom (rootFolder.getParentDirectory()).replaceCharacter ('\\', '/');
        if (! storedPath.startsWith (rootName + "/"))
            storedPath = rootName + "/" + file.getFileName();

        builder.addFile (file, archiveCompressionLevel, storedPath);
    }
}

//==============================================================================
bool PackArchive::exportPack (PresetManager& manager, const PackInfo& pack, const juce::File& destination)
{
    const auto folder = pack.folder;
    const auto name = pack.name;

    if (manager.isProtectedPack (pack) || ! folder.isDirectory())
        return false;

    auto target = destination;
    if (! target.getFileExtension().equalsIgnoreCase (extension))
        target = target.withFileExtension (extension);

    const auto scratch = manager.getTemporaryOperationsFolder();
    clearFolderContents (scratch);

    auto exported = false;
    const auto copied = scratch.getChildFile (folder.getFileName());
    const auto image = manager.findThumbnailForPackName (name);

    if (copyRegularFiles (folder, copied)
        && (! image.existsAsFile() || image.copyFileTo (copied.getChildFile (image.getFileName()))))
    {
        juce::ZipFile::Builder builder;
        addFolderToZipBuilder (builder, copied, copied.getFileName(), copied);

        const auto archive = scratch.getChildFile (sanitiseFileName (name) + extension);
        archive.deleteFile();

        auto written = false;
        {
            juce::FileOutputStream out (archive, archiveWriteBufferBytes);
            if (out.openedOk())
            {
                written = builder.writeToStream (out, nullptr);
                out.flush();
                written = written && out.getStatus().wasOk();
            }
        }

        if (written)
        {
            target.getParentDirectory().createDirectory();
            target.deleteFile();
            exported = archive.copyFileTo (target);
        }
    }

    clearFolderContents (scratch);
    return exported;
}

bool PackArchive::importArchives (PresetManager& manager,
                                  const juce::Array<juce::File>& archives,
                                  PresetManager::ImportCallbacks callbacks)
{
    if (archives.isEmpty())
        return false;

    const auto scratch = manager.getTemporaryOperationsFolder();
    clearFolderContents (scratch);

    auto session = std::make_shared<ImportSession> (manager, std::move (callbacks));
    const PackArchiveReader::Limits limits;

    for (const auto& archive : archives)
    {
        if (const auto problem = problemWithArchiveFile (archive, limits); problem != ArchiveProblem::none)
        {
            session->refused.emplace_back (archive, problem, juce::String());
            continue;
        }

        const auto baseName = archive.getFileNameWithoutExtension();
        const auto copy = scratch.getNonexistentChildFile (baseName, extension, false);
        if (! archive.copyFileTo (copy))
        {
            session->refused.emplace_back (archive, ArchiveProblem::unreadable, juce::String());
            continue;
        }

        const auto unpacked = scratch.getNonexistentChildFile (baseName + "_unzipped", {}, false);
        if (const auto problem = PackArchiveReader::unpack (copy, unpacked, limits); problem != ArchiveProblem::none)
        {
            unpacked.deleteRecursively (false);
            session->refused.emplace_back (archive, problem, juce::String());
            continue;
        }

        session->considerArchive (archive, unpacked);
    }

    if (session->pending.empty())
    {
        session->finish();
        return false;
    }

    session->processNext (0);
    return true;
}

bool PackArchive::installFolder (const juce::File& source, const juce::File& target)
{
    if (! source.isDirectory())
        return false;

    // Hidden siblings of the target: the same file system, so the final steps are plain renames.
    const auto parent = target.getParentDirectory();
    parent.createDirectory();
    const auto incoming = parent.getNonexistentChildFile ("." + target.getFileName() + ".incoming", {}, false);

    if (! source.copyDirectoryTo (incoming))
    {
        incoming.deleteRecursively (false);
        return false;
    }

    if (! target.exists())
    {
        if (incoming.moveFileTo (target))
            return true;

        incoming.deleteRecursively (false);
        return false;
    }

    const auto previous = parent.getNonexistentChildFile ("." + target.getFileName() + ".previous", {}, false);
    if (! target.moveFileTo (previous))
    {
        incoming.deleteRecursively (false);
        return false;
    }

    if (! incoming.moveFileTo (target))
    {
        previous.moveFileTo (target);
        incoming.deleteRecursively (false);
        return false;
    }

    previous.deleteRecursively (false);
    return true;
}
} // namespace plain_preset_manager::presets
