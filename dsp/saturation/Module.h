#pragma once

#include "dsp/Processor.h"
#include "dsp/filters/StateVariableTptFilter.h"
#include "dsp/saturation/QualityChain.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

namespace vandrelith::dsp::saturation
{
/** Saturates one leg in place: three quality chains (Eco, Pro, Ultra), the added content limited to
    a band, then mixed with the module's own input delayed by the same oversampling latency. Quality
    changes fade through that aligned input, so the output never jumps to a cold chain. */
class Module : public Processor<juce::AudioBuffer<float>&>
{
public:
    using QualityChain = saturation::QualityChain;
    static constexpr int numQualities = 3;

    explicit Module (juce::AudioProcessorValueTreeState& parameters);

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void reset() override;
    void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept override;

    /** Oversampling latency of the quality "sat_quality" asks for now: the value the engine reports. */
    float getLatencyInSamples() const noexcept;
    float getLatencyInSamples (int quality) const noexcept;

    /** The engine's latency-affecting update (processing suspended): takes "sat_quality" at once. */
    void applyQualityChangeNow() noexcept;

    int getCurrentQuality() const noexcept { return currentQuality; }
    bool isQualityChangePending() const noexcept { return qualityChangePending; }
    const QualityChain& getChain (int index) const noexcept { return chains[(size_t) index]; }

    /** The fade the saturation stage drives when it moves this module between legs: at 0 the module
        passes its latency-aligned input. */
    void setSwitchFadeTarget (float target) noexcept { switchFade.setTargetValue (target); }
    float getSwitchFadeValue() const noexcept { return switchFade.getCurrentValue(); }
    bool isSwitchFadeRamping() const noexcept { return switchFade.isSmoothing(); }

    /** Starts the module over on a (possibly new) leg while its switch fade is at 0: the chain of
        the given quality becomes current with cleared wet state. When a reference is given, the
        chain takes over that leg's warm reference oversampler so the aligned input continues
        without a jump; otherwise the chain keeps its own (it stays on its leg). */
    void restartOnLeg (int quality, std::unique_ptr<Oversampling>* legReference) noexcept;

private:
    int requestedQuality() const noexcept;
    void updateQuality() noexcept;
    void runReferences (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void limitAddedContentToBand (juce::dsp::AudioBlock<float>& block, juce::dsp::AudioBlock<float>& input) noexcept;
    void applyFades (juce::dsp::AudioBlock<float>& block, juce::dsp::AudioBlock<float>& input) noexcept;

    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    std::array<QualityChain, numQualities> chains;

    // Raw parameter values: written by whichever thread edits a parameter, read once per block on
    // the audio thread (relaxed: each is a single word).
    std::atomic<float>* quality;
    std::atomic<float>* model;
    std::atomic<float>* drive;
    std::atomic<float>* bias;
    std::atomic<float>* odd;
    std::atomic<float>* even;
    std::atomic<float>* mix;
    std::atomic<float>* shape;
    std::atomic<float>* narrowLow;
    std::atomic<float>* narrowHigh;

    int currentQuality = 1;
    bool qualityChangePending = false;

    filters::StateVariableTptFilter highPass, lowPass;
    juce::AudioBuffer<float> inputCopy;
    juce::dsp::DryWetMixer<float> mixer { 64 };
    Smoother switchFade, qualityFade;
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Module)
};
} // namespace vandrelith::dsp::saturation
