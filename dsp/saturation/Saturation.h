#pragma once

#include "dsp/Processor.h"
#include "dsp/saturation/Module.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

namespace vandrelith::dsp::saturation
{
/** The engine's saturation step: saturates the dry leg, the sub leg or both ("sat_target"), keeps
    an unsaturated leg delayed by the same oversampling latency, and sums the dry leg (muted while
    the sub is soloed) into the sub. A target change fades to the aligned legs, holds, and fades back. */
class Saturation : public Processor<juce::AudioBuffer<float>&, juce::AudioBuffer<float>&>
{
public:
    enum Target : int { dryTarget = 0, subTarget = 1, bothTargets = 2 };

    explicit Saturation (juce::AudioProcessorValueTreeState& parameters);

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void reset() override;

    /** On return sub holds the saturated sub plus the dry leg; dry holds the dry leg as processed. */
    void process (juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& sub, int numSamples) noexcept override;

    /** The oversampling latency the engine adds for the current "sat_quality". */
    float getLatencyInSamples() const noexcept { return module1.getLatencyInSamples(); }

    /** The engine's latency-affecting update for "sat_quality" (processing suspended). */
    void applyQualityChangeNow() noexcept;

    int getActiveTarget() const noexcept { return activeTarget; }
    bool isSwitchingTarget() const noexcept { return switchPhase != idle; }
    const Module& getModule (int index) const noexcept { return index == 0 ? module1 : module2; }

private:
    enum SwitchPhase : int { idle = 0, fadingOut = 1, holding = 2 };
    static constexpr int numOrders = Module::numQualities;
    using LegReferences = std::array<std::unique_ptr<Oversampling>, numOrders>;

    void advanceTargetSwitch (int requestedTarget, int numSamples) noexcept;
    void switchTargetNow (int newTarget) noexcept;
    void runLegReference (LegReferences& references, juce::AudioBuffer<float>& leg, bool replaceLeg, int numSamples) noexcept;

    Module module1, module2;
    LegReferences dryReferences, subReferences;
    juce::AudioBuffer<float> referenceScratch;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> dryGain;
    int activeTarget = bothTargets;
    int switchPhase = idle;
    int holdLength = 0;
    int holdCountdown = 0;

    // Raw parameter values: written by whichever thread edits a parameter, read once per block on
    // the audio thread (relaxed: each is a single word).
    std::atomic<float>* target;
    std::atomic<float>* subSolo;
    std::atomic<float>* quality;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Saturation)
};
} // namespace vandrelith::dsp::saturation
