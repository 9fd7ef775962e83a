#include "dsp/Scale.h"

#include <algorithm>
#include <cmath>

namespace vandrelith::scale
{
namespace detail
{
    std::array<float, kNumMidiNotes> makeMidiHz()
    {
        std::array<float, kNumMidiNotes> table {};

        for (int n = 0; n < kNumMidiNotes; ++n)
            table[(size_t) n] = 440.0f * std::pow (2.0f, (float) (n - 69) / 12.0f);

        return table;
    }

    std::array<float, kNumMidiNotes - 1> makeMidiBoundary()
    {
        std::array<float, kNumMidiNotes - 1> table {};

        for (int n = 0; n < 124; ++n)
            table[(size_t) n] = 440.0f * std::pow (2.0f, ((float) n + 0.5f - 69.0f) / 12.0f);

        // The top three are stored as literals (the single-precision values of the same formula), so
        // the boundaries nearest the top of the MIDI range do not depend on the platform's pow().
        table[124] = 10857.164f;
        table[125] = 11502.767f;
        table[126] = 12186.753f;
        return table;
    }
}

int nearestMidiNote (float hz) noexcept
{
    if (std::isnan (hz))
        return 0;

    const auto& boundaries = detail::kMidiBoundary;
    return (int) (std::upper_bound (boundaries.begin(), boundaries.end(), hz) - boundaries.begin());
}
}
