/*
 * Derives the Q of each second-order section from the angle of its Butterworth pole pair.
 */
#include "dsp/filters/HpfDesign.h"

#include <cmath>
#include <numbers>

namespace vandrelith
{
std::vector<HpfDesign::Section> HpfDesign::computeButterworthSections (int order)
{
    const auto n = order < 3 ? 2 : order;
    std::vector<Section> sections;
    sections.reserve ((size_t) (n / 2));

    for (int i = 0; i < n / 2; ++i)
    {
        // Angles stay below 90 degrees, so the cosine is positive. Order 4 gives 22.5 and 67.5
        // degrees, hence Q of about 0.541 and 1.307.
        const auto angle = (double) (2 * i + 1) * std::numbers::pi / (2.0 * (double) n);
        sections.push_back ({ 1.0f, (float) (1.0 / (2.0 * std::cos (angle))) });
    }

    return sections;
}
} // namespace vandrelith
