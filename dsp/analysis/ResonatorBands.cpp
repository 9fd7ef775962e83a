#include "dsp/analysis/ResonatorBands.h"

#include <cmath>

// The band loops are written once (ResonatorBandLoops.inc) and compiled once per vector unit. No
// unit enables "fma": a*b + c must stay a rounded product and a rounded sum, as on every other unit.

namespace
{
using State = ResonatorBands::State;
constexpr auto numBands = (size_t) ResonatorBands::numBands;

namespace sse2
{
constexpr size_t lanes = 4;
#include "dsp/analysis/ResonatorBandLoops.inc"
} // namespace sse2

#if defined(__x86_64__)
 #pragma GCC push_options
 #pragma GCC target("avx2")
namespace avx2
{
constexpr size_t lanes = 8;
#include "dsp/analysis/ResonatorBandLoops.inc"
} // namespace avx2
 #pragma GCC pop_options
#endif
} // namespace

ResonatorBands::VectorUnit ResonatorBands::widestAvailable() noexcept
{
   #if defined(__x86_64__)
    __builtin_cpu_init(); // in case a static constructor asks before the runtime's own has run
    if (__builtin_cpu_supports ("avx2"))
        return VectorUnit::avx2;
   #endif
    return VectorUnit::sse2;
}

ResonatorBands::ResonatorBands (VectorUnit unit) noexcept
    : vectorUnit (unit), advanceBands (sse2::advance), completeBands (sse2::completeFrame)
{
   #if defined(__x86_64__)
    if (unit == VectorUnit::avx2 && widestAvailable() == VectorUnit::avx2)
    {
        advanceBands = avx2::advance;
        completeBands = avx2::completeFrame;
    }
    else
   #endif
    {
        vectorUnit = VectorUnit::sse2;
    }

    for (int i = 0; i < numBands; ++i)
        setBand (i, 0.0f, 1.0f, 1.0f, 0.0f);
    resetState();
}

void ResonatorBands::setBand (int band, float alpha, float oneMinusAlpha, float rotationRe, float rotationIm) noexcept
{
    jassert (juce::isPositiveAndBelow (band, numBands));
    const auto i = (size_t) band;
    state.alpha[i] = alpha;
    state.oneMinusAlpha[i] = oneMinusAlpha;
    state.rotationRe[i] = rotationRe;
    state.rotationIm[i] = rotationIm;
    state.phasorRe[i] = 1.0f;
    state.phasorIm[i] = 0.0f;
}

void ResonatorBands::resetState() noexcept
{
    state.phasorRe.fill (1.0f);
    state.phasorIm.fill (0.0f);
    state.stage1Re.fill (0.0f);
    state.stage1Im.fill (0.0f);
    state.stage2Re.fill (0.0f);
    state.stage2Im.fill (0.0f);
}

void ResonatorBands::advance (const float* samples, int numSamples) noexcept
{
    advanceBands (state, samples, numSamples);
}

void ResonatorBands::completeFrame (float* meanPowers) noexcept
{
    completeBands (state, meanPowers);
}
