#pragma once

#include "dsp/saturation/AnalogSaturationProcessor.h"
#include "dsp/saturation/Oversampling.h"
#include "dsp/stm/DCFilter.h"
#include "dsp/stm/MaxTracker.h"
#include "dsp/stm/SaturatorCrispy.h"
#include "dsp/stm/SaturatorTanH.h"

#include <memory>

namespace vandrelith::dsp::saturation
{
/** One quality level of the saturation module: level-normalising soft clip at the base rate, then
    curve, harmonics and DC removal at its oversampled rate. Its reference oversampler delays the
    module's unprocessed input by the same latency as the wet path. */
class QualityChain
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec, int order);

    /** Clears everything the wet path remembers; the reference oversampler stays warm. */
    void reset() noexcept;

    void setShape (float newShape) noexcept { shape = newShape; }
    void setDrive (float drivePercent) noexcept { curve.setDrive (drivePercent); }
    void setBias (float bias) noexcept { curve.setBias (bias); }
    void setModel (int model) noexcept { curve.setModel (model); }
    void setModelImmediately (int model) noexcept { curve.setModelImmediately (model); }
    void setHarmonics (float exponent, float evenAmount) noexcept { crispy.setTargets (exponent, evenAmount); }

    /** Saturates the first numSamples of every channel in place, delaying them by the latency. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    bool isPrepared() const noexcept { return wet != nullptr; }
    int getFactor() const noexcept { return wet != nullptr ? wet->getFactor() : 1; }
    float getLatencyInSamples() const noexcept { return wet != nullptr ? wet->getLatencyInSamples() : 0.0f; }

    Oversampling& getReference() noexcept { return *reference; }
    /** Trades reference oversamplers with a leg that has been running the same signal, so that a
        chain moving to that leg starts with warm filters. Both must share order and size. */
    void swapReference (std::unique_ptr<Oversampling>& other) noexcept;

    float getCurrentPreGain() const noexcept { return currentPreGain; }
    int getCurrentModel() const noexcept { return curve.getCurrentModel(); }
    bool isModelFading() const noexcept { return curve.isFading(); }
    const stm::SaturatorCrispy& getHarmonics() const noexcept { return crispy; }

private:
    void normaliseAndSoftClip (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    std::unique_ptr<Oversampling> wet, reference;
    float shape = 0.0f;
    float windowMs = 50.0f;
    float maxGainRisePerSample = 0.01f;
    float maxGainFallPerSample = -1.0f;
    float lastPeak = 0.0f;
    float currentPreGain = 1.0f;
    float targetPreGain = 1.0f;
    stm::MaxTracker tracker;
    juce::AudioBuffer<float> gainBuffer;
    stm::SaturatorTanH softClip;
    AnalogSaturationProcessor curve;
    stm::SaturatorCrispy crispy;
    stm::DCFilter dcFilter;
};
} // namespace vandrelith::dsp::saturation
