#pragma once

#include "dsp/DelayCapacity.h"
#include "dsp/LinearDelayLine.h"
#include "dsp/sublayer/PitchShifterProcessor.h"
#include "dsp/sublayer/TrackingBandPassProcessor.h"
#include "pitch/PitchTracker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstddef>

namespace vandrelith::dsp::sublayer
{
/** Turns the mono input into the sub layer: the generator (shifter or octave divider) makes the raw
    sub, the optional lookahead delays it, the tracking band-pass captures the band around the sub
    frequency, and "sub_gain" / "sub_active" set its level with a 10 ms ramp. Audio thread only,
    except prepare and the lookahead change (no block running). */
class SubExtraction
{
public:
    static constexpr int maximumLookahead = maximumDelaySamples;

    SubExtraction (const analysis::PitchTracker& tracker, juce::AudioProcessorValueTreeState& parameters);

    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;

    /** Generated buffer = mono, then the generator in its current mode. */
    void generate (const float* mono, int numSamples) noexcept;
    /** The generated buffer through the lookahead line, when the lookahead is on. */
    void applyLookahead (int numSamples) noexcept;
    /** Band-pass around the tracked sub frequency and gain; the result is in getSub(). centreHz
        receives the band-pass centre of every sample. */
    void extract (float* centreHz, int numSamples) noexcept;

    /** "pitch_lookahead" in ms: above 0 delays the generated sub by that time (the line restarts
        empty); 0 bypasses the line and keeps its contents. */
    void setLookahead (float milliseconds) noexcept;
    bool isLookaheadEnabled() const noexcept { return lookaheadEnabled; }
    std::size_t getLookaheadSamples() const noexcept { return lookaheadSamples; }

    const juce::AudioBuffer<float>& getSub() const noexcept { return bandPass.getSubBuffer(); }
    const juce::AudioBuffer<float>& getGenerated() const noexcept { return generated; }
    PitchShifterProcessor& getGenerator() noexcept { return generator; }
    const PitchShifterProcessor& getGenerator() const noexcept { return generator; }
    TrackingBandPassProcessor& getBandPass() noexcept { return bandPass; }
    float getCurrentGain() const noexcept { return gain.getCurrentValue(); }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    float gainTarget() const noexcept;
    float preparedGain() const noexcept;

    const analysis::PitchTracker& tracker;
    double sampleRate = 48000.0;
    juce::AudioBuffer<float> generated;
    PitchShifterProcessor generator;
    TrackingBandPassProcessor bandPass;

    // Raw parameter values: written by whichever thread edits a parameter, read once per block here.
    std::atomic<float>* activeParameter;
    std::atomic<float>* slopeParameter;
    std::atomic<float>* gainParameter;
    std::atomic<float>* widthLowParameter;
    std::atomic<float>* widthHighParameter;
    std::atomic<float>* smoothingParameter;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain;

    bool lookaheadEnabled = false;
    std::size_t lookaheadSamples = 0;
    LinearDelayLine lookahead { maximumLookahead };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubExtraction)
};
} // namespace vandrelith::dsp::sublayer
