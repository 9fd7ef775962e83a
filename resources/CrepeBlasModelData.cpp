#include "CrepeBlasModelData.h"

#include <cstring>

// The bytes themselves (crepetiny_bin, crepetiny_binSize) come from the source the build generates
// out of the configured weights file.

namespace CrepeBlasModelData
{
namespace
{
constexpr uint32_t kCrepeTinyHash = 0x4e247693u;
static_assert (hashResourceName ("crepetiny_bin") == kCrepeTinyHash);
} // namespace

const int namedResourceListSize = 1;
const char* const namedResourceList[] = { "crepetiny_bin" };
const char* const originalFilenames[] = { "crepe-tiny.bin" };

const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes) noexcept
{
    // The hash picks the entry; the name is compared too, so a colliding name never aliases the weights.
    if (hashResourceName (resourceNameUTF8) == kCrepeTinyHash && std::strcmp (resourceNameUTF8, namedResourceList[0]) == 0)
    {
        dataSizeInBytes = crepetiny_binSize;
        return crepetiny_bin;
    }

    dataSizeInBytes = 0;
    return nullptr;
}

const char* getNamedResourceOriginalFilename (const char* resourceNameUTF8) noexcept
{
    for (int i = 0; i < namedResourceListSize; ++i)
        if (resourceNameUTF8 != nullptr && std::strcmp (namedResourceList[i], resourceNameUTF8) == 0)
            return originalFilenames[i];

    return nullptr;
}
} // namespace CrepeBlasModelData
