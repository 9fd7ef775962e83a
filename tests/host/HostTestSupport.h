/*
 * Lets the host tests find the plug-in's library, feed it repeatable noise and read its parameters
 * and state text. The helpers keep no state, and those that ask the plug-in go through the VstHost
 * they are given.
 */
#pragma once

#include "VstHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

inline std::string pluginPath() { return VANDRELITH_PLUGIN_PATH; }

/** Whether the plug-in's library is mapped into this process. */
inline bool pluginIsMapped()
{
    /* The process map lists resolved paths, so links and relative parts must go before the search. */
    const auto library = std::filesystem::canonical (pluginPath()).string();
    std::ifstream maps ("/proc/self/maps");
    for (std::string line; std::getline (maps, line);)
        if (line.find (library) != std::string::npos)
            return true;
    return false;
}

using Channels = std::vector<std::vector<float>>;

inline Channels noiseBlock (int channels, int samples, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    Channels block ((size_t) channels, std::vector<float> ((size_t) samples));
    for (auto& channel : block)
        for (auto& sample : channel)
            sample = dist (random);
    return block;
}

/* Compares whole names as the plug-in reports them; of duplicates the lowest index wins, and -1
   means none matched. */
inline int parameterIndex (VstHost& host, const std::string& name)
{
    for (int i = 0; i < host.numParameters(); ++i)
        if (host.dispatchString (effGetParamName, i) == name)
            return i;
    return -1;
}

/** The XML text of a chunk in the framework's binary form (magic, length, text, terminating zero). */
inline std::string chunkText (const std::vector<char>& chunk)
{
    if (chunk.size() <= 8)
        return {};
    unsigned length = 0;
    std::memcpy (&length, chunk.data() + 4, 4);
    /* A stated length beyond the data is cut: 20 bytes claiming 500 give at most 12. */
    std::string text (chunk.data() + 8, std::min<size_t> (length, chunk.size() - 8));
    return text.substr (0, text.find ('\0'));
}
