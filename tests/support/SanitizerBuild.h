#pragma once

namespace test_support
{
/** True in the address and thread sanitizer builds. Their runs look for memory and thread faults,
    so the longest sweeps run one representative case there; the plain run checks every case. */
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool sanitizerBuild = true;
#else
inline constexpr bool sanitizerBuild = false;
#endif
} // namespace test_support
