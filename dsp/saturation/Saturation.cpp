/*
 * Routes the dry and sub legs through one or two saturation modules, keeps the legs aligned in
 * time, and mixes dry into sub. Each block, process first advances the target switch, then runs
 * the leg references, then the modules, and last applies the solo gain and sums. activeTarget
 * decides which leg each module gets and which leg is merely delayed, and it changes only in
 * prepare and switchTargetNow. prepare must run before process, because it builds the references
 * and the scratch buffer.
 */
#include "dsp/saturation/Saturation.h"

#include <cmath>

namespace vandrelith::dsp::saturation
{
namespace
{
// Linear gain, 80 dB below full level.
constexpr float switchFadeSilentBelow = 1.0e-4f;

float loadRelaxed (const std::atomic<float>* value) noexcept { return value->load (std::memory_order_relaxed); }
// Truncates before limiting, so 1.9 becomes 1 and 7 becomes 2.
int clampTarget (float value) noexcept { return juce::jlimit (0, 2, (int) value); }
} // namespace

// All three IDs must exist in the parameter tree: an unknown one yields a null pointer, which
// loadRelaxed would dereference.
Saturation::Saturation (juce::AudioProcessorValueTreeState& parameters)
    : module1 (parameters),
      module2 (parameters),
      target (parameters.getRawParameterValue ("sat_target")),
      subSolo (parameters.getRawParameterValue ("sub_solo")),
      quality (parameters.getRawParameterValue ("sat_quality"))
{
    jassert (target != nullptr && subSolo != nullptr && quality != nullptr);
}

void Saturation::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Solo and target start at their present parameter values, so the first block neither ramps
    // the dry leg nor begins a target switch.
    dryGain.reset ((int) std::floor (0.01 * spec.sampleRate));
    dryGain.setCurrentAndTargetValue (loadRelaxed (subSolo) > 0.5f ? 0.0f : 1.0f);
    activeTarget = clampTarget (loadRelaxed (target));

    module1.prepare (spec);
    module2.prepare (spec);

    for (auto* references : { &dryReferences, &subReferences })
    {
        for (int order = 0; order < numOrders; ++order)
        {
            auto& reference = (*references)[(size_t) order];
            reference = std::make_unique<Oversampling> ((int) spec.numChannels, order);
            reference->initProcessing ((int) spec.maximumBlockSize);
            reference->reset();
        }
    }

    referenceScratch.setSize ((int) spec.numChannels, (int) spec.maximumBlockSize, false, false, true);
    referenceScratch.clear();
    // 30 ms, or 1440 samples at 48 kHz.
    holdLength = (int) (spec.sampleRate * 0.03);
    holdCountdown = 0;
    switchPhase = idle;
}

void Saturation::reset()
{
    module1.reset();
    module2.reset();

    for (auto* references : { &dryReferences, &subReferences })
        for (auto& reference : *references)
            if (reference != nullptr)
                reference->reset();
}

void Saturation::applyQualityChangeNow() noexcept
{
    module1.applyQualityChangeNow();
    module2.applyQualityChangeNow();
}

void Saturation::switchTargetNow (int newTarget) noexcept
{
    const auto previous = activeTarget;
    activeTarget = newTarget;

    // Both modules sit at their aligned input now. A module that starts on a leg takes over that
    // leg's reference, which has been running the same signal, so the aligned leg continues
    // sample for sample instead of restarting from cleared filters.
    const auto qualityIndex = module1.getCurrentQuality();
    // Module 1 is on the dry leg only for dryTarget and on the sub leg otherwise. Going from dry
    // to both moves it to sub while module 2 starts on dry; going from sub to both leaves it where
    // it is, and a null reference is passed.
    const auto module1MovesLeg = (previous == dryTarget) != (newTarget == dryTarget);
    auto& module1Leg = newTarget == dryTarget ? dryReferences : subReferences;
    module1.restartOnLeg (qualityIndex, module1MovesLeg ? &module1Leg[(size_t) qualityIndex] : nullptr);

    const auto module2Starts = newTarget == bothTargets && previous != bothTargets;
    module2.restartOnLeg (qualityIndex, module2Starts ? &dryReferences[(size_t) qualityIndex] : nullptr);

    holdCountdown = holdLength;
    switchPhase = holding;
}

// Moves the switch on by at most one phase per block: idle, fading out, holding, idle. The target
// is read again when the fade ends, so the latest request wins; one made while holding waits until
// the phase is idle again.
void Saturation::advanceTargetSwitch (int requestedTarget, int numSamples) noexcept
{
    switch (switchPhase)
    {
        case idle:
            if (requestedTarget != activeTarget)
            {
                module1.setSwitchFadeTarget (0.0f);
                module2.setSwitchFadeTarget (0.0f);
                switchPhase = fadingOut;
            }
            break;

        case fadingOut:
            if (! module1.isSwitchFadeRamping() && module1.getSwitchFadeValue() < switchFadeSilentBelow)
                switchTargetNow (requestedTarget);
            break;

        case holding:
            // With a hold of 1440 samples and blocks of 512, the count goes 928, 416, -96, so the
            // fade back starts in the third block after the switch.
            holdCountdown -= numSamples;
            if (holdCountdown <= 0)
            {
                module1.setSwitchFadeTarget (1.0f);
                module2.setSwitchFadeTarget (1.0f);
                switchPhase = idle;
            }
            break;

        default:
            switchPhase = idle;
            break;
    }
}

// Runs one leg through its reference at the current quality. With replaceLeg the leg itself is
// delayed, for when no module processes it; otherwise a scratch copy is used, which keeps the
// filters warm and leaves the leg alone.
void Saturation::runLegReference (LegReferences& references, juce::AudioBuffer<float>& leg, bool replaceLeg, int numSamples) noexcept
{
    const auto numChannels = juce::jmin (leg.getNumChannels(), referenceScratch.getNumChannels());
    if (numChannels < 1)
        return;

    auto copyLeg = [&]
    {
        for (int c = 0; c < numChannels; ++c)
        {
            if (leg.hasBeenCleared())
                juce::FloatVectorOperations::clear (referenceScratch.getWritePointer (c), numSamples);
            else
                referenceScratch.copyFrom (c, 0, leg, c, 0, numSamples);
        }
    };

    auto scratch = juce::dsp::AudioBlock<float> (referenceScratch)
                       .getSubsetChannelBlock (0, (size_t) numChannels)
                       .getSubBlock (0, (size_t) numSamples);

    // The references follow the quality the saturating module actually runs, and warm the next one
    // while that module fades towards it.
    const auto current = module1.getCurrentQuality();
    const auto requested = juce::jlimit (0, numOrders - 1, (int) loadRelaxed (quality));
    // Has to come before the leg is replaced, since the pending quality's filters need the
    // undelayed signal too. Factor 1 is skipped because it has no filters to warm.
    if (module1.isQualityChangePending() && requested != current && references[(size_t) requested]->getFactor() >= 2)
    {
        copyLeg();
        references[(size_t) requested]->processUpAndDown (scratch);
    }

    if (replaceLeg)
    {
        auto legBlock = juce::dsp::AudioBlock<float> (leg)
                            .getSubsetChannelBlock (0, (size_t) numChannels)
                            .getSubBlock (0, (size_t) numSamples);
        references[(size_t) current]->processUpAndDown (legBlock);
    }
    else
    {
        // Copied afresh, because warming the requested quality may have overwritten the scratch.
        copyLeg();
        references[(size_t) current]->processUpAndDown (scratch);
    }
}

void Saturation::process (juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& sub, int numSamples) noexcept
{
    if (numSamples < 1)
        return;

    advanceTargetSwitch (clampTarget (loadRelaxed (target)), numSamples);

    // Both calls precede the modules, which saturate in place: afterwards the references would be
    // fed the processed signal. With both targets active neither leg is replaced.
    runLegReference (dryReferences, dry, activeTarget == subTarget, numSamples);
    runLegReference (subReferences, sub, activeTarget == dryTarget, numSamples);

    switch (activeTarget)
    {
        case dryTarget:
            module1.process (dry, numSamples);
            break;
        case subTarget:
            module1.process (sub, numSamples);
            break;
        default:
            module1.process (sub, numSamples);
            module2.process (dry, numSamples);
            break;
    }

    dryGain.setTargetValue (loadRelaxed (subSolo) > 0.5f ? 0.0f : 1.0f);
    // The smoother is advanced by the whole block and its two end values become one linear ramp.
    // This happens before the early return, so the mute keeps its timing while dry is silent.
    const auto start = dryGain.getCurrentValue();
    dryGain.skip (numSamples);
    const auto end = dryGain.getCurrentValue();

    if (dry.hasBeenCleared())
        return;

    if (start != 1.0f || end != 1.0f)
        for (int c = 0; c < dry.getNumChannels(); ++c)
            dry.applyGainRamp (c, 0, numSamples, start, end);

    const auto numChannels = juce::jmin (dry.getNumChannels(), sub.getNumChannels());
    // Read once before the loop, because the first copy drops sub's cleared flag and later
    // channels would take the other branch.
    const auto subWasClear = sub.hasBeenCleared();
    for (int c = 0; c < numChannels; ++c)
    {
        if (subWasClear)
            sub.copyFrom (c, 0, dry, c, 0, numSamples);
        else
            sub.addFrom (c, 0, dry, c, 0, numSamples);
    }
}
} // namespace vandrelith::dsp::saturation
