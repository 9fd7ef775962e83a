#pragma once

#include <vector>

namespace vandrelith
{
/** Butterworth high-pass design shared by the engine's output filter and the editor's drawing of
    it, so that the drawn curve is the processed one. Pure: no state, no failure. */
struct HpfDesign
{
    struct Section
    {
        float frequencyFactor = 1.0f; // cutoff multiplier of this section; Butterworth sections all sit at the cutoff
        float q = 0.70710677f;
    };

    /** The second-order sections of an even Butterworth order; orders below 3 count as 2. */
    static std::vector<Section> computeButterworthSections (int order);
};
} // namespace vandrelith
