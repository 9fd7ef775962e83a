#pragma once

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

/** Tools for the tests that hold a rewritten stage to the stage it replaces, bit for bit. */
namespace bit_identity
{
inline bool sameBits (float a, float b) noexcept
{
    return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
}

/** Noise that falls silent past the middle and decays into the range where filter states snap to
    zero, so both the loud and the vanishing paths are compared. */
inline std::vector<float> decayingNoise (int numSamples, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    std::vector<float> signal ((size_t) numSamples);
    auto level = 1.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        if (i > numSamples / 2)
            level *= 0.9f;
        signal[(size_t) i] = level * distribution (generator);
    }
    return signal;
}
} // namespace bit_identity
