#pragma once

namespace vandrelith
{
/** The loudness pre-filter of ITU-R BS.1770: a high shelf of about +4 dB above 1.7 kHz followed by
    the RLB high-pass near 38 Hz, two biquads in transposed direct form II in double precision.
    One chain filters one channel; it holds state, so each channel needs its own. */
class KWeightingChain
{
public:
    /** One biquad with a0 normalised to 1, and its two state values. */
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double s1 = 0.0, s2 = 0.0;

        double process (double x) noexcept
        {
            const auto y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }
    };

    static Biquad designShelf (double sampleRate) noexcept;
    static Biquad designHighPass (double sampleRate) noexcept;

    /** Sets both stages for the sample rate and clears their state. */
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    double process (double x) noexcept { return highPass.process (shelf.process (x)); }

    const Biquad& getShelf() const noexcept { return shelf; }
    const Biquad& getHighPass() const noexcept { return highPass; }

private:
    Biquad shelf, highPass;
};
} // namespace vandrelith
