#pragma once

#include "dsp/DelayCapacity.h"
#include "dsp/LinearDelayLine.h"
#include "dsp/Processor.h"
#include "dsp/analysis/BandLevelAnalyser.h"
#include "dsp/analysis/SpectrumProcessor.h"
#include "dsp/dynamics/Compressor.h"
#include "dsp/dynamics/EnvelopeFollower.h"
#include "dsp/dynamics/Limiter.h"
#include "dsp/dynamics/TransientShaper.h"
#include "dsp/filters/BellBoost.h"
#include "dsp/filters/MonoBassHpf.h"
#include "dsp/filters/ResonantFilter.h"
#include "dsp/mix/Gain.h"
#include "dsp/saturation/Saturation.h"
#include "dsp/sublayer/MidiNoteFade.h"
#include "dsp/sublayer/SubDryAllpass.h"
#include "dsp/sublayer/SubExtraction.h"
#include "pitch/PitchTracker.h"
#include "pitch/PolyphonyDetector.h"
#include "processor/AudioDataBridge.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstddef>

namespace vandrelith::dsp::core
{
/** The audio engine: generates the sub layer from the tracked pitch, delays and phase-matches the
    dry signal so it meets the sub sample-exactly, and runs every module, meter and spectrum feed of
    one block in place. Its latency (getTotalLatency) is what the owner reports to the host, plus
    the limiter's lookahead. prepare and the latency calls run while no block is processed. */
class VandrelithProcessor : public Processor<juce::AudioBuffer<float>&, juce::MidiBuffer&>
{
public:
    enum ProcessingMode : int
    {
        zeroLatencyMode = 0,
        pitchTrackedMode = 1
    };

    static constexpr int maximumDelay = maximumDelaySamples;
    // The dry leg waits for the sub layer's lookahead, and the gate line for as long as the dry leg.
    static_assert (maximumDelay >= sublayer::SubExtraction::maximumLookahead);
    static_assert (sublayer::EnvelopeFollower::maximumDelay >= maximumDelay);
    /** The host layouts are mono and stereo. */
    static constexpr int maxChannels = 2;

    VandrelithProcessor (AudioDataBridge& bridge,
                         juce::AudioProcessorValueTreeState& parameters,
                         juce::AudioProcessorValueTreeState& hiddenParameters);
    ~VandrelithProcessor() override;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void reset() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int numSamples) noexcept override;

    /** Pitch layer and sub generation: replaces channels 0 and 1 of buffer with the sub layer. */
    void processSub (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int numSamples) noexcept;

    /** Applies "processing_mode", "pitch_lookahead", "pitch_midi_input" or "sat_quality" (plain
        value) and recomputes the latency; any other id changes nothing. No block may run. */
    void applyLatencyAffectingChange (const juce::String& id, float value);
    /** Recomputes the pitch-path and total latency and sets the dry, mix and gate delays. */
    void updateLatency();

    /** Half the shifter window as the latency counts it, for a sample rate. */
    static int reportedHalfWindow (double sampleRate) noexcept;

    /** The engine latency in whole samples, as the owner reports it (without the limiter). */
    int getTotalLatency() const noexcept { return (int) totalLatency; }
    /** The delay of the dry leg that meets the sub (pitch path), in samples. */
    float getPitchPathLatency() const noexcept { return pitchPathLatency; }
    /** The delay of the dry copy that meets the wet path in the final mix (with its fraction). */
    float getMixDelay() const noexcept { return mixDelay.getDelay(); }
    int getProcessingMode() const noexcept { return processingMode; }
    bool isDryAllpassOn() const noexcept { return dryAllpassOn; }
    /** The dry/wet weight of the next sample (1 = wet only). */
    float getMixWeight() const noexcept { return mixRamp.getCurrentValue(); }
    /** The gain the MIDI fade gives the sub layer now. */
    float getMidiFadeGain() const noexcept { return midiFade.getCurrentGain(); }
    /** How long a played note takes to reach the MIDI fade: the sub's own delay, in samples. */
    int getMidiFadeDelay() noexcept { return pitchTracker.getMidiSource().getTrackDelay() + midiFade.getDelay(); }
    double getSampleRate() const noexcept { return sampleRate; }

    analysis::PitchTracker& getPitchTracker() noexcept { return pitchTracker; }
    sublayer::SubExtraction& getSubExtraction() noexcept { return subExtraction; }
    sublayer::EnvelopeFollower& getEnvelopeFollower() noexcept { return envelopeFollower; }
    saturation::Saturation& getSaturation() noexcept { return saturation; }
    mix::Limiter& getLimiter() noexcept { return limiter; }
    const mix::Limiter& getLimiter() const noexcept { return limiter; }
    BandLevelAnalyser& getBandLevels() noexcept { return bandLevels; }
    SpectrumProcessor& getOutputSpectrum() noexcept { return outputSpectrum; }
    SpectrumProcessor& getSubSpectrum() noexcept { return subSpectrum; }

private:
    bool dryAllpassRule() const noexcept;
    float mixTarget() const noexcept;
    float midiFadeTarget() const noexcept;
    void clearDryBuffers() noexcept;
    void runDelay (LinearDelayLine& line, juce::AudioBuffer<float>& target, int numChannels, int numSamples) noexcept;
    void fillPitchFeed (PitchConsumer consumer, std::vector<float>& feed, int numSamples) noexcept;

    AudioDataBridge& audioData;
    juce::AudioProcessorValueTreeState& parameters;
    juce::AudioProcessorValueTreeState& hiddenParameters;

    // The dry all-pass switch: its inputs, whether it is on, the dry-leg peak and the wait counter.
    std::atomic<float>* percussiveParameter = nullptr;
    std::atomic<float>* subActiveParameter = nullptr;
    std::atomic<float>* subGainParameter = nullptr;
    bool dryAllpassOn = false;
    float dryLegPeak = 0.0f;
    int switchCounter = -1;

    double sampleRate = 48000.0;
    int processingMode = pitchTrackedMode;
    std::size_t totalLatency = 0;
    float pitchPathLatency = 0.0f;
    int preparedChannels = 0;
    int preparedBlockSize = 0;

    juce::AudioBuffer<float> dryCopy, dryLeg, monoBuffer, detectionBuffer, gateInput, centreBuffer;
    std::vector<float> resonancePitch, rootBoostPitch;

    using LinearDelay = LinearDelayLine;
    LinearDelay dryLegDelay { maximumDelay };
    LinearDelay mixDelay { maximumDelay };

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mixRamp;
    sublayer::MidiNoteFade midiFade;

    // Raw parameter values: written by whichever thread edits a parameter, read once per block.
    std::atomic<float>* mixParameter;
    std::atomic<float>* soloParameter;
    std::atomic<float>* slopeParameter;
    std::atomic<float>* widthLowParameter;
    std::atomic<float>* widthHighParameter;

    analysis::PitchTracker pitchTracker;
    analysis::PolyphonyDetector polyphony;

    float silenceLevel = 0.0f;
    bool inputSilent = true;

    sublayer::SubExtraction subExtraction;
    sublayer::EnvelopeFollower envelopeFollower;
    sublayer::SubDryAllpass dryLegAllpass;
    sublayer::SubDryAllpass mixAllpass;

    saturation::Saturation saturation;
    resonance::ResonantFilter resonance;
    bellboost::BellBoost rootBoost;
    compression::Compressor compressor;
    mix::Gain outputGain;
    mix::Limiter limiter;
    transient::TransientShaper transientShaper;
    monobass::MonoBassHpf monoBass;
    BandLevelAnalyser bandLevels;
    SpectrumProcessor outputSpectrum { 0 };
    SpectrumProcessor subSpectrum { 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VandrelithProcessor)
};
} // namespace vandrelith::dsp::core
