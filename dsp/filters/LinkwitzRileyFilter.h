#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace vandrelith::dsp::filters
{
/** A 4th-order Linkwitz-Riley low-pass, high-pass or all-pass in the TPT structure, sample for sample
    the framework's filter of the same name (same coefficients, same arithmetic in the same order,
    same snapping of tiny states after each block), with the per-sample step inlined into the
    caller's loop and the type chosen once per block. prepare allocates; the rest never does. */
class LinkwitzRileyFilter
{
public:
    using Type = juce::dsp::LinkwitzRileyFilterType;

    LinkwitzRileyFilter() noexcept { update(); }

    void setType (Type newType) noexcept { type = newType; }
    Type getType() const noexcept { return type; }

    void setCutoffFrequency (float hz) noexcept
    {
        cutoffFrequency = hz;
        update();
    }

    float getCutoffFrequency() const noexcept { return cutoffFrequency; }

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    /** Filters every channel of the block in place (at most the prepared channel count). */
    void process (juce::dsp::AudioBlock<float> block) noexcept;

    float processSample (int channel, float x) noexcept
    {
        auto& s = states[(size_t) channel];
        switch (type)
        {
            case Type::lowpass: return step<Type::lowpass> (coefficients, s, x);
            case Type::highpass: return step<Type::highpass> (coefficients, s, x);
            case Type::allpass: break;
        }
        return step<Type::allpass> (coefficients, s, x);
    }

    /** processSample for a caller that knows the type (it must equal getType()). */
    template <Type knownType>
    float processSampleAs (int channel, float x) noexcept
    {
        jassert (knownType == type);
        return step<knownType> (coefficients, states[(size_t) channel], x);
    }

    //==============================================================================
    // For a caller that runs its own per-sample loop and keeps the state in registers: copy the
    // state out, step it, copy it back; the result is the same as processSampleAs.
    struct State
    {
        float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;
    };

    struct Coefficients
    {
        float g = 0.0f, R2 = 0.0f, h = 0.0f;
    };

    /** One sample through the filter of the given type with these coefficients and state. */
    template <Type stepType>
    static float step (Coefficients c, State& s, float x) noexcept
    {
        const auto [g, R2, h] = c;
        const auto yH = (x - (R2 + g) * s.s1 - s.s2) * h;

        const auto yB = g * yH + s.s1;
        s.s1 = g * yH + yB;

        const auto yL = g * yB + s.s2;
        s.s2 = g * yB + yL;

        if constexpr (stepType == Type::allpass)
        {
            return yL - R2 * yB + yH;
        }
        else
        {
            const auto yH2 = ((stepType == Type::lowpass ? yL : yH) - (R2 + g) * s.s3 - s.s4) * h;

            const auto yB2 = g * yH2 + s.s3;
            s.s3 = g * yH2 + yB2;

            const auto yL2 = g * yB2 + s.s4;
            s.s4 = g * yB2 + yL2;

            return stepType == Type::lowpass ? yL2 : yH2;
        }
    }

    Coefficients getCoefficients() const noexcept { return coefficients; }
    State& getState (int channel) noexcept { return states[(size_t) channel]; }

private:
    template <Type stepType>
    void processChannels (juce::dsp::AudioBlock<float>& block) noexcept;

    void update() noexcept;

    Coefficients coefficients;
    std::vector<State> states;
    double sampleRate = 44100.0;
    float cutoffFrequency = 2000.0f;
    Type type = Type::lowpass;
};
} // namespace vandrelith::dsp::filters
