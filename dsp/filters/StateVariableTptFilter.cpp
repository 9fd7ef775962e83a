/*
 * Derives the filter coefficients from cutoff, resonance and sample rate, and runs blocks through
 * a step compiled for each filter type. prepare must come before process, as it creates the
 * per-channel states. The setters and prepare all call update, so the coefficients follow every
 * change.
 */
#include "dsp/filters/StateVariableTptFilter.h"

#include "dsp/filters/ChannelPairs.h"
#include "dsp/filters/SnapToZero.h"

#include <cmath>

namespace vandrelith::dsp::filters
{
void StateVariableTptFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    jassert (spec.sampleRate > 0 && spec.numChannels > 0);

    sampleRate = spec.sampleRate;
    states.assign (spec.numChannels, State {});
    update();
}

void StateVariableTptFilter::reset() noexcept
{
    std::fill (states.begin(), states.end(), State {});
}

void StateVariableTptFilter::update() noexcept
{
    // The framework's expressions, types included: the results must match it bit for bit.
    const auto g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoffFrequency / sampleRate));
    // R2 is the reciprocal of resonance, which must therefore not be 0. A cutoff at a quarter of
    // the sample rate gives g = 1; with resonance 0.7071, R2 is 1.414 and h is 1 / 3.414, about
    // 0.293.
    const auto R2 = static_cast<float> (1.0 / resonance);
    coefficients = { g, static_cast<float> (1.0 / (1.0 + R2 * g + g * g)), R2 };
}

template <StateVariableTptFilter::Type stepType>
void StateVariableTptFilter::processChannels (juce::dsp::AudioBlock<float>& block) noexcept
{
    processInChannelPairs (block, states, [c = coefficients] (State& state, float x) noexcept { return step<stepType> (c, state, x); });

    // Every channel's state, processed in this block or not, as the framework does.
    for (auto& state : states)
    {
        snapToZero (state.s1);
        snapToZero (state.s2);
    }
}

void StateVariableTptFilter::process (juce::dsp::AudioBlock<float> block) noexcept
{
    jassert (block.getNumChannels() <= states.size());

    switch (type)
    {
        case Type::lowpass: processChannels<Type::lowpass> (block); break;
        case Type::bandpass: processChannels<Type::bandpass> (block); break;
        case Type::highpass: processChannels<Type::highpass> (block); break;
    }
}
} // namespace vandrelith::dsp::filters
