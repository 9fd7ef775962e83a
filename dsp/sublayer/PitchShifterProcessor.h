#pragma once

#include "dsp/sublayer/OctaveDivider.h"
#include "pitch/OnsetDetector.h"
#include "dsp/sublayer/Shifter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace vandrelith::dsp::sublayer
{
/** Generates the raw sub layer from the mono input in the processing mode it was last given: in
    Pitch-Tracked mode the shifter transposes by "sub_tracking_offset", restarts on a sound after
    silence and, 2600 samples later, re-phases its taps to the measured period of the input; a
    transient re-centres the taps. In Zero-Latency mode the octave divider ("sub_zero_latency_offset")
    runs instead. Audio thread only, except prepare and the mode change (no block running). */
class PitchShifterProcessor
{
public:
    enum ProcessingMode : int
    {
        zeroLatencyMode = 0,
        pitchTrackedMode = 1
    };

    static constexpr int ringSize = 4096;
    static constexpr int analysisSize = 2600;
    static constexpr int realignDelay = analysisSize;

    explicit PitchShifterProcessor (juce::AudioProcessorValueTreeState& parameters);

    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;

    /** Takes a new mode; a change resets the generator (true), the same mode leaves it alone (false). */
    bool setProcessingMode (int newMode) noexcept;
    int getProcessingMode() const noexcept { return currentMode; }

    /** Off while the engine is being built; the engine switches it on last. */
    void setRealignEnabled (bool enabled) noexcept { realignOn = enabled; }

    /** Replaces numSamples of samples by the generated sub in the current mode. */
    void process (float* samples, int numSamples) noexcept;

    int getWindowLength() const noexcept { return shifter.getWindowLength(); }
    zorv::Shifter& getShifter() noexcept { return shifter; }
    const zorv::Shifter& getShifter() const noexcept { return shifter; }

    /** The lag range the period search covers at the prepared rate, in samples. */
    std::pair<int, int> lagRange() const noexcept;

    /** The period (in samples, fractional) and phase of the newest analysisSize samples of a signal,
        as the re-phasing measures them; false when no period with a correlation of 0.3 is found. */
    static bool measurePeriod (const float* x, int minLag, int maxLag, float& period, float& phase) noexcept;

private:
    void processShifted (float* samples, int numSamples) noexcept;
    void realign() noexcept;
    void pushToRing (float sample) noexcept;

    double sampleRate = 48000.0;
    zorv::Shifter shifter;
    OctaveDivider divider;
    OnsetDetector onsets;

    std::atomic<float>* trackingOffset;
    std::atomic<float>* zeroLatencyOffset;

    bool realignOn = false;
    std::array<float, ringSize> ring {};
    int ringWrite = 0;
    int ringFill = 0;
    std::array<float, analysisSize> analysis {};
    bool realignPending = false;
    int realignCountdown = 0;

    int currentMode = pitchTrackedMode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchShifterProcessor)
};
} // namespace vandrelith::dsp::sublayer
