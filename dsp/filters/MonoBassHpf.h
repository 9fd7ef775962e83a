#pragma once

#include "dsp/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include "dsp/filters/HpfDesign.h"

#include <algorithm>
#include <array>
#include <vector>

namespace vandrelith::dsp::monobass
{
/** Output stage: sums the lows of channels 0 and 1 to mono below "out_mono_freq" and applies a
    Butterworth high-pass at "out_hpf" (12 to 96 dB/oct) in double precision. Frequency, slope and
    on/off changes are ramped or crossfaded, and a cutoff of 0 Hz passes the input bit for bit. */
class MonoBassHpf : public Processor<juce::AudioBuffer<float>&>
{
public:
    static constexpr int maxSections = 8;
    static constexpr int numSlopes = 4;

    explicit MonoBassHpf (juce::AudioProcessorValueTreeState& parameters);

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void reset() override;
    void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept override;

    /** The filter order of a slope choice (0 to 3 give 2, 4, 8 and 16). */
    static constexpr int orderForSlope (int slopeIndex) noexcept { return 2 << std::clamp (slopeIndex, 0, numSlopes - 1); }

private:
    struct OnePoleSplitter
    {
        double sampleRate = 44100.0;
        float cutoff = 120.0f;
        float coefficient = 0.0f;
        float state = 0.0f;

        void setCutoff (float hz) noexcept;
    };

    struct SectionCoefficients
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    struct CoefficientSet
    {
        std::array<SectionCoefficients, maxSections> sections {};
        int numSections = 1;
        int slopeIndex = 0;
    };

    // Two states per section, for both coefficient sets.
    using ChannelState = std::array<std::array<std::array<double, 2>, maxSections>, 2>;

    int slopeParameter() const noexcept;
    void designSet (int set, float cutoffHz) noexcept;
    void clearSetState (int set) noexcept;
    double filterThroughSet (int set, ChannelState& state, double x) noexcept;

    std::atomic<float>* monoFrequency;
    std::atomic<float>* hpfFrequency;
    std::atomic<float>* hpfSlope;

    double sampleRate = 44100.0;

    std::vector<OnePoleSplitter> splitters;
    float lastMonoFrequency = -1.0f;

    std::array<std::vector<HpfDesign::Section>, numSlopes> sectionLists;
    std::array<CoefficientSet, 2> sets {};
    std::vector<ChannelState> states;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> cutoff, engaged, on, crossfade;
    int activeSet = 0;
    bool crossfading = false;
    float designFrequency = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MonoBassHpf)
};
} // namespace vandrelith::dsp::monobass
