/*
 * Raises the sample rate by a factor of two per stage and brings it back down through half-band
 * filters made of all-pass cascades. processSamplesUp passes the block from stage to stage and
 * returns a view of the last buffer; the caller may change those samples in place before
 * processSamplesDown reads them from the same buffer and works back through the stages. Filter
 * states carry over between calls, so up and down calls belong in pairs with the same block
 * length. initProcessing has to run first and sets the largest block length the buffers hold.
 */
#include "dsp/saturation/Oversampling.h"

#include "dsp/filters/SnapToZero.h"

#include <algorithm>

namespace vandrelith::dsp::saturation
{
namespace
{
using Design = juce::dsp::FilterDesign<float>;

/** The framework's coefficient list for one direction of a stage: each direct-path all-pass, then
    each delayed-path one but the first (the pure delay). */
std::vector<float> allpassCoefficients (float transitionWidth, float stopbandDb)
{
    auto structure = Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);
    std::vector<float> coefficients;
    for (int i = 0; i < structure.directPath.size(); ++i)
        coefficients.push_back (structure.directPath.getObjectPointer (i)->coefficients[0]);
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        coefficients.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);
    return coefficients;
}

/** Up: each input sample through the direct-path cascade (even output) and the delayed-path
    cascade (odd output). Down: the pair of high-rate samples through the two cascades, averaged
    with the delayed path one low-rate sample late. NumStages fixed at compile time keeps every
    all-pass state in a register; lanes are independent channels run side by side. */
template <size_t numStages, size_t lanes>
struct Cascades
{
    // With an odd count the direct path gets the extra all-pass: 5 stages split into 3 direct and
    // 2 delayed.
    static constexpr size_t directStages = numStages - numStages / 2;

    const float* coefficients;

    // Each step is a first-order all-pass, y = alpha * x + s and then s = x - alpha * y. With
    // alpha 0.5 and an empty state, the inputs 1, 0 give 0.5 and 0.75. The range picks
    // coefficients and states together, and an empty range returns the input unchanged.
    template <size_t begin, size_t end>
    float run (float (&state)[numStages], float input) const noexcept
    {
        // Unrolled, so that every state stays in a register.
       #pragma GCC unroll 16
        for (auto n = begin; n < end; ++n)
        {
            const auto alpha = coefficients[n];
            const auto output = alpha * input + state[n];
            state[n] = input - alpha * output;
            input = output;
        }
        return input;
    }

    // Both outputs are made from the same input sample, and neither is scaled, since these
    // all-passes pass a constant level at gain 1. The input is read again after the first write,
    // so in and out must not overlap.
    void up (float* const* states, const float* const* in, float* const* out, size_t numSamples) const noexcept
    {
        float state[lanes][numStages];
        for (size_t k = 0; k < lanes; ++k)
            std::copy (states[k], states[k] + numStages, state[k]);

        for (size_t i = 0; i < numSamples; ++i)
            for (size_t k = 0; k < lanes; ++k)
            {
                out[k][i << 1] = run<0, directStages> (state[k], in[k][i]);
                out[k][(i << 1) + 1] = run<directStages, numStages> (state[k], in[k][i]);
            }

        for (size_t k = 0; k < lanes; ++k)
            std::copy (state[k], state[k] + numStages, states[k]);
    }

    void down (float* const* states, float* delays, const float* const* in, float* const* out, size_t numSamples) const noexcept
    {
        float state[lanes][numStages];
        float delay[lanes];
        for (size_t k = 0; k < lanes; ++k)
        {
            std::copy (states[k], states[k] + numStages, state[k]);
            delay[k] = delays[k];
        }

        for (size_t i = 0; i < numSamples; ++i)
            for (size_t k = 0; k < lanes; ++k)
            {
                // The direct path takes the even and the delayed path the odd sample of a pair,
                // the same split as in up.
                const auto directOut = run<0, directStages> (state[k], in[k][i << 1]);
                const auto delayedOut = run<directStages, numStages> (state[k], in[k][(i << 1) + 1]);
                out[k][i] = (delay[k] + directOut) * 0.5f;
                // Held for the next output, and through delays for the first output of the next
                // block.
                delay[k] = delayedOut;
            }

        for (size_t k = 0; k < lanes; ++k)
        {
            std::copy (state[k], state[k] + numStages, states[k]);
            delays[k] = delay[k];
        }
    }
};

/** Calls body (Cascades<numStages, lanes>) for the run-time stage count and lane count. */
template <size_t lanes, typename Body>
void withCascades (int numStages, const float* coefficients, Body&& body) noexcept
{
    // The body is compiled once per stage count, so the loop bounds in run are constants; a count
    // outside 1..12 never reaches the body.
    switch (numStages)
    {
        case 1: body (Cascades<1, lanes> { coefficients }); break;
        case 2: body (Cascades<2, lanes> { coefficients }); break;
        case 3: body (Cascades<3, lanes> { coefficients }); break;
        case 4: body (Cascades<4, lanes> { coefficients }); break;
        case 5: body (Cascades<5, lanes> { coefficients }); break;
        case 6: body (Cascades<6, lanes> { coefficients }); break;
        case 7: body (Cascades<7, lanes> { coefficients }); break;
        case 8: body (Cascades<8, lanes> { coefficients }); break;
        case 9: body (Cascades<9, lanes> { coefficients }); break;
        case 10: body (Cascades<10, lanes> { coefficients }); break;
        case 11: body (Cascades<11, lanes> { coefficients }); break;
        case 12: body (Cascades<12, lanes> { coefficients }); break;
        default: jassertfalse; break; // the designs here have at most eight
    }
}

void snapStates (juce::AudioBuffer<float>& states) noexcept
{
    for (int channel = 0; channel < states.getNumChannels(); ++channel)
    {
        auto* state = states.getWritePointer (channel);
        for (int n = 0; n < states.getNumSamples(); ++n)
            filters::snapToZero (state[n]);
    }
}
} // namespace

// Designs each stage with its own filters for up and down and sizes one state row per channel. The
// sample buffers wait for initProcessing, as they depend on the block length.
Oversampling::Oversampling (int channels, int filterOrder, FilterType)
    : numChannels (juce::jmax (1, channels)),
      order (filterOrder)
{
    // The framework's stage designs at maximum quality: a wider transition and less attenuation
    // from the second stage on.
    for (int n = 0; n < order; ++n)
    {
        // The first stage works closest to the audio band and needs the narrowest transition: 0.05
        // up and 0.06 down, against 0.10 and 0.12 later. The stopband for up goes from -90 dB to
        // -80 dB at the second stage, for down from -75 dB to -65 dB.
        const auto twUp = 0.10f * (n == 0 ? 0.5f : 1.0f);
        const auto twDown = 0.12f * (n == 0 ? 0.5f : 1.0f);
        Stage stage;
        stage.up.coefficients = allpassCoefficients (twUp, -90.0f + 10.0f * (float) n);
        stage.down.coefficients = allpassCoefficients (twDown, -75.0f + 10.0f * (float) n);
        stage.upState.setSize (numChannels, (int) stage.up.coefficients.size());
        stage.downState.setSize (numChannels, (int) stage.down.coefficients.size());
        stage.downDelay.assign ((size_t) numChannels, 0.0f);
        stages.push_back (std::move (stage));
    }

    // The latency follows from the designs' phase responses: taken from the framework's own figure.
    if (order > 0)
        latency = juce::dsp::Oversampling<float> (1, (size_t) order, FilterType::filterHalfBandPolyphaseIIR, true, false)
                      .getLatencyInSamples();
}

void Oversampling::initProcessing (int maximumBlockSize)
{
    auto samples = juce::jmax (1, maximumBlockSize);
    passThrough.setSize (numChannels, samples, false, false, true);
    for (auto& stage : stages)
    {
        // Each stage holds twice the samples of the one before: a block of 512 needs 1024, then
        // 2048.
        samples *= 2;
        stage.buffer.setSize (numChannels, samples, false, false, true);
    }

    // Set before reset, which does nothing while ready is false.
    ready = true;
    reset();
}

void Oversampling::reset() noexcept
{
    if (! ready)
        return;

    passThrough.clear();
    for (auto& stage : stages)
        stage.reset();
}

void Oversampling::Stage::reset() noexcept
{
    buffer.clear();
    upState.clear();
    downState.clear();
    std::fill (downDelay.begin(), downDelay.end(), 0.0f);
}

void Oversampling::Stage::processUp (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    const auto numSamples = input.getNumSamples();
    const auto numChannels = input.getNumChannels();
    size_t channel = 0;

    // Channels go through in pairs as two lanes, and an odd last one goes alone: 3 channels make
    // one pair and one single.
    for (; channel + 1 < numChannels; channel += 2)
    {
        float* states[] = { upState.getWritePointer ((int) channel), upState.getWritePointer ((int) channel + 1) };
        const float* in[] = { input.getChannelPointer (channel), input.getChannelPointer (channel + 1) };
        float* out[] = { buffer.getWritePointer ((int) channel), buffer.getWritePointer ((int) channel + 1) };
        withCascades<2> ((int) up.coefficients.size(), up.coefficients.data(),
                         [&] (const auto& cascades) noexcept { cascades.up (states, in, out, numSamples); });
    }

    if (channel < numChannels)
    {
        float* states[] = { upState.getWritePointer ((int) channel) };
        const float* in[] = { input.getChannelPointer (channel) };
        float* out[] = { buffer.getWritePointer ((int) channel) };
        withCascades<1> ((int) up.coefficients.size(), up.coefficients.data(),
                         [&] (const auto& cascades) noexcept { cascades.up (states, in, out, numSamples); });
    }

    snapStates (upState);
}

void Oversampling::Stage::processDown (juce::dsp::AudioBlock<float>& output) noexcept
{
    // Counts output samples; the stage's buffer is read for twice as many.
    const auto numSamples = output.getNumSamples();
    const auto numChannels = output.getNumChannels();
    size_t channel = 0;

    for (; channel + 1 < numChannels; channel += 2)
    {
        float* states[] = { downState.getWritePointer ((int) channel), downState.getWritePointer ((int) channel + 1) };
        const float* in[] = { buffer.getReadPointer ((int) channel), buffer.getReadPointer ((int) channel + 1) };
        float* out[] = { output.getChannelPointer (channel), output.getChannelPointer (channel + 1) };
        withCascades<2> ((int) down.coefficients.size(), down.coefficients.data(),
                         [&] (const auto& cascades) noexcept { cascades.down (states, downDelay.data() + channel, in, out, numSamples); });
    }

    if (channel < numChannels)
    {
        float* states[] = { downState.getWritePointer ((int) channel) };
        const float* in[] = { buffer.getReadPointer ((int) channel) };
        float* out[] = { output.getChannelPointer (channel) };
        withCascades<1> ((int) down.coefficients.size(), down.coefficients.data(),
                         [&] (const auto& cascades) noexcept { cascades.down (states, downDelay.data() + channel, in, out, numSamples); });
    }

    snapStates (downState);
}

juce::dsp::AudioBlock<float> Oversampling::stageOutput (size_t stage, size_t numSamples) noexcept
{
    // A view without a copy; numSamples counts at this stage's own output rate.
    return juce::dsp::AudioBlock<float> (stages[stage].buffer).getSubBlock (0, numSamples);
}

juce::dsp::AudioBlock<float> Oversampling::processSamplesUp (const juce::dsp::AudioBlock<const float>& block) noexcept
{
    if (! ready)
        return {};

    if (stages.empty())
    {
        // With no stages the samples still go through a buffer of this object, so the caller can
        // change the result without touching its own block until processSamplesDown copies it
        // back.
        auto copy = juce::dsp::AudioBlock<float> (passThrough).getSubBlock (0, block.getNumSamples());
        copy.getSubsetChannelBlock (0, block.getNumChannels()).copyFrom (block);
        return copy;
    }

    // The first stage takes the caller's channels; later ones take every channel of the stage
    // below, as the framework's oversampler does.
    stages.front().processUp (block);
    // Counts samples at the output of the stage just run: 128 become 256 after the first stage and
    // 512 after a second.
    auto numSamples = block.getNumSamples() * 2;
    for (size_t n = 1; n < stages.size(); ++n)
    {
        stages[n].processUp (stageOutput (n - 1, numSamples));
        numSamples *= 2;
    }
    return stageOutput (stages.size() - 1, numSamples);
}

void Oversampling::processSamplesDown (juce::dsp::AudioBlock<float>& block) noexcept
{
    if (! ready)
        return;

    if (stages.empty())
    {
        block.copyFrom (juce::dsp::AudioBlock<float> (passThrough).getSubsetChannelBlock (0, block.getNumChannels())
                            .getSubBlock (0, block.getNumSamples()));
        return;
    }

    // Starts at the length the last stage writes: for 128 samples and two stages that is 256, put
    // into the first stage's buffer, from which the final step makes 128. What the way up left
    // there is no longer needed. With one stage the loop does not run.
    auto numSamples = block.getNumSamples() << (stages.size() - 1);
    for (auto n = stages.size() - 1; n > 0; --n)
    {
        auto below = stageOutput (n - 1, numSamples);
        stages[n].processDown (below);
        numSamples /= 2;
    }
    stages.front().processDown (block);
}

void Oversampling::processUpAndDown (juce::dsp::AudioBlock<float> block) noexcept
{
    if (block.getNumSamples() == 0)
        return;

    // Nothing changes the samples in between, so the block comes out with just the filters' own
    // response and delay. The block is a view, so the caller's samples are overwritten.
    processSamplesUp (block);
    processSamplesDown (block);
}
} // namespace vandrelith::dsp::saturation
