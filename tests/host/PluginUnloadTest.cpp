#include "EditorHostWindow.h"
#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <elf.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace
{
/** The names a shared object defines for other objects to bind to: the defined, non-local symbols
    of its dynamic symbol table (64-bit ELF, the platform's). */
std::set<std::string> dynamicExports (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    const auto read = [&file] (uint64_t offset, uint64_t size) {
        std::vector<char> bytes ((size_t) size);
        if (! file.seekg ((std::streamoff) offset) || ! file.read (bytes.data(), (std::streamsize) size))
            throw std::runtime_error ("not a whole ELF file");
        return bytes;
    };
    const auto readObject = [&read] (auto& object, uint64_t offset) {
        std::memcpy (&object, read (offset, sizeof object).data(), sizeof object);
    };

    Elf64_Ehdr header;
    readObject (header, 0);
    if (std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        throw std::runtime_error ("not a 64-bit ELF file");

    std::set<std::string> names;
    for (uint64_t i = 0; i < header.e_shnum; ++i)
    {
        Elf64_Shdr symbols, strings;
        readObject (symbols, header.e_shoff + i * header.e_shentsize);
        if (symbols.sh_type != SHT_DYNSYM)
            continue;
        readObject (strings, header.e_shoff + symbols.sh_link * header.e_shentsize);
        auto text = read (strings.sh_offset, strings.sh_size);
        text.push_back ('\0');
        const auto table = read (symbols.sh_offset, symbols.sh_size);
        for (size_t offset = 0; offset + sizeof (Elf64_Sym) <= table.size(); offset += sizeof (Elf64_Sym))
        {
            Elf64_Sym symbol;
            std::memcpy (&symbol, table.data() + offset, sizeof symbol);
            if (symbol.st_shndx != SHN_UNDEF && ELF64_ST_BIND (symbol.st_info) != STB_LOCAL && symbol.st_name < text.size())
                names.insert (text.data() + symbol.st_name);
        }
    }
    return names;
}

std::set<std::string> threadsOfThisProcess()
{
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/task"))
        ids.insert (entry.path().filename().string());
    return ids;
}

std::string describeThreads (const std::set<std::string>& ids)
{
    std::string text;
    for (const auto& id : ids)
    {
        std::ifstream comm ("/proc/self/task/" + id + "/comm");
        std::string name;
        std::getline (comm, name);
        text += (text.empty() ? "" : ", ") + id + " (" + name + ")";
    }
    return text;
}

std::set<std::string> threadsSince (const std::set<std::string>& before)
{
    std::set<std::string> added;
    for (const auto& id : threadsOfThisProcess())
        if (before.count (id) == 0)
            added.insert (id);
    return added;
}

/** Every signal's handler and flags, and the X error handlers: whatever a library could leave
    pointing into itself. */
std::string processHandlers()
{
    std::ostringstream text;
    for (int signalNumber = 1; signalNumber < SIGRTMAX; ++signalNumber)
    {
        struct sigaction action {};
        if (::sigaction (signalNumber, nullptr, &action) == 0)
            text << signalNumber << ": " << reinterpret_cast<void*> (action.sa_handler) << " " << action.sa_flags << "\n";
    }
    const auto errorHandler = ::XSetErrorHandler (nullptr);
    ::XSetErrorHandler (errorHandler);
    const auto ioErrorHandler = ::XSetIOErrorHandler (nullptr);
    ::XSetIOErrorHandler (ioErrorHandler);
    text << "X errors: " << reinterpret_cast<void*> (errorHandler) << ", X I/O errors: " << reinterpret_cast<void*> (ioErrorHandler) << "\n";
    return text.str();
}

/** What a host does with a plug-in in a session: two instances playing, one with its editor open
    a while, both deleted; the last deletion unloads the library. */
void playTwoInstancesAndUnload (std::set<std::string>& threadsWhileLoaded)
{
    VstHost first (pluginPath(), VstHost::Library::unloadWhenDone);
    VstHost second (pluginPath(), VstHost::Library::unloadWhenDone);
    for (auto* host : { &first, &second })
        host->start (48000.0, 512);

    EditorHostWindow editor (first);
    ASSERT_TRUE (editor.open());
    ASSERT_TRUE (editor.idleUntil ([&] { return editor.editorHasPainted(); }, 60000));

    // Long enough for the pitch model to run in both instances.
    for (int block = 0; block < 200; ++block)
    {
        for (auto* host : { &first, &second })
        {
            auto channels = noiseBlock (2, 512, (unsigned) block);
            host->process (channels);
        }
        if (block % 10 == 0)
            editor.idleOnce();
    }
    threadsWhileLoaded = threadsOfThisProcess();
    editor.close();
}
} // namespace

// A plug-in shares its host's process: any other name it exports can stand in for a function of the
// host or of a library the host loads too, and the linker binds them to whichever came first.
TEST (PluginUnload, exportsItsEntryPointsAlone)
{
    EXPECT_EQ (dynamicExports (pluginPath()), (std::set<std::string> { "VSTPluginMain", "main" }));
}

// A host unloads a plug-in's library when the last of its instances is removed: afterwards no thread,
// signal handler or X error handler of the process may lead into it, and its code must be gone
// (a library that cannot unload would keep whatever still calls into it hidden).
TEST (PluginUnload, leavesNothingBehindWhenTheHostUnloadsItAndLoadsAgain)
{
    const X11Display display; // the host's own connection and its X error handler come first
    // A runtime that starts a helper thread of its own at the process's first new thread (the thread
    // sanitizer's) starts it now.
    std::thread ([] {}).join();
    const auto threadsBefore = threadsOfThisProcess();
    const auto handlersBefore = processHandlers();
    ASSERT_FALSE (pluginIsMapped());

    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE ("load " + std::to_string (round));
        std::set<std::string> threadsWhileLoaded;
        playTwoInstancesAndUnload (threadsWhileLoaded);
        ASSERT_FALSE (testing::Test::HasFatalFailure());
        EXPECT_GT (threadsWhileLoaded.size(), threadsBefore.size()) << "the plug-in ran no thread of its own to check for";

        EXPECT_FALSE (pluginIsMapped()) << "the library stayed loaded after the host unloaded it";
        EXPECT_EQ (::dlopen (pluginPath().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
        EXPECT_EQ (processHandlers(), handlersBefore);

        // A thread that was told to stop may take a moment to leave the process's list after it was joined.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (! threadsSince (threadsBefore).empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        EXPECT_EQ (describeThreads (threadsSince (threadsBefore)), "");

        // Handlers a library registers for fork run in the parent and the child.
        const auto child = ::fork();
        if (child == 0)
            ::_exit (0);
        int status = -1;
        ASSERT_EQ (::waitpid (child, &status, 0), child);
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
    }
}
