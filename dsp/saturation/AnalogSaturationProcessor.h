#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace vandrelith::dsp::saturation
{
/** The curve stage of a quality chain, run at the oversampled rate: smoothed drive and bias, the
    selected transfer curve with its rest offset f(0) removed, a 5 Hz DC blocker, and a 20 ms
    crossfade when the model changes (one further change may queue behind it). */
class AnalogSaturationProcessor
{
public:
    /** Transfer curves; any other value passes the driven signal through (see evaluateAnalogShapeSample). */
    enum Model : int
    {
        model0 = 0,
        model1 = 1,
        model2 = 2,
        model3 = 3,
        model4 = 4,
        model5 = 5
    };

    /** Sizes the per-channel state for the oversampled rate; snaps ramps to the bases and ends any model fade. */
    void prepare (double oversampledRate, int numChannels);
    void reset() noexcept;

    /** Drive in percent (0..100) and bias in -1..1; a changed value starts a 20 ms ramp. */
    void setDrive (float drivePercent) noexcept;
    void setBias (float bias) noexcept;

    /** Model for the next block: starts a crossfade, or queues the model while one runs. */
    void setModel (int model) noexcept;
    /** Jumps to a model with no fade. */
    void setModelImmediately (int model) noexcept;

    void process (juce::dsp::AudioBlock<float>& block) noexcept;

    int getCurrentModel() const noexcept { return currentModel; }
    bool isFading() const noexcept { return fading; }

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    void finishModelFade() noexcept;

    float driveBase = 50.0f;
    std::vector<Smoother> driveSmoothers;
    float biasBase = 0.0f;
    std::vector<Smoother> biasSmoothers;
    std::vector<float> dcX1, dcY1;
    int currentModel = 1;
    int newModel = 1;
    int queuedModel = 1;
    bool fading = false;
    bool changePending = false;
    float fadePosition = 0.0f;
    float fadeStep = 0.0f;
    float dcPole = 0.995f;
};
} // namespace vandrelith::dsp::saturation
