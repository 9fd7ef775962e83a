#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace vandrelith::dsp::filters
{
/** A 2nd-order state-variable low-, band- or high-pass in the TPT structure, sample for sample the
    framework's filter of the same name (same coefficients, same arithmetic in the same order, same
    snapping of tiny states after each block), with the per-sample step inlined into the caller's
    loop and the type chosen once per block. prepare allocates; the rest never does. */
class StateVariableTptFilter
{
public:
    using Type = juce::dsp::StateVariableTPTFilterType;

    StateVariableTptFilter() noexcept { update(); }

    void setType (Type newType) noexcept { type = newType; }
    Type getType() const noexcept { return type; }

    void setCutoffFrequency (float hz) noexcept
    {
        cutoffFrequency = hz;
        update();
    }

    void setResonance (float newResonance) noexcept
    {
        resonance = newResonance;
        update();
    }

    float getCutoffFrequency() const noexcept { return cutoffFrequency; }
    float getResonance() const noexcept { return resonance; }

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    /** Filters every channel of the block in place (at most the prepared channel count). */
    void process (juce::dsp::AudioBlock<float> block) noexcept;

    float processSample (int channel, float x) noexcept
    {
        auto& s = states[(size_t) channel];
        switch (type)
        {
            case Type::highpass: return step<Type::highpass> (coefficients, s, x);
            case Type::bandpass: return step<Type::bandpass> (coefficients, s, x);
            case Type::lowpass: break;
        }
        return step<Type::lowpass> (coefficients, s, x);
    }

private:
    struct State
    {
        float s1 = 0.0f, s2 = 0.0f;
    };

    struct Coefficients
    {
        float g = 0.0f, h = 0.0f, R2 = 0.0f;
    };

    template <Type stepType>
    static float step (Coefficients c, State& s, float x) noexcept
    {
        const auto [g, h, R2] = c;
        const auto yHP = h * (x - s.s1 * (g + R2) - s.s2);

        const auto yBP = yHP * g + s.s1;
        s.s1 = yHP * g + yBP;

        const auto yLP = yBP * g + s.s2;
        s.s2 = yBP * g + yLP;

        if constexpr (stepType == Type::highpass)
            return yHP;
        else if constexpr (stepType == Type::bandpass)
            return yBP;
        else
            return yLP;
    }

    template <Type stepType>
    void processChannels (juce::dsp::AudioBlock<float>& block) noexcept;

    void update() noexcept;

    Coefficients coefficients;
    std::vector<State> states;
    double sampleRate = 44100.0;
    float cutoffFrequency = 1000.0f;
    float resonance = (float) (1.0 / std::sqrt (2.0));
    Type type = Type::lowpass;
};
} // namespace vandrelith::dsp::filters
