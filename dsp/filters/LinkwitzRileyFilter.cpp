/*
 * Filters whole blocks with the per-sample step from the header: update turns cutoff and rate into
 * coefficients, process picks the type once, and processChannels runs the channels, each with its
 * own state. prepare must come first, as it creates those states.
 */
#include "dsp/filters/LinkwitzRileyFilter.h"

#include "dsp/filters/ChannelPairs.h"
#include "dsp/filters/SnapToZero.h"

#include <cmath>

namespace vandrelith::dsp::filters
{
void LinkwitzRileyFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    jassert (spec.sampleRate > 0 && spec.numChannels > 0);

    sampleRate = spec.sampleRate;
    // The cutoff survives a change of rate, but its coefficients do not.
    update();
    states.assign (spec.numChannels, State {});
}

void LinkwitzRileyFilter::reset() noexcept
{
    std::fill (states.begin(), states.end(), State {});
}

// The tangent pre-warps the cutoff so that it lands on the requested frequency: 2000 Hz at 44100
// Hz gives g of about 0.1434. The cutoff must stay below half the sample rate, where the tangent
// has its pole.
void LinkwitzRileyFilter::update() noexcept
{
    // The framework's expressions, types included: the results must match it bit for bit.
    const auto g = (float) std::tan (juce::MathConstants<double>::pi * cutoffFrequency / sampleRate);
    const auto R2 = (float) std::sqrt (2.0);
    coefficients = { g, R2, (float) (1.0 / (1.0 + R2 * g + g * g)) };
}

template <LinkwitzRileyFilter::Type stepType>
void LinkwitzRileyFilter::processChannels (juce::dsp::AudioBlock<float>& block) noexcept
{
    processInChannelPairs (block, states, [c = coefficients] (State& state, float x) noexcept { return step<stepType> (c, state, x); });

    // Every channel's state, processed in this block or not, as the framework does.
    for (auto& state : states)
        for (auto* s : { &state.s1, &state.s2, &state.s3, &state.s4 })
            snapToZero (*s);
}

void LinkwitzRileyFilter::process (juce::dsp::AudioBlock<float> block) noexcept
{
    // A channel beyond the prepared count would index past the end of states.
    jassert (block.getNumChannels() <= states.size());

    switch (type)
    {
        case Type::lowpass: processChannels<Type::lowpass> (block); break;
        case Type::highpass: processChannels<Type::highpass> (block); break;
        case Type::allpass: processChannels<Type::allpass> (block); break;
    }
}
} // namespace vandrelith::dsp::filters
