#pragma once

#include <juce_core/juce_core.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

/** Things on disk that are no regular files, put where the plug-in expects one of its files. A FIFO
    without a writer blocks whoever opens it for reading; a link to /dev/zero reads for ever while
    reporting a size of 0; a socket cannot be opened at all. */
namespace special_files
{
enum class Kind { fifo, socket, linkToDevZero };

inline const char* nameOf (Kind kind)
{
    switch (kind)
    {
        case Kind::fifo:          return "FIFO";
        case Kind::socket:        return "socket";
        case Kind::linkToDevZero: return "link to /dev/zero";
    }
    return "?";
}

/** Makes such things and removes them again when it goes: the framework takes a socket for a
    folder, so a folder holding one would outlive its own recursive delete. */
class Maker
{
public:
    Maker() = default;
    Maker (const Maker&) = delete;
    Maker& operator= (const Maker&) = delete;

    ~Maker()
    {
        for (const auto& path : made)
            ::unlink (path.toRawUTF8());
    }

    /** Replaces whatever is at the path. */
    bool make (Kind kind, const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        const auto path = file.getFullPathName();
        if (::unlink (path.toRawUTF8()) != 0)
            file.deleteRecursively (false);

        made.add (path);

        switch (kind)
        {
            case Kind::fifo:
                return ::mkfifo (path.toRawUTF8(), 0600) == 0;

            case Kind::linkToDevZero:
                return ::symlink ("/dev/zero", path.toRawUTF8()) == 0;

            case Kind::socket:
            {
                sockaddr_un address {};
                address.sun_family = AF_UNIX;
                if (path.getNumBytesAsUTF8() >= sizeof (address.sun_path))
                    return false;
                std::strcpy (address.sun_path, path.toRawUTF8());

                // The socket file stays when the socket itself is closed.
                const auto fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
                const auto bound = fd >= 0 && ::bind (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
                if (fd >= 0)
                    ::close (fd);
                return bound;
            }
        }
        return false;
    }

private:
    juce::StringArray made;
};

inline constexpr Kind allKinds[] { Kind::fifo, Kind::socket, Kind::linkToDevZero };
} // namespace special_files
