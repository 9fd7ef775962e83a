#pragma once

#include "dsp/sublayer/BandPassProcessorV2.h"
#include "pitch/PitchTracker.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vandrelith::dsp::sublayer
{
/** Runs the sub band-pass with its centre on the tracked sub frequency, smoothed per sample by the
    "pitch_freq_smooth" one-pole; the filter is redesigned only when the centre moves by more than
    1 Hz or a width by more than 0.5 Hz. Holds the one-channel sub buffer it filters in place. */
class TrackingBandPassProcessor
{
public:
    TrackingBandPassProcessor() = default;

    void prepare (double sampleRate, int maximumBlockSize);
    /** Filter state and smoothed centre cleared; the next block recomputes the edges. */
    void reset() noexcept;

    void setOrder (int order) noexcept { bandPass.setOrder (order); }
    /** Takes each width over only when it moved by more than 0.5 Hz. */
    void setWidths (float lowWidthHz, float highWidthHz) noexcept;

    /** Copies the generated sub into the sub buffer and band-passes it; centreHz receives the
        smoothed (unclamped) centre of every sample. Calls the tracker once per sample for the sub
        layer, so it must run once per block, after the tracker's finishBlock. */
    void process (const float* generated, const analysis::PitchTracker& tracker, float smoothingCoefficient,
                  float* centreHz, int numSamples) noexcept;

    juce::AudioBuffer<float>& getSubBuffer() noexcept { return sub; }
    const juce::AudioBuffer<float>& getSubBuffer() const noexcept { return sub; }
    float getSmoothedCentre() const noexcept { return smoothedCentre; }
    BandPassProcessorV2& getBandPass() noexcept { return bandPass; }
    const BandPassProcessorV2& getBandPass() const noexcept { return bandPass; }

private:
    BandPassProcessorV2 bandPass;
    juce::AudioBuffer<float> sub;
    float smoothedCentre = 0.0f;
    double sampleRate = 48000.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackingBandPassProcessor)
};
} // namespace vandrelith::dsp::sublayer
