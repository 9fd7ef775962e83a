#pragma once

#include "dsp/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include "dsp/dynamics/Detector.h"

#include <vector>

namespace vandrelith::dsp::compression
{
/** Feed-forward compressor on the engine's main buffer: the detector listens to a 100 Hz
    high-passed mono sum; attack glides, release rises at a fixed rate in dB; make-up is manual or
    follows threshold and ratio; "comp_amount" blends with the uncompressed signal. The block's
    deepest reduction is kept for the editor's meter. */
class Compressor : public Processor<juce::AudioBuffer<float>&>
{
public:
    explicit Compressor (juce::AudioProcessorValueTreeState& parameters);

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void reset() override;
    void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept override;

    /** The deepest reduction of the last block in dB (0 or positive); audio thread only, the engine
        copies it into the data bridge. */
    float getGainReductionDb() const noexcept { return gainReductionDb; }

    /** Automatic make-up in dB for a threshold and ratio (before the full-scale check). */
    static float automaticMakeupDb (float thresholdDb, float ratio) noexcept;

    /** The detection choice of "comp_detection" (0 RMS, 1 Combo, 2 Peak) as a detector mode. */
    static Detector::Mode modeForChoice (int choice) noexcept;

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    float load (std::atomic<float>* p, float fallback) const noexcept;
    int detectionChoice() const noexcept;
    void readTimes() noexcept;
    void ensureCapacity (int numSamples);

    std::vector<float> gainBuffer;
    std::vector<float> sideChain;
    float currentGain = 1.0f;
    float lowestGainDb = 0.0f;
    Detector detector;
    double sampleRate = 48000.0;
    float attackSeconds = 0.01f;
    float releaseSeconds = 0.3f;
    Smoother threshold, ratio;
    bool sideChainFilterOn = false;
    juce::dsp::DryWetMixer<float> mixer;
    Smoother makeup;
    int lastDetectionChoice = -1;
    float makeupResetValue = 1.0f;
    float gainReductionDb = 0.0f;

    std::atomic<float>* thresholdParameter;
    std::atomic<float>* ratioParameter;
    std::atomic<float>* amountParameter;
    std::atomic<float>* makeupParameter;
    std::atomic<float>* autoMakeupParameter;
    std::atomic<float>* detectionParameter;
    std::atomic<float>* attackParameter;
    std::atomic<float>* releaseParameter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Compressor)
};
} // namespace vandrelith::dsp::compression
