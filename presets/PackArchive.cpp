#include "presets/PackArchive.h"

#include "presets/AtomicFileWrite.h"
#include "presets/FileWriteFault.h"
#include "presets/FolderEntries.h"
#include "presets/LibraryLeftovers.h"
#include "presets/PackPictureReader.h"
#include "presets/PresetFileFormat.h"
#include "presets/RenameWithoutReplacing.h"
#include "presets/TreeCopy.h"
#include "presets/WholeFolderRemoval.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plain_preset_manager::presets
{
namespace
{
const juce::StringArray pictureExtensions { ".png", ".jpg", ".jpeg" };

// The framework takes a socket or a block device for a folder, and follows links when it asks;
// this asks the file system itself.
bool isRealFolder (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode);
}

bool exists (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}

/** Writes a copy of the regular file source into the write, which the caller commits; stops between
    chunks (cancelled) when the watch says so. */
FileFailure writeCopy (AtomicFileWrite& write, const juce::File& source, const ChunkWatch& watch)
{
    const auto in = ::open (source.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0)
    {
        write.abandon (FileFailure::other);
        return FileFailure::other;
    }
    const juce::ScopeGuard closeIn { [in] { ::close (in); } };

    constexpr size_t chunkBytes = 65536;
    juce::HeapBlock<char> buffer (chunkBytes);
    for (;;)
    {
        if (watch.shouldStop())
        {
            write.abandon (FileFailure::cancelled);
            break;
        }

        const auto got = ::read (in, buffer.get(), chunkBytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            write.abandon (FileFailure::other);
            break;
        }
        if (got == 0 || ! write.getStream().write (buffer.get(), (size_t) got))
            break;
        watch.count (got);
    }

    return write.getFailure();
}

/** The regular files directly in the folder whose names are text, in the order it lists them. */
std::vector<juce::File> regularFilesIn (const juce::File& folder)
{
    std::vector<juce::File> files;
    if (const auto entries = FolderEntries::list (folder, OpenFolder::Links::never))
        for (const auto& entry : *entries)
            if (entry.name && entry.kind == FolderEntry::Kind::file)
                files.push_back (folder.getChildFile (*entry.name));
    return files;
}
} // namespace

void clearFolderContents (const juce::File& folder)
{
    // A link to a folder is not one: clearing must never reach a folder somewhere else.
    WholeFolderRemoval::empty (folder);
}

bool ensureRealFolder (const juce::File& folder)
{
    if (isRealFolder (folder))
        return true;

    // A link, a file or anything else that is no folder goes; a link's target stays untouched.
    ::unlink (folder.getFullPathName().toRawUTF8());
    return folder.createDirectory().wasOk() && isRealFolder (folder);
}

//==============================================================================
juce::File PackArchive::withArchiveExtension (const juce::File& destination)
{
    if (destination.getFileExtension().equalsIgnoreCase (extension))
        return destination;
    return destination.withFileExtension (extension);
}

bool PackArchive::installFolder (const juce::File& source, const juce::File& target, const juce::File& workFolder,
                                 const std::function<bool()>& stopping, FileFailure* failure, TaskProgress* progress,
                                 std::unique_ptr<StagingFolder>* stoppedCopy)
{
    const auto tell = [failure] (FileFailure cause)
    {
        if (failure != nullptr)
            *failure = cause;
        return cause == FileFailure::none;
    };
    const auto fail = [&tell] (FileFailure cause) { return tell (cause == FileFailure::none ? FileFailure::other : cause); };

    if (! isRealFolder (source))
        return fail (FileFailure::other);

    // A hidden folder of this install's own beside the target: the same file system, so the last
    // step is a rename, and another process installing the same pack stages in a folder of its own.
    // What a task that died left half done there is finished or undone first.
    const auto parent = target.getParentDirectory();
    parent.createDirectory();
    LibraryLeftovers::recoverPacks (parent);

    auto madeWhy = FileFailure::other;
    auto staging = StagingFolder::make (parent, target.getFileName(), StagingName::Step::incoming, workFolder, &madeWhy);
    if (staging == nullptr)
        return fail (madeWhy);
    // Hidden, so never the name of a pack set aside beside it.
    const auto incoming = staging->getFolder().getChildFile (".copy");

    auto copied = FileFailure::none;
    const auto stopped = [&stopping] { return stopping != nullptr && stopping(); };
    if (! TreeCopy::copy (source, incoming, stopping, &copied, progress) || stopped())
    {
        // Removing thousands of copied files can take seconds: a stop does not wait for it.
        if (stopped() && stoppedCopy != nullptr)
            *stoppedCopy = std::move (staging);
        return fail (stopped() ? FileFailure::cancelled : copied);
    }

    return tell (placeFolder (incoming, target, *staging));
}

FileFailure PackArchive::placeFolder (const juce::File& incoming, const juce::File& target, StagingFolder& staging)
{
    if (const auto injected = FileWriteFault::errorAt (FileWriteFault::Step::rename, target))
        return fileFailureFromErrno (injected);

    const auto* from = incoming.getFullPathName().toRawUTF8();
    const auto* to = target.getFullPathName().toRawUTF8();
    const auto renameWith = [&] (unsigned int flags)
    {
        if (const auto injected = FileWriteFault::errorAt (FileWriteFault::Step::flaggedRename, target))
        {
            errno = injected;
            return false;
        }
        return ::renameat2 (AT_FDCWD, from, AT_FDCWD, to, flags) == 0;
    };

    // One step either way: a new name, or an exchange with what is there (which then leaves with
    // the staging folder), so the name never shows half a pack, and of two installs of one pack at
    // once the later replaces the earlier whole.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        auto placed = renameWith (RENAME_NOREPLACE);
        if (! placed && (errno == EEXIST || errno == ENOTEMPTY))
        {
            placed = renameWith (RENAME_EXCHANGE);
            if (! placed && errno == ENOENT)
                continue; // gone meanwhile: the new name again
        }
        if (placed)
        {
            AtomicFileWrite::syncFolder (target.getParentDirectory());
            FileWriteFault::errorAt (FileWriteFault::Step::placed, target);
            return FileFailure::none;
        }
        if (errno != EINVAL && errno != ENOSYS)
        {
            const auto cause = fileFailureFromErrno (errno);
            return cause == FileFailure::none ? FileFailure::other : cause;
        }
        return placeFolderByRenames (incoming, target, staging);
    }
    return FileFailure::busy;
}

// For a file system that takes neither flag: the old pack steps aside first and comes back when
// the new one can't take its place. It steps into the staging folder under its own name, so that
// after a crash between the two renames it is found there and put back (LibraryLeftovers).
FileFailure PackArchive::placeFolderByRenames (const juce::File& incoming, const juce::File& target, StagingFolder& staging)
{
    const auto placed = [&target] (FileFailure cause)
    {
        if (cause == FileFailure::none)
            FileWriteFault::errorAt (FileWriteFault::Step::placed, target);
        return cause;
    };

    // Another install that takes the place between the look and the rename wins: its pack replaces
    // what was there as this one's would have, and this one reports the library busy.
    const auto takenMeanwhile = [&target] (FileFailure cause) { return cause != FileFailure::none && exists (target) ? FileFailure::busy : cause; };

    if (! exists (target))
        return placed (takenMeanwhile (AtomicFileWrite::moveIntoPlace (incoming, target)));

    // A hidden name could be the copy's own.
    if (target.getFileName().startsWithChar ('.'))
        return FileFailure::other;

    const auto setAside = staging.getFolder().getChildFile (target.getFileName());
    if (std::rename (target.getFullPathName().toRawUTF8(), setAside.getFullPathName().toRawUTF8()) != 0)
    {
        const auto cause = fileFailureFromErrno (errno);
        return cause == FileFailure::none ? FileFailure::other : cause;
    }
    AtomicFileWrite::syncFolder (target.getParentDirectory());
    FileWriteFault::errorAt (FileWriteFault::Step::setAside, target);

    if (const auto cause = AtomicFileWrite::moveIntoPlace (incoming, target); cause != FileFailure::none)
    {
        // Back in its place, never over what took it meanwhile (then it goes with the staging
        // folder, replaced). Should it not go back at all, it waits there for the next tidying up.
        if (renameWithoutReplacing (setAside, target))
            return cause;
        if (exists (target))
            return FileFailure::busy;
        staging.keep();
        return cause;
    }

    // The pack replaced goes with the staging folder.
    return placed (FileFailure::none);
}

bool PackArchive::holdsPresets (const juce::File& folder, const juce::String& presetExtension)
{
    if (const auto entries = FolderEntries::list (folder, OpenFolder::Links::never))
        for (const auto& entry : *entries)
            if (entry.name && entry.kind == FolderEntry::Kind::file && entry.name->endsWithIgnoreCase (presetExtension))
                return true;
    return false;
}

bool PackArchive::belongsToPlugin (const juce::File& folder, const PresetLibraryOptions& options, const std::function<bool()>& stopping)
{
    auto any = false;

    for (const auto& file : regularFilesIn (folder))
    {
        if (! file.getFileName().endsWithIgnoreCase (options.extension))
            continue;
        if (stopping != nullptr && stopping())
            return false;

        const auto root = parseFormattedVarFile (file);
        if (root.isVoid())
            return false;

        auto pluginName = readStringProperty (root, "pluginName", {});
        if (pluginName.isEmpty())
            pluginName = readStringProperty (root, "plugin", {});
        if (pluginName.isEmpty())
            pluginName = readStringProperty (root.getProperty ("state", {}), "pluginName", {});

        if (pluginName != options.pluginName)
            return false;

        any = true;
    }

    return any;
}

bool PackArchive::copyPackPicture (const juce::File& unpackedPackFolder, const juce::File& thumbnails, juce::File* unreadablePicture,
                                   FileFailure* failure, const juce::String& packName)
{
    auto picture = preparePackPicture (unpackedPackFolder, thumbnails, packName);
    const auto installed = picture.commit();
    if (unreadablePicture != nullptr && picture.unreadable != juce::File())
        *unreadablePicture = picture.unreadable;
    if (failure != nullptr)
        *failure = picture.failure;
    return installed;
}

PackArchive::PackPicture PackArchive::preparePackPicture (const juce::File& unpackedPackFolder, const juce::File& thumbnails,
                                                          const juce::String& packName, const std::function<bool()>& stopping,
                                                          TaskProgress* progress)
{
    thumbnails.createDirectory();
    const auto baseName = sanitiseFileName (packName.isNotEmpty() ? packName : unpackedPackFolder.getFileName());

    PackPicture picture;
    for (const auto& image : regularFilesIn (unpackedPackFolder))
    {
        if (! hasPictureExtension (image))
            continue;

        // A picture that does not decode would be drawn in every browser from now on: it stays out.
        if (! PackPictureReader::isReadable (image))
        {
            picture.unreadable = image;
            picture.failure = FileFailure::damaged;
            return picture;
        }

        // The old picture goes only once the new one is in its place.
        picture.destination = thumbnails.getChildFile (baseName + image.getFileExtension().toLowerCase());
        picture.baseName = baseName;
        picture.write = std::make_unique<AtomicFileWrite> (picture.destination);
        picture.failure = writeCopy (*picture.write, image, { stopping, progress });
        if (picture.failure != FileFailure::none)
            picture.write.reset();
        return picture;
    }
    return picture;
}

bool PackArchive::PackPicture::commit()
{
    if (write == nullptr)
        return false;

    const auto committed = write->commit();
    failure = write->getFailure();
    write.reset();
    if (! committed)
        return false;

    deletePackPictures (destination.getParentDirectory(), baseName, destination);
    return true;
}

void PackArchive::deletePackPictures (const juce::File& thumbnails, const juce::String& sanitisedName, const juce::File& keep)
{
    for (const auto& pictureExtension : pictureExtensions)
    {
        const auto image = thumbnails.getChildFile (sanitisedName + pictureExtension);
        if (! image.existsAsFile() || image == keep)
            continue;

        // The same file under two names, as a case-insensitive file system shows one file.
        if (keep != juce::File() && keep.exists() && image.getFileIdentifier() == keep.getFileIdentifier())
            continue;

        image.deleteFile();
    }
}

bool PackArchive::hasPictureExtension (const juce::File& file)
{
    return pictureExtensions.contains (file.getFileExtension().toLowerCase());
}
} // namespace plain_preset_manager::presets
