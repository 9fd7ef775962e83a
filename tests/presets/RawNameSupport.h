#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

/** File and folder names as the bytes a disk or a zip made elsewhere may hold, made and looked at
    without ever making a string of the framework from them. */
namespace raw_names
{
namespace fs = std::filesystem;

inline fs::path pathOf (const juce::File& file)
{
    return fs::path (file.getFullPathName().toStdString());
}

inline void writeFile (const fs::path& file, const std::string& content)
{
    fs::create_directories (file.parent_path());
    std::ofstream out (file, std::ios::binary | std::ios::trunc);
    out << content;
}

inline std::string readFile (const fs::path& file)
{
    std::ifstream in (file, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

/** Every entry below root by its path's bytes: a file's content, "<folder>" or "-> target" for a link. */
inline std::map<std::string, std::string> snapshot (const fs::path& root)
{
    std::map<std::string, std::string> entries;
    std::error_code error;
    if (! fs::exists (fs::symlink_status (root, error)))
        return entries;

    for (auto it = fs::recursive_directory_iterator (root, fs::directory_options::none, error); it != fs::recursive_directory_iterator();
         it.increment (error))
    {
        const auto& path = it->path();
        const auto status = fs::symlink_status (path, error);
        std::string content;
        if (fs::is_symlink (status))
            content = "-> " + fs::read_symlink (path, error).string();
        else if (fs::is_directory (status))
            content = "<folder>";
        else if (fs::is_regular_file (status))
            content = readFile (path);
        else
            content = "<special>";
        entries[path.lexically_relative (root).string()] = content;
    }
    return entries;
}
} // namespace raw_names
