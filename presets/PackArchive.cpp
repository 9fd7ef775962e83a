#include "presets/PackArchive.h"

#include "presets/FolderEntries.h"
#include "presets/PackPictureReader.h"
#include "presets/PresetFileFormat.h"
#include "presets/TreeCopy.h"
#include "presets/WholeFolderRemoval.h"
#include "presets/WriteFailureCause.h"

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

bool PackArchive::installFolder (const juce::File& source, const juce::File& target, const std::function<bool()>& stopping,
                                 FileFailure* why)
{
    const auto fail = [why] (FileFailure cause)
    {
        if (why != nullptr)
            *why = cause;
        return false;
    };

    if (! isRealFolder (source))
        return fail (FileFailure::other);

    // A hidden folder of this install's own beside the target: the same file system, so the last
    // step is a rename, and another process installing the same pack stages in a folder of its own.
    // Short names: the target's own may already be as long as a file name can be.
    const auto parent = target.getParentDirectory();
    parent.createDirectory();
    auto pattern = parent.getChildFile (".incoming-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp (pattern.data()) == nullptr)
        return fail (fileFailureFromErrno (errno));

    const juce::File staging (juce::String::fromUTF8 (pattern.data(), (int) pattern.size()));
    const juce::ScopeGuard removeStaging { [staging] { WholeFolderRemoval::remove (staging); } };
    const auto incoming = staging.getChildFile ("pack");

    if (! TreeCopy::copy (source, incoming, stopping) || (stopping != nullptr && stopping()))
    {
        if (stopping != nullptr && stopping())
            return fail (FileFailure::cancelled);
        return fail (causeOfFailedWrite (staging, 1));
    }

    const auto placed = placeFolder (incoming, target);
    return placed == FileFailure::none || fail (placed);
}

FileFailure PackArchive::placeFolder (const juce::File& incoming, const juce::File& target)
{
    const auto* from = incoming.getFullPathName().toRawUTF8();
    const auto* to = target.getFullPathName().toRawUTF8();

    // One step either way: a new name, or an exchange with what is there (which then leaves with
    // the staging folder), so the name never shows half a pack, and of two installs of one pack at
    // once the later replaces the earlier whole.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
            return FileFailure::none;
        if (errno == EEXIST || errno == ENOTEMPTY)
        {
            if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0)
                return FileFailure::none;
            if (errno == ENOENT)
                continue; // gone meanwhile: the new name again
        }
        if (errno != EINVAL && errno != ENOSYS)
            return fileFailureFromErrno (errno);
        return placeFolderByRenames (incoming, target);
    }
    return FileFailure::busy;
}

// For a file system that takes neither flag: the old pack steps aside first and comes back when
// the new one can't take its place.
FileFailure PackArchive::placeFolderByRenames (const juce::File& incoming, const juce::File& target)
{
    if (! exists (target))
        return std::rename (incoming.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0 ? FileFailure::none
                                                                                                               : fileFailureFromErrno (errno);

    const auto previous = WholeFolderRemoval::moveAside (target, ".previous");
    if (! previous)
        return fileFailureFromErrno (errno);

    if (std::rename (incoming.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        const auto cause = fileFailureFromErrno (errno);
        std::rename (previous->getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8());
        return cause;
    }

    WholeFolderRemoval::remove (*previous);
    return FileFailure::none;
}

bool PackArchive::holdsPresets (const juce::File& folder, const juce::String& presetExtension)
{
    if (const auto entries = FolderEntries::list (folder, OpenFolder::Links::never))
        for (const auto& entry : *entries)
            if (entry.name && entry.kind == FolderEntry::Kind::file && entry.name->endsWithIgnoreCase (presetExtension))
                return true;
    return false;
}

bool PackArchive::belongsToPlugin (const juce::File& folder, const PresetLibraryOptions& options)
{
    auto any = false;

    for (const auto& file : regularFilesIn (folder))
    {
        if (! file.getFileName().endsWithIgnoreCase (options.extension))
            continue;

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
                                   const juce::String& packName)
{
    thumbnails.createDirectory();
    const auto baseName = sanitiseFileName (packName.isNotEmpty() ? packName : unpackedPackFolder.getFileName());

    for (const auto& image : regularFilesIn (unpackedPackFolder))
    {
        if (! hasPictureExtension (image))
            continue;

        // A picture that does not decode would be drawn in every browser from now on: it stays out.
        if (! PackPictureReader::isReadable (image))
        {
            if (unreadablePicture != nullptr)
                *unreadablePicture = image;
            return false;
        }

        deletePackPictures (thumbnails, baseName);
        return image.copyFileTo (thumbnails.getChildFile (baseName + image.getFileExtension().toLowerCase()));
    }

    return false;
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
