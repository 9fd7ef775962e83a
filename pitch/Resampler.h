#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

/** Brings mono detection audio from the host rate to the pitch model's 20 kHz, block by block.
    Five-point Lagrange interpolation, behind a 4th-order Butterworth low-pass at 10 kHz when the host
    rate is above 20 kHz. Output sample i stands for input time i * getStep() - kLatencyInSourceSamples
    (plus the low-pass's group delay when it runs). A call may carry at most the prepared block size.
*/
class Resampler
{
public:
    static constexpr double kTargetRate = 20000.0;

    /** Input samples held back so the interpolator always has its look-ahead. */
    static constexpr int kReserve = 2;

    /** The held-back reserve plus the interpolator's centre (it interpolates between its 3rd and 4th point). */
    static constexpr int kLatencyInSourceSamples = kReserve + 2;

    /** Sizes the input buffer for blocks of up to maxBlockSize samples, designs the anti-alias
        cascade for sourceRate and resets. Allocates: call before audio runs. */
    void prepare (double sourceRate, int maxBlockSize);

    /** Clears held input, interpolator history and filter states; allocation-free after prepare. */
    void reset() noexcept;

    /** Reads n samples from input[0] and writes the produced samples to output; returns how many were
        written, always expectedOutputCount (n). A block that does not fit the buffer is skipped whole. */
    int processBlock (const float* const* input, float* output, int n) noexcept;

    /** The number of samples processBlock (.., n) will write from the current state. */
    int expectedOutputCount (int n) const noexcept;

    double getStep() const noexcept { return step; }
    double getSourceRate() const noexcept { return sourceRate; }
    int getHeldCount() const noexcept { return held; }
    int getNumAntiAliasSections() const noexcept { return static_cast<int> (antiAlias.size()); }

private:
    bool fits (int n) const noexcept;

    static constexpr int kPoints = 5;

    float history[kPoints] {};
    double position = 1.0;
    int ringIndex = 0;

    juce::AudioBuffer<float> inputBuffer;
    int held = kReserve;
    double step = 1.0;
    double sourceRate = kTargetRate;
    std::vector<juce::dsp::IIR::Filter<float>> antiAlias;
};
