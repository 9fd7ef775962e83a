#include "presets/PackExport.h"

#include "presets/FolderEntries.h"
#include "presets/PackArchive.h"
#include "presets/ScratchFolder.h"
#include "presets/TreeCopy.h"
#include "presets/WriteFailureCause.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace plain_preset_manager::presets
{
namespace
{
constexpr int archiveCompressionLevel = 9;
constexpr size_t archiveWriteBufferBytes = 16384;

// Deeper than any pack is laid out; deeper folders are left out and reported.
constexpr int deepestPackFolder = 16;

struct PackFile
{
    juce::File file;
    juce::int64 size = 0;
    juce::int64 modifiedMs = 0;
};

/** A pack file read for the archive. Opened only when the archive needs its bytes (a pack may hold
    thousands of files), only as a regular file reached without a link at its name, and never read
    past the limits: a file that grew after the walk fails the export instead of filling the disk. */
class PackFileStream : public juce::InputStream
{
public:
    /** The archive writer deletes each stream once it has read it: a failure is told through anyFailed. */
    PackFileStream (juce::File fileToRead, juce::int64 maxBytes, juce::int64& bytesLeftInArchive, TaskProgress& progressToShow,
                    const std::function<bool()>& stoppingToAsk, bool& anyFailed)
        : file (std::move (fileToRead)), cap (maxBytes), archiveLeft (bytesLeftInArchive), progress (progressToShow), stopping (stoppingToAsk),
          failureSeen (anyFailed)
    {
    }

    ~PackFileStream() override
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }

    juce::int64 getTotalLength() override { return -1; }
    bool isExhausted() override { return finished; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64) override { return false; }

    int read (void* destination, int maxBytes) override
    {
        if (failed || finished || (stopping != nullptr && stopping()))
            return -1;

        if (descriptor < 0 && ! open())
            return fail();

        for (;;)
        {
            const auto got = ::read (descriptor, destination, (size_t) maxBytes);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return fail();

            if (got == 0)
            {
                finished = true;
                ::close (std::exchange (descriptor, -1));
                progress.done.fetch_add (1, std::memory_order_relaxed);
                return 0;
            }

            position += got;
            archiveLeft -= got;
            if (position > cap || archiveLeft < 0)
                return fail();
            return (int) got;
        }
    }

private:
    bool open()
    {
        descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat info {};
        return descriptor >= 0 && ::fstat (descriptor, &info) == 0 && S_ISREG (info.st_mode);
    }

    int fail()
    {
        failed = true;
        failureSeen = true;
        return -1;
    }

    const juce::File file;
    const juce::int64 cap;
    juce::int64& archiveLeft;
    TaskProgress& progress;
    const std::function<bool()>& stopping;
    bool& failureSeen;
    int descriptor = -1;
    juce::int64 position = 0;
    bool finished = false;
    bool failed = false;
};

/** The pack's own files by their paths in the archive, with what was left out; nothing fits when
    the pack is larger than an archive may be. */
struct Collected
{
    std::map<juce::String, PackFile> files;
    ExportLeftOut leftOut;
    bool opened = false;
    bool tooLarge = false;
};

Collected collect (const PackExport& request)
{
    Collected result;
    const auto rootName = request.packFolder.getFileName();
    juce::int64 total = 0;

    const auto add = [&] (const juce::File& file, const juce::String& storedPath, juce::int64 size, juce::int64 modifiedMs)
    {
        result.files[storedPath] = { file, size, modifiedMs };
        if (size > request.limits.entryBytes)
            result.tooLarge = true;
    };

    // The walk itself is bounded too: a folder of a million entries is no pack.
    const FolderEntries::Limits walkLimits { deepestPackFolder, (size_t) request.limits.entries * 4 };
    const auto walk = FolderEntries::walk (request.packFolder, OpenFolder::Links::follow, walkLimits, [&] (const FolderEntries::Path& path)
    {
        const auto& entry = *path.back();
        const auto text = FolderEntries::textOf (path);

        switch (entry.kind)
        {
            case FolderEntry::Kind::folder:
                if (! text)
                    ++result.leftOut.unreadableNames;
                return text.has_value();

            case FolderEntry::Kind::file:
            {
                if (! text)
                {
                    ++result.leftOut.unreadableNames;
                    return false;
                }

                const auto file = request.packFolder.getChildFile (*text);
                if (::access (file.getFullPathName().toRawUTF8(), R_OK) != 0)
                {
                    ++result.leftOut.unreadable;
                    return false;
                }

                total += entry.size;
                add (file, rootName + "/" + *text, entry.size, entry.modifiedMs);
                return false;
            }

            case FolderEntry::Kind::link:
                ++result.leftOut.links;
                return false;

            case FolderEntry::Kind::other:
                ++result.leftOut.specialFiles;
                return false;
        }
        return false;
    });

    result.opened = walk.opened;
    result.leftOut.unreadable += walk.unreadableFolders;
    result.leftOut.tooDeep += walk.tooDeepFolders;
    if (! walk.complete)
        result.tooLarge = true;

    // The pack's own picture, which lies with the library's other pictures, goes in beside the presets.
    if (request.packImage != juce::File())
    {
        struct stat info {};
        if (::lstat (request.packImage.getFullPathName().toRawUTF8(), &info) == 0)
        {
            if (S_ISLNK (info.st_mode))
                ++result.leftOut.links;
            else if (! S_ISREG (info.st_mode))
                ++result.leftOut.specialFiles;
            else
            {
                const auto storedPath = rootName + "/" + request.packImage.getFileName();
                if (const auto replaced = result.files.find (storedPath); replaced != result.files.end())
                    total -= replaced->second.size;
                total += (juce::int64) info.st_size;
                add (request.packImage, storedPath, (juce::int64) info.st_size,
                     (juce::int64) info.st_mtim.tv_sec * 1000 + info.st_mtim.tv_nsec / 1000000);
            }
        }
    }

    if ((int) result.files.size() > request.limits.entries || total > request.limits.totalBytes)
        result.tooLarge = true;

    return result;
}

// Another export may write the same destination at the same moment: each copies its archive to a
// name of its own beside the destination, and a rename puts one whole archive in place.
FileFailure replaceWithCopy (const juce::File& archive, const juce::File& destination)
{
    static std::atomic<int> serial { 0 };
    const auto parent = destination.getParentDirectory();

    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const auto temporary = parent.getChildFile (".export-" + juce::String (::getpid()) + "-" + juce::String (++serial));
        const auto copied = TreeCopy::copyFile (archive, temporary, false);
        if (copied == TreeCopy::FileCopy::nameTaken)
            continue;
        if (copied == TreeCopy::FileCopy::failed)
            return causeOfFailedWrite (parent, archive.getSize());

        if (std::rename (temporary.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) == 0)
            return FileFailure::none;

        const auto cause = fileFailureFromErrno (errno);
        temporary.deleteFile();
        return cause;
    }
    return FileFailure::busy;
}

PackExportResult::Outcome writeArchive (const PackExport& request, const Collected& collected, const ScratchFolder& scratch,
                                        TaskProgress& progress, const std::function<bool()>& stopping, FileFailure& cause)
{
    progress.enter (TaskProgress::Stage::exporting, (int) collected.files.size());

    juce::int64 bytesLeft = request.limits.totalBytes;
    auto unreadable = false;
    juce::ZipFile::Builder builder;
    for (const auto& [storedPath, packFile] : collected.files)
        builder.addEntry (new PackFileStream (packFile.file, request.limits.entryBytes, bytesLeft, progress, stopping, unreadable),
                          archiveCompressionLevel, storedPath, juce::Time (packFile.modifiedMs));

    const auto archive = scratch.getFolder().getChildFile (request.archiveName + PackArchive::extension);
    auto written = false;
    {
        juce::FileOutputStream out (archive, archiveWriteBufferBytes);
        if (! out.openedOk())
        {
            cause = scratch.causeOfFailedWrite (0);
            return PackExportResult::Outcome::writeFailed;
        }

        written = builder.writeToStream (out, nullptr);
        out.flush();
        if (stopping != nullptr && stopping())
            return PackExportResult::Outcome::stopped;

        if (! written && unreadable)
            return bytesLeft < 0 ? PackExportResult::Outcome::tooLarge : PackExportResult::Outcome::unreadable;
        if (! written || out.getStatus().failed())
        {
            cause = scratch.causeOfFailedWrite (1);
            return PackExportResult::Outcome::writeFailed;
        }
    }

    progress.enter (TaskProgress::Stage::finishing, 0);
    request.destination.getParentDirectory().createDirectory();
    cause = replaceWithCopy (archive, request.destination);
    return cause == FileFailure::none ? PackExportResult::Outcome::exported : PackExportResult::Outcome::writeFailed;
}
} // namespace

PackExportResult PackExport::run (TaskProgress& progress, const std::function<bool()>& stopping) const
{
    PackExportResult result;
    const auto scratch = ScratchFolder::make (scratchRoot, &result.cause);
    if (scratch == nullptr)
    {
        result.outcome = PackExportResult::Outcome::writeFailed;
        return result;
    }

    const auto collected = collect (*this);
    result.leftOut = collected.leftOut;

    if (stopping != nullptr && stopping())
        result.outcome = PackExportResult::Outcome::stopped;
    else if (! collected.opened)
        result.outcome = PackExportResult::Outcome::unreadable;
    else if (collected.tooLarge)
        result.outcome = PackExportResult::Outcome::tooLarge;
    else
        result.outcome = writeArchive (*this, collected, *scratch, progress, stopping, result.cause);

    scratch->remove();
    return result;
}
} // namespace plain_preset_manager::presets
