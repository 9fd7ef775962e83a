#pragma once

#include <cstdint>

/** The pitch model's weights, embedded into the binary at build time and looked up by resource name. */
namespace CrepeBlasModelData
{
extern const char* const crepetiny_bin;
extern const int crepetiny_binSize;

extern const int namedResourceListSize;
extern const char* const namedResourceList[];
extern const char* const originalFilenames[];

/** 32-bit name hash the lookup keys on (h = h * 31 + byte, from 0). */
constexpr uint32_t hashResourceName (const char* name) noexcept
{
    uint32_t hash = 0;
    for (; name != nullptr && *name != 0; ++name)
        hash = hash * 31u + static_cast<uint32_t> (static_cast<unsigned char> (*name));
    return hash;
}

/** The data of the named resource and its size, or nullptr and size 0 for an unknown name. */
const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes) noexcept;

/** The file name the named resource was built from, or nullptr for an unknown name. */
const char* getNamedResourceOriginalFilename (const char* resourceNameUTF8) noexcept;
} // namespace CrepeBlasModelData
