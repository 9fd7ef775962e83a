#include "presets/PackArchive.h"

#include "presets/PresetDatabaseScanner.h"
#include "presets/PresetFileFormat.h"
#include "presets/PresetManager.h"

#include <memory>
#include <utility>

namespace plain_preset_manager::presets
{
namespace
{
constexpr int archiveCompressionLevel = 9;
constexpr size_t archiveWriteBufferBytes = 16384;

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

    void considerFolder (const juce::File& folder);
    void processNext (size_t index);
    void install (size_t index, bool overwrite);
    void finish();

    juce::WeakReference<PresetManager> manager;
    PresetManager::ImportCallbacks callbacks;
    std::vector<PendingPackImport> pending;
    juce::StringArray rejected;
    std::vector<std::pair<juce::File, ArchiveProblem>> refused;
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

void ImportSession::considerFolder (const juce::File& folder)
{
    auto* library = manager.get();
    if (library == nullptr)
        return;

    const auto wildcard = "*" + library->getOptions().extension;
    if (juce::RangedDirectoryIterator (folder, false, wildcard, juce::File::findFiles) == juce::RangedDirectoryIterator())
        return;

    // A hidden folder would install as a pack the scan never lists.
    const auto name = folder.getFileName();
    if (name.startsWithChar ('.'))
        return;

    if (library->importedPackBelongsToThisPlugin (folder))
        pending.push_back ({ folder, library->getOptions().presetsFolder.getChildFile (name), name });
    else
        rejected.add (name);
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

    if (pending[index].target.exists() && callbacks.askOverwrite != nullptr)
    {
        auto question = std::make_shared<OpenQuestion> (shared_from_this(), index);
        callbacks.askOverwrite (pending[index].name, [question] (bool replace)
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

    const auto record = pending[index];
    const auto& options = library->getOptions();

    if (record.name.equalsIgnoreCase (options.initPresetName))
        return;
    if (PresetDatabaseScanner::indexOfPackNameIgnoreCase (options.stockPacks, record.name) >= 0)
        return;
    for (const auto& pack : library->getPacks())
        if (pack.folder == record.target && library->isProtectedPack (pack))
            return;
    if (record.target.exists() && ! overwrite)
        return;

    if (! PackArchive::installFolder (record.source, record.target))
        return;

    library->copyImportedPackThumbnail (record.source);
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
            for (const auto& [archive, problem] : archives)
                onRefused (archive, problem);
        });
}
} // namespace

//==============================================================================
void clearFolderContents (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::no))
        entry.getFile().deleteRecursively (false);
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

    if (folder.copyDirectoryTo (copied)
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
        if (! archive.existsAsFile() || ! archive.getFileExtension().equalsIgnoreCase (extension))
            continue;

        if (archive.getSize() > limits.archiveBytes)
        {
            session->refused.emplace_back (archive, ArchiveProblem::tooLarge);
            continue;
        }

        const auto baseName = archive.getFileNameWithoutExtension();
        const auto copy = scratch.getNonexistentChildFile (baseName, extension, false);
        if (! archive.copyFileTo (copy))
            continue;

        const auto unpacked = scratch.getNonexistentChildFile (baseName + "_unzipped", {}, false);
        if (const auto problem = PackArchiveReader::unpack (copy, unpacked, limits); problem != ArchiveProblem::none)
        {
            unpacked.deleteRecursively (false);
            session->refused.emplace_back (archive, problem);
            continue;
        }

        session->considerFolder (unpacked);
        for (const auto& entry : juce::RangedDirectoryIterator (unpacked, false, "*", juce::File::findDirectories,
                                                                juce::File::FollowSymlinks::no))
            session->considerFolder (entry.getFile());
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
