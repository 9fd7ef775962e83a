#pragma once

#include "dsp/analysis/KWeightingChain.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <optional>
#include <vector>

namespace vandrelith
{
/** Measures, on request, how much louder the processed output is than the dry input and publishes
    the change of output gain that would make them equally loud. The dry input is read back through
    a ring delayed by the plug-in latency, so both sides are compared sample-aligned. All measuring
    runs on the audio thread without allocating; the editor's output cell is the one client. */
class AutoGainMatcher
{
public:
    /** The choices of "out_auto_gain_weighting". */
    enum Weighting
    {
        rms = 0,
        lufs = 1,
        lufsGated = 2,
        loud = 3
    };

    struct Result
    {
        bool valid = false;
        float gainOffsetDb = 0.0f;
    };

    AutoGainMatcher() = default;

    //==============================================================================
    // Client side, message thread.

    /** Asks the audio thread to start a measurement with the weighting given as the raw value of
        "out_auto_gain_weighting". Refused (false) while one runs or a request is still pending. */
    bool requestStart (float weightingParameterValue) noexcept;

    /** The result of a finished measurement, once: a second call finds nothing. An invalid result
        means no usable measurement was made and the gain should stay as it is. */
    std::optional<Result> takeResult() noexcept;

    //==============================================================================
    // Processor side.

    /** Sizes everything; drops a running measurement, a pending request and an untaken result flag.
        Not concurrent with the audio calls below. */
    void prepare (double sampleRate, int numChannels, int maximumBlockSize);

    /** The plug-in latency; the ring holds only a quarter second beyond one block, so a longer
        latency is capped there. Called while processing is suspended or from prepare. */
    void setDryDelay (int latencySamples) noexcept;
    int getDryDelay() const noexcept { return dryDelay.load (std::memory_order_relaxed); }
    int getMaximumDryDelay() const noexcept { return juce::jmax (0, ringLength - maximumBlockLength - 1); }

    /** Every block, before the input gain: writes the unprocessed input into the dry ring. */
    void feedDry (const juce::AudioBuffer<float>& input, int numSamples) noexcept;

    /** Whether this block takes part in a measurement; ask right after feedDry. */
    bool isActive() const noexcept;

    /** Active blocks only, after the output meter: starts a requested measurement, measures the
        block against its aligned dry input and publishes the result when the measurement ends. */
    void measure (const juce::AudioBuffer<float>& output, int numSamples) noexcept;

    //==============================================================================
    // Handshake fields. The client writes weighting, then sets startRequested (release); the audio
    // thread takes the request (acquire), sets running while it measures, writes the result fields
    // and then sets resultReady (release), which the client takes by exchange before reading them.
    std::atomic<int> weighting { loud };
    std::atomic<bool> startRequested { false };
    std::atomic<bool> running { false };
    std::atomic<bool> resultReady { false };
    std::atomic<bool> resultValid { false };
    std::atomic<float> gainOffsetDb { 0.0f };

private:
    static constexpr int stabilityCount = 5;
    static constexpr int historyCapacity = 16;
    static constexpr double stabilityWindowDb = 0.15;
    static constexpr double minimumSeconds = 1.0;
    static constexpr double maximumSeconds = 10.0;
    static constexpr double hopSeconds = 0.1;
    static constexpr double subBlockSeconds = 0.1;
    static constexpr double ringSeconds = 0.25;
    static constexpr int gatingBlockCapacity = 108; // ten seconds of 100 ms hops, and a margin
    static constexpr double absoluteGateLufs = -70.0;
    static constexpr double relativeGateFactor = 0.1; // -10 dB
    static constexpr double loudnessOffsetDb = 0.691;
    static_assert (gatingBlockCapacity >= (int) (maximumSeconds / subBlockSeconds) + 1);

    void beginMeasurement() noexcept;
    void measurePiece (const juce::AudioBuffer<float>& output, int offset, int numSamples, int channels, int dryAge) noexcept;
    void advance (int measuredNow) noexcept;
    void readAlignedDry (int dryAge, int numSamples, int channels) noexcept;
    void accumulateGated (const juce::AudioBuffer<float>& output, int offset, int numSamples, int channels) noexcept;
    void evaluateGatingBlock() noexcept;
    std::optional<double> currentOffset() const noexcept;
    std::optional<double> ungatedOffset() const noexcept;
    std::optional<double> gatedOffset() const noexcept;
    void recordEstimate() noexcept;
    bool isStable() const noexcept;
    void finish() noexcept;

    // Dry ring: the unprocessed input of the last quarter second and one block.
    juce::AudioBuffer<float> dryRing;
    int ringLength = 0;
    int writeIndex = 0;
    int numChannels = 0;
    int lastFeedLength = 0; // samples of the last fed block, also when the ring kept fewer

    // The dry samples aligned with the current output block.
    juce::AudioBuffer<float> dryBlock;
    int maximumBlockLength = 0;

    bool measuring = false;
    int measuredSamples = 0;
    int minimumSamples = 1, maximumSamples = 1;

    double drySum = 0.0, wetSum = 0.0;
    juce::int64 dryCount = 0, wetCount = 0;

    int hopLength = 1;
    int hopCounter = 0;

    std::array<float, historyCapacity> estimateHistory {};
    int historyCount = 0;
    int historyIndex = 0;

    double sampleRate = 44100.0;

    std::vector<KWeightingChain> dryChains, wetChains;

    int measurementMode = loud;

    // Gating: 100 ms sub-blocks, four of which make one 400 ms block (75 % overlap).
    int subBlockLength = 1;
    double subDryEnergy = 0.0, subWetEnergy = 0.0;
    juce::int64 subSampleChannelCount = 0;
    int subSampleCount = 0;

    std::array<double, 4> quarterDry {}, quarterWet {};
    std::array<juce::int64, 4> quarterCount {};
    int quarterIndex = 0;
    int quartersFilled = 0;

    // Mean squares of the 400 ms blocks that passed the absolute gate on the dry side.
    std::vector<float> blockMeansDry, blockMeansWet;
    int blockMeanCount = 0;

    // Written by the latency update while processing is suspended; read by the audio thread.
    std::atomic<int> dryDelay { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoGainMatcher)
};
} // namespace vandrelith
