/*
 * Multiplies the magnitudes of a Butterworth high-pass's second-order sections at one frequency,
 * reading them from a table that is built on first use and constant afterwards, so calls from
 * several threads can share it.
 */
#include "gui/spectrum/HpfResponse.h"

#include "dsp/filters/HpfDesign.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <vector>

namespace vandrelith
{
namespace
{
    using SectionSets = std::array<std::vector<HpfDesign::Section>, 4>;

    /** The section sets of the orders 2, 4, 8 and 16, designed once per process. */
    const SectionSets& cachedSections()
    {
        static const SectionSets sets { HpfDesign::computeButterworthSections (2), HpfDesign::computeButterworthSections (4),
                                        HpfDesign::computeButterworthSections (8), HpfDesign::computeButterworthSections (16) };
        return sets;
    }
}

float HpfResponse::magnitude (float f, float cutoff, int slopeIndex)
{
    if (f <= 0.0f || cutoff < 5.0f)
        return 1.0f;

    const auto& sections = cachedSections()[(size_t) juce::jlimit (0, 3, slopeIndex)];
    auto product = 1.0f;

    for (const auto& section : sections)
    {
        const auto fc = section.frequencyFactor * cutoff;
        if (fc <= 0.0f)
            continue;

        const auto q = juce::jmax (0.01f, section.q);
        const auto w = f / fc;
        const auto w2 = w * w;
        // At f = fc the first term vanishes and this is 1 / q, so the section's gain there is q
        // itself: 0.707, about -3 dB, for a q of 0.707. The floor on q prevents a division by
        // zero.
        const auto root = std::sqrt ((1.0f - w2) * (1.0f - w2) + (w / q) * (w / q));
        product *= root > 1.0e-9f ? w2 / root : 0.0f;
    }

    return product;
}
} // namespace vandrelith
