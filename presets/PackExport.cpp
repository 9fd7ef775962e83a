#include "presets/PackExport.h"

#include "presets/AtomicFileWrite.h"
#include "presets/FolderEntries.h"
#include "presets/LibraryLeftovers.h"
#include "presets/PackArchive.h"
#include "presets/ScratchFolder.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace plain_preset_manager::presets
{
namespace
{
constexpr int archiveCompressionLevel = 9;

// Deeper than any pack is laid out; deeper folders are left out and reported.
constexpr int deepestPackFolder = 16;

/** A file of the archive, reached from what the export saw when it began: a pack file by its path
    below the pack folder the walk held open, the pack's picture through the descriptor opened then.
    Another process may install a pack of the same name meanwhile; read by name, the archive would
    mix its files with the ones walked. */
struct PackFile
{
    std::vector<std::string> path;
    std::shared_ptr<const int> opened;
    juce::int64 size = 0;
    juce::int64 modifiedMs = 0;
};

constexpr int packFileFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

std::shared_ptr<const int> holdDescriptor (int descriptor)
{
    return std::shared_ptr<const int> (new int (descriptor), [] (const int* held)
    {
        ::close (*held);
        delete held;
    });
}

// A new descriptor of the pack file, never through a link; -1 when it is gone.
int openPackFile (const OpenFolder& pack, const PackFile& packFile)
{
    if (packFile.opened != nullptr)
        return ::fcntl (*packFile.opened, F_DUPFD_CLOEXEC, 0);
    if (packFile.path.empty())
        return -1;

    OpenFolder inner;
    const auto* folder = &pack;
    for (size_t i = 0; i + 1 < packFile.path.size(); ++i)
    {
        inner = folder->child (packFile.path[i]);
        if (! inner.isOpen())
            return -1;
        folder = &inner;
    }

    const auto& name = packFile.path.back();
    if (name.empty() || name.find ('/') != std::string::npos)
        return -1;
    return ::openat (folder->getDescriptor(), name.c_str(), packFileFlags);
}

/** A pack file read for the archive. Opened only when the archive needs its bytes (a pack may hold
    thousands of files), only as a regular file reached without a link at its name, and never read
    past the limits: a file that grew after the walk fails the export instead of filling the disk. */
class PackFileStream : public juce::InputStream
{
public:
    /** The archive writer deletes each stream once it has read it: a failure is told through anyFailed. */
    PackFileStream (std::function<int()> openFile, juce::int64 maxBytes, juce::int64& bytesLeftInArchive, TaskProgress& progressToShow,
                    const std::function<bool()>& stoppingToAsk, bool& anyFailed)
        : opener (std::move (openFile)), cap (maxBytes), archiveLeft (bytesLeftInArchive), progress (progressToShow), stopping (stoppingToAsk),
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
            progress.addBytes (got);
            if (position > cap || archiveLeft < 0)
                return fail();
            return (int) got;
        }
    }

private:
    bool open()
    {
        descriptor = opener();
        struct stat info {};
        return descriptor >= 0 && ::fstat (descriptor, &info) == 0 && S_ISREG (info.st_mode);
    }

    int fail()
    {
        failed = true;
        failureSeen = true;
        return -1;
    }

    const std::function<int()> opener;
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
    OpenFolder pack;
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

    const auto add = [&] (PackFile packFile, const juce::String& storedPath)
    {
        const auto size = packFile.size;
        result.files[storedPath] = std::move (packFile);
        if (size > request.limits.entryBytes)
            result.tooLarge = true;
    };

    // The walk itself is bounded too: a folder of a million entries is no pack.
    const FolderEntries::Limits walkLimits { deepestPackFolder, (size_t) request.limits.entries * 4 };
    result.pack = OpenFolder::open (request.packFolder, OpenFolder::Links::follow);
    const auto walk = FolderEntries::walk (result.pack, walkLimits, [&] (const FolderEntries::Path& path)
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

                PackFile packFile { {}, nullptr, entry.size, entry.modifiedMs };
                for (const auto* step : path)
                    packFile.path.push_back (step->bytes);
                total += entry.size;
                add (std::move (packFile), rootName + "/" + *text);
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
            // Opened now, and only when it is a regular file: a device is never opened.
            const auto picture = S_ISREG (info.st_mode) ? ::open (request.packImage.getFullPathName().toRawUTF8(), packFileFlags) : -1;
            if (picture >= 0 && (::fstat (picture, &info) != 0 || ! S_ISREG (info.st_mode)))
            {
                ::close (picture);
                ++result.leftOut.specialFiles;
            }
            else if (S_ISLNK (info.st_mode))
                ++result.leftOut.links;
            else if (! S_ISREG (info.st_mode))
                ++result.leftOut.specialFiles;
            else
            {
                const auto storedPath = rootName + "/" + request.packImage.getFileName();
                if (const auto replaced = result.files.find (storedPath); replaced != result.files.end())
                    total -= replaced->second.size;
                total += (juce::int64) info.st_size;
                // One that could not be opened fails the export when its turn comes, as unreadable.
                add ({ {}, picture >= 0 ? holdDescriptor (picture) : nullptr, (juce::int64) info.st_size,
                       (juce::int64) info.st_mtim.tv_sec * 1000 + info.st_mtim.tv_nsec / 1000000 },
                     storedPath);
            }
        }
    }

    if ((int) result.files.size() > request.limits.entries || total > request.limits.totalBytes)
        result.tooLarge = true;

    return result;
}

juce::uint32 littleEndian (const unsigned char* bytes, int count)
{
    juce::uint32 value = 0;
    for (int i = count; --i >= 0;)
        value = (value << 8) | bytes[i];
    return value;
}

// The archive ends in its end-of-central-directory record, which accounts for every entry and for
// every byte before it: what a reader will find is what was written.
bool isWholeArchive (const juce::File& archive, juce::int64 expectedSize, size_t entries)
{
    constexpr juce::int64 endRecordBytes = 22;
    const auto in = ::open (archive.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return false;
    const juce::ScopeGuard closeIn { [in] { ::close (in); } };

    struct stat info {};
    unsigned char record[endRecordBytes] {};
    if (::fstat (in, &info) != 0 || (juce::int64) info.st_size != expectedSize || expectedSize < endRecordBytes
        || ::pread (in, record, sizeof (record), (off_t) (expectedSize - endRecordBytes)) != (ssize_t) sizeof (record))
        return false;

    const auto directoryBytes = (juce::int64) littleEndian (record + 12, 4);
    const auto directoryStart = (juce::int64) littleEndian (record + 16, 4);
    return littleEndian (record, 4) == 0x06054b50 && littleEndian (record + 8, 2) == entries && littleEndian (record + 10, 2) == entries
        && littleEndian (record + 20, 2) == 0 && directoryStart + directoryBytes + endRecordBytes == expectedSize;
}

PackExportResult writeArchive (const PackExport& request, const Collected& collected, TaskProgress& progress,
                               const std::function<bool()>& stopping)
{
    using Outcome = PackExportResult::Outcome;
    const auto failedWith = [] (FileFailure cause) { return PackExportResult { Outcome::writeFailed, cause == FileFailure::none ? FileFailure::other : cause, {} }; };

    // A folder chosen as the destination is the user's, with whatever it holds.
    if (request.destination.isDirectory())
        return { Outcome::destinationIsFolder, FileFailure::none, {} };

    juce::int64 bytesToRead = 0;
    for (const auto& entry : collected.files)
        bytesToRead += entry.second.size;

    progress.enter (TaskProgress::Stage::exporting, (int) collected.files.size(), bytesToRead);
    request.destination.getParentDirectory().createDirectory();
    AtomicFileWrite archive (request.destination);
    auto& out = archive.getStream();
    const auto stopped = [stopping] { return stopping != nullptr && stopping(); };
    out.stopWhen (stopped);

    // Once the disk refuses, the pack's other files are not read and compressed for nothing.
    const std::function<bool()> stoppingOrFailed = [&out, &stopped] { return out.failed() || stopped(); };

    juce::int64 bytesLeft = request.limits.totalBytes;
    auto unreadable = false;
    juce::ZipFile::Builder builder;
    for (const auto& [storedPath, packFile] : collected.files)
        builder.addEntry (new PackFileStream ([&pack = collected.pack, &packFile] { return openPackFile (pack, packFile); }, request.limits.entryBytes, bytesLeft, progress, stoppingOrFailed, unreadable),
                          archiveCompressionLevel, storedPath, juce::Time (packFile.modifiedMs));

    const auto written = builder.writeToStream (out, nullptr);
    if (stopped())
        return { Outcome::stopped, FileFailure::none, {} };

    if (! written && unreadable)
        return { bytesLeft < 0 ? Outcome::tooLarge : Outcome::unreadable, FileFailure::none, {} };
    if (! written || ! archive.sync())
        return failedWith (archive.getFailure());
    if (! isWholeArchive (archive.getTemporaryFile(), out.getPosition(), collected.files.size()))
        return failedWith (FileFailure::other);

    // The last moment a stop still leaves the destination as it was.
    if (stopped())
        return { Outcome::stopped, FileFailure::none, {} };

    progress.enter (TaskProgress::Stage::finishing, 0);
    if (! archive.commit())
        return failedWith (archive.getFailure());

    return { Outcome::exported, FileFailure::none, {} };
}
} // namespace

PackExportResult PackExport::run (TaskProgress& progress, const std::function<bool()>& stopping) const
{
    PackExportResult result;

    const auto collected = collect (*this);
    result.leftOut = collected.leftOut;

    if (stopping != nullptr && stopping())
        result.outcome = PackExportResult::Outcome::stopped;
    else if (! collected.opened)
        result.outcome = PackExportResult::Outcome::unreadable;
    else if (collected.tooLarge)
        result.outcome = PackExportResult::Outcome::tooLarge;
    else
    {
        // Noted before the temporary exists, for whoever tidies up should this process die; the
        // note names the folder, so it is made first.
        destination.getParentDirectory().createDirectory();
        const auto note = scratchRoot != juce::File() ? ScratchFolder::make (scratchRoot, nullptr, "export") : nullptr;
        if (note != nullptr)
            note->recordDestination (destination);
        LibraryLeftovers::removeAbandonedTemporaries (destination);

        const auto written = writeArchive (*this, collected, progress, stopping);
        result.outcome = written.outcome;
        result.cause = written.cause;
        if (note != nullptr)
            note->remove();
    }

    return result;
}
} // namespace plain_preset_manager::presets
