#pragma once

#include "presets/PresetFileFormat.h"
#include "presets/PresetManager.h"

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <vector>

/** Packs as the archive benchmarks make them: presets from the factory pack's files, many small
    entries, a large file of noise. */
namespace bench_presets
{
inline std::vector<juce::var> factoryPresets()
{
    std::vector<juce::var> presets;
    const auto factory = juce::File (VANDRELITH_SOURCE_DIR).getChildFile ("resources/presets/Factory");
    for (const auto& entry : juce::RangedDirectoryIterator (factory, false, "*.zorv", juce::File::findFiles))
        presets.push_back (plain_preset_manager::presets::parseFormattedVarFile (entry.getFile()));
    return presets;
}

inline void writePack (const juce::File& folder, int count, const std::vector<juce::var>& templates)
{
    folder.createDirectory();
    for (int i = 0; i < count; ++i)
    {
        auto preset = templates[(size_t) i % templates.size()].clone();
        const auto name = folder.getFileName() + " - " + juce::String (i + 1).paddedLeft ('0', 4);
        preset.getDynamicObject()->setProperty ("name", name);
        preset.getDynamicObject()->setProperty ("preset_id", juce::Uuid().toString());
        plain_preset_manager::presets::writeFormattedVarFile (folder.getChildFile (name + ".zorv"), preset);
    }
}

/** Small files written straight through the system, so that a pack of a hundred thousand entries
    takes seconds to make: the entries that follow the presets, in folders of 999 files. */
inline void writeEntries (const juce::File& pack, int entries)
{
    const juce::String filler ("entry");
    for (int folderIndex = 0; entries > 0; ++folderIndex)
    {
        const auto folder = pack.getChildFile ("part " + juce::String (folderIndex + 1));
        folder.createDirectory();
        --entries;
        for (int i = 0; i < 999 && entries > 0; ++i, --entries)
        {
            const auto fd = ::open (folder.getChildFile (juce::String (i) + ".dat").getFullPathName().toRawUTF8(),
                                    O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd >= 0)
            {
                [[maybe_unused]] const auto written = ::write (fd, filler.toRawUTF8(), (size_t) filler.length());
                ::close (fd);
            }
        }
    }
}

/** Noise, which no archive compresses: a large picture costs an archive what this costs. */
inline void writeFile (const juce::File& file, juce::int64 bytes)
{
    juce::FileOutputStream out (file);
    out.truncate();
    juce::HeapBlock<char> block (1 << 20);
    std::minstd_rand noise (3);
    for (int i = 0; i < (1 << 20); ++i)
        block[i] = (char) (noise() & 0xff);
    for (juce::int64 done = 0; done < bytes; done += (1 << 20))
        out.write (block, (size_t) juce::jmin ((juce::int64) (1 << 20), bytes - done));
}
inline const plain_preset_manager::presets::PackInfo* packNamed (const plain_preset_manager::presets::PresetManager& library,
                                                                const juce::String& name)
{
    for (const auto& pack : library.getPacks())
        if (pack.name == name)
            return &pack;
    return nullptr;
}
} // namespace bench_presets
