#pragma once

#include <cerrno>

namespace plain_preset_manager::presets
{
/** Why a file operation of the library failed, so that the browser can name the cause. */
enum class FileFailure
{
    none,
    noSpace,     // the disk or the user's quota is full
    notWritable, // no permission, or a read-only file system
    damaged,     // an archive or a file that does not read as what it claims to be
    busy,        // another task or process holds what the operation needs
    cancelled,   // the user stopped it
    other
};

/** Whether the cause lies with the disk or with another task rather than with the file at hand:
    a full disk, a folder that is not writable, files in use. */
inline bool isWriteFailure (FileFailure cause) noexcept
{
    return cause == FileFailure::noSpace || cause == FileFailure::notWritable || cause == FileFailure::busy;
}

/** The cause an errno value names. */
inline FileFailure fileFailureFromErrno (int error) noexcept
{
    switch (error)
    {
        case 0:      return FileFailure::none;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:  return FileFailure::noSpace;
        case EACCES:
        case EPERM:
        case EROFS:  return FileFailure::notWritable;
        case EBUSY:
        case ETXTBSY:
        case EWOULDBLOCK: return FileFailure::busy;
        default:     return FileFailure::other;
    }
}
} // namespace plain_preset_manager::presets
