#pragma once

namespace vandrelith
{
/** The magnitude of the output high-pass filter, from the same Butterworth design as the engine, so
    the drawn curve and the sub-layer spectrum's correction equal what is processed. */
struct HpfResponse
{
    /** Linear magnitude at f for a cutoff and an "out_hpf_slope" index (0 to 3: 12 to 96 dB per
        octave; outside values take the nearest end). 1 for f <= 0 or a cutoff below 5 Hz. Any thread. */
    static float magnitude (float f, float cutoff, int slopeIndex);
};
} // namespace vandrelith
