/*
 * Makes the low end of the first two channels mono, then high-passes the channels with a
 * Butterworth cascade of selectable slope. Two filter sets share the work: one is active, and on a
 * slope change the other is designed, faded in and made active. Cutoff, slope fade and on/off
 * blend move per sample, while the parameters are read once per block. prepare sizes the states
 * and ramps, then calls reset, which takes over the current parameter values without a ramp.
 */
#include "dsp/filters/MonoBassHpf.h"

#include <cmath>
#include <numbers>

namespace vandrelith::dsp::monobass
{
namespace
{
// Serves both as the switch-off point of the mono stage and as the lowest cutoff its splitters are
// given.
constexpr float monoOffBelowHz = 20.0f;
constexpr float engagedFromHz = 5.0f;
constexpr float onAboveHz = 0.001f;

float loadOr (const std::atomic<float>* p, float fallback) noexcept
{
    return p != nullptr ? p->load (std::memory_order_relaxed) : fallback;
}
} // namespace

// Needs the splitter's sampleRate set first. The coefficient is the share of the distance to the
// input covered per sample: 120 Hz at 48000 Hz gives about 0.0156.
void MonoBassHpf::OnePoleSplitter::setCutoff (float hz) noexcept
{
    cutoff = juce::jlimit (monoOffBelowHz, (float) (0.45 * sampleRate), hz);
    coefficient = 1.0f - std::exp (-2.0f * std::numbers::pi_v<float> * cutoff / (float) sampleRate);
}

MonoBassHpf::MonoBassHpf (juce::AudioProcessorValueTreeState& parameters)
    : monoFrequency (parameters.getRawParameterValue ("out_mono_freq")),
      hpfFrequency (parameters.getRawParameterValue ("out_hpf")),
      hpfSlope (parameters.getRawParameterValue ("out_hpf_slope"))
{
    for (int s = 0; s < numSlopes; ++s)
        sectionLists[(size_t) s] = HpfDesign::computeButterworthSections (orderForSlope (s));
}

int MonoBassHpf::slopeParameter() const noexcept
{
    // The value selects array entries, so it is rounded and clamped to a valid index.
    return juce::jlimit (0, numSlopes - 1, juce::roundToInt (loadOr (hpfSlope, 0.0f)));
}

void MonoBassHpf::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    // Building the lists outside process means that a slope change there only looks one up and
    // allocates no vector.
    for (int s = 0; s < numSlopes; ++s)
        sectionLists[(size_t) s] = HpfDesign::computeButterworthSections (orderForSlope (s));

    // At least two, so that splitters 0 and 1 exist for the mono stage.
    const auto numChannels = juce::jmax ((int) spec.numChannels, 2);
    splitters.assign ((size_t) numChannels, {});
    for (auto& splitter : splitters)
    {
        splitter.sampleRate = juce::jmax (sampleRate, 1.0);
        splitter.setCutoff (splitter.cutoff);
        splitter.state = 0.0f;
    }

    lastMonoFrequency = -1.0f;
    states.assign ((size_t) numChannels, ChannelState {});

    // Ramp lengths in samples: at 48000 Hz these are 1440, 960, 960 and 1920 steps.
    cutoff.reset ((int) std::floor (0.03 * sampleRate));
    engaged.reset ((int) std::floor (0.02 * sampleRate));
    on.reset ((int) std::floor (0.02 * sampleRate));
    crossfade.reset ((int) std::floor (0.04 * sampleRate));

    // Comes last, because it designs both sets from the new rate and fills the states and
    // smoothers set up above.
    reset();
}

void MonoBassHpf::reset()
{
    for (auto& splitter : splitters)
        splitter.state = 0.0f;

    for (auto& state : states)
        state = ChannelState {};

    lastMonoFrequency = -1.0f;

    const auto hz = loadOr (hpfFrequency, 0.0f);
    cutoff.setCurrentAndTargetValue (hz);
    engaged.setCurrentAndTargetValue (hz >= engagedFromHz ? 1.0f : 0.0f);
    on.setCurrentAndTargetValue (hz > onAboveHz ? 1.0f : 0.0f);
    crossfade.setCurrentAndTargetValue (0.0f);
    crossfading = false;

    const auto slope = slopeParameter();
    for (auto& set : sets)
    {
        // The slope and section count have to be in place before designSet, which reads both.
        set.slopeIndex = slope;
        set.numSections = (int) sectionLists[(size_t) slope].size();
    }

    activeSet = 0;
    designSet (0, hz);
    designSet (1, hz);
    designFrequency = hz;
}

void MonoBassHpf::designSet (int setIndex, float cutoffHz) noexcept
{
    auto& set = sets[(size_t) setIndex];
    const auto& sections = sectionLists[(size_t) set.slopeIndex];
    const auto fs = juce::jmax (sampleRate, 1.0);

    for (int i = 0; i < set.numSections; ++i)
    {
        const auto& section = sections[(size_t) i];
        // A cutoff of 0 is designed at 2 Hz, which keeps the filter valid while it is faded out;
        // the upper limit stays below half the sample rate.
        const auto c = juce::jlimit (2.0, 0.45 * fs, (double) (section.frequencyFactor * cutoffHz));
        const auto q = juce::jmax ((double) section.q, 0.01);
        const auto a = juce::dsp::IIR::ArrayCoefficients<double>::makeHighPass (fs, c, q);
        // The array holds b0, b1, b2, a0, a1, a2; dividing by a0 lets the filter loop leave that
        // coefficient out.
        const auto a0 = a[3];
        set.sections[(size_t) i] = { a[0] / a0, a[1] / a0, a[2] / a0, a[4] / a0, a[5] / a0 };
    }
}

void MonoBassHpf::clearSetState (int setIndex) noexcept
{
    for (auto& state : states)
        for (auto& section : state[(size_t) setIndex])
            section = { 0.0, 0.0 };
}

// Feeds the sample through the sections in series, each output being the next input. It advances
// the state, so call it once per sample for a given set and channel.
double MonoBassHpf::filterThroughSet (int setIndex, ChannelState& state, double x) noexcept
{
    const auto& set = sets[(size_t) setIndex];
    auto& sectionStates = state[(size_t) setIndex];
    auto u = x;

    for (int i = 0; i < set.numSections; ++i)
    {
        const auto& c = set.sections[(size_t) i];
        auto& s = sectionStates[(size_t) i];
        const auto y = c.b0 * u + s[0];
        s[0] = c.b1 * u - c.a1 * y + s[1];
        s[1] = c.b2 * u - c.a2 * y;
        u = y;
    }

    if (! std::isfinite (u))
    {
        // A blown-up state would otherwise stay stuck; start this set over and pass the sample.
        for (auto& s : sectionStates)
            s = { 0.0, 0.0 };
        return x;
    }

    return u;
}

void MonoBassHpf::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto numChannels = buffer.getNumChannels();

    // Mono bass: only the one-pole low parts of the first two channels are summed.
    if (numChannels > 1 && splitters.size() >= 2)
    {
        const auto monoHz = loadOr (monoFrequency, 0.0f);
        // While the mono stage is off, the splitters run at 20 Hz.
        const auto v = juce::jmax (monoHz, monoOffBelowHz);

        if (v != lastMonoFrequency)
        {
            splitters[0].setCutoff (v);
            splitters[1].setCutoff (v);
            lastMonoFrequency = v;
        }

        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);
        auto& l = splitters[0];
        auto& r = splitters[1];

        if (monoHz >= monoOffBelowHz)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                l.state += (left[i] - l.state) * l.coefficient;
                r.state += (right[i] - r.state) * r.coefficient;
                // Swaps each channel's low part for the average and leaves the rest alone. Low
                // parts of 0.6 and 0.2 average 0.4, so left changes by -0.2 and right by +0.2, and
                // the sum of both channels stays the same.
                const auto m = (l.state + r.state) * 0.5f;
                left[i] = left[i] - l.state + m;
                right[i] = right[i] - r.state + m;
            }
        }
        else
        {
            // Tracks the low parts without touching the audio, so the mono stage switches on with
            // settled states.
            for (int i = 0; i < numSamples; ++i)
            {
                l.state += (left[i] - l.state) * l.coefficient;
                r.state += (right[i] - r.state) * r.coefficient;
            }
        }
    }

    const auto hz = loadOr (hpfFrequency, 0.0f);
    cutoff.setTargetValue (hz);
    engaged.setTargetValue (hz >= engagedFromHz ? 1.0f : 0.0f);
    on.setTargetValue (hz > onAboveHz ? 1.0f : 0.0f);

    const auto slope = slopeParameter();
    // A slope change during a crossfade waits; this comparison picks it up in the first block
    // after the fade has ended.
    if (! crossfading && slope != sets[(size_t) activeSet].slopeIndex)
    {
        const auto incoming = 1 - activeSet;
        auto& set = sets[(size_t) incoming];
        set.slopeIndex = slope;
        set.numSections = (int) sectionLists[(size_t) slope].size();
        // The idle set may hold state from an earlier slope. It is designed at the current point
        // of the cutoff ramp, not its target, to match the active set.
        clearSetState (incoming);
        designSet (incoming, cutoff.getCurrentValue());
        crossfade.setCurrentAndTargetValue (0.0f);
        crossfade.setTargetValue (1.0f);
        crossfading = crossfade.isSmoothing();

        if (! crossfading)
            activeSet = incoming; // no ramp at all (a zero-length crossfade): switch at once
    }

    const auto channelsToFilter = juce::jmin (numChannels, (int) states.size());
    // Has to follow the slope check, since an immediate switch there changes activeSet.
    const auto incoming = 1 - activeSet;
    auto* const* channels = buffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto f = cutoff.getNextValue();
        // A moving cutoff redesigns on each new value; once the ramp settles, the exact comparison
        // stops the work.
        if (f != designFrequency)
        {
            designSet (activeSet, f);
            if (crossfading)
                designSet (incoming, f);
            designFrequency = f;
        }

        // Both ramps must be up for the full effect: 3 Hz turns on but not engaged, so wet settles
        // at 0 and the samples stay untouched, while 10 Hz settles at 1.
        const auto wet = (double) engaged.getNextValue() * (double) on.getNextValue();
        const auto p = crossfading ? (double) crossfade.getNextValue() : 0.0;

        for (int c = 0; c < channelsToFilter; ++c)
        {
            auto& sample = channels[c][i];
            auto& state = states[(size_t) c];
            const auto x = (double) sample;
            auto y = filterThroughSet (activeSet, state, x);

            // Both sets filter the same dry sample side by side, so their outputs can be blended
            // by p.
            if (crossfading)
                y = (1.0 - p) * y + p * filterThroughSet (incoming, state, x);

            // The filters keep running while faded out, so fading back in starts from a settled state.
            if (wet != 0.0)
                sample = (float) (wet * (y - x) + x);
        }
    }

    // The ramp may end in mid-block; p then stays at 1, so the incoming set alone is heard until
    // the roles swap here.
    if (crossfading && ! crossfade.isSmoothing())
    {
        activeSet = incoming;
        crossfading = false;
    }
}
} // namespace vandrelith::dsp::monobass
