#pragma once

namespace vandrelith::dsp::sublayer
{
/** The zero-latency sub generator: multiplies the input by a square wave that flips on every
    (one octave down) or every other (two octaves down) rising zero crossing of the 100 Hz
    low-passed input, so the result repeats at a half or a quarter of the input's period. It adds no
    delay; below a level of 0.001 it stops counting and starts over when sound returns. */
class OctaveDivider
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** out may equal in. */
    void process (const float* in, float* out, int numSamples, bool twoOctaves) noexcept;

    static constexpr float gateLevel = 0.001f;

private:
    float lowPassCoefficient = 0.1f;
    float attackCoefficient = 0.1f;
    float releaseCoefficient = 0.001f;

    float level = 0.0f;
    bool gateOpen = false;
    float lowPassed = 0.0f;
    float previousLowPassed = 0.0f;
    int crossings = 0;
    bool inverted = false;
};
} // namespace vandrelith::dsp::sublayer
