#include "StageParameterTree.h"

#include <stdexcept>
#include <string_view>

namespace
{
class Carrier final : public juce::AudioProcessor
{
public:
    const juce::String getName() const override { return "StageParameterTree"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

struct FloatSpec
{
    const char* id;
    float start, end, step, skew, defaultValue;
};

struct ChoiceSpec
{
    const char* id;
    int numChoices, defaultIndex;
};

struct BoolSpec
{
    const char* id;
    bool defaultValue;
};

// Ranges and defaults as in the plug-in's parameter table.
constexpr FloatSpec floatSpecs[] = {
    { "comp_amount", 0.0f, 1.0f, 0.01f, 1.0f, 1.0f },
    { "comp_threshold", -60.0f, 0.0f, 0.1f, 1.0f, 0.0f },
    { "comp_ratio", 1.0f, 10.0f, 0.1f, 1.0f, 2.2f },
    { "comp_makeup", -12.0f, 12.0f, 0.1f, 1.0f, 0.0f },
    { "comp_attack", 0.001f, 0.1f, 0.001f, 0.4f, 0.03f },
    { "comp_release", 0.01f, 1.0f, 0.001f, 0.4f, 0.3f },
    { "out_limiter_threshold", -6.0f, -0.1f, 0.1f, 1.0f, -0.1f },
    { "out_limiter_release", 1.0f, 500.0f, 0.1f, 0.3760649f, 100.0f },
    { "out_limiter_hold", 0.0f, 10.0f, 0.1f, 1.0f, 2.0f },
    { "out_limiter_lookahead", 0.0f, 3.0f, 0.1f, 1.0f, 1.0f },
    { "sat_band_sub", -12.0f, 12.0f, 0.1f, 1.0f, 0.0f },
    { "sat_band_low", -12.0f, 12.0f, 0.1f, 1.0f, 0.0f },
    { "sat_band_high", -12.0f, 12.0f, 0.1f, 1.0f, 0.0f },
    { "sat_sub_lo_xover", 55.0f, 90.0f, 0.1f, 0.35f, 70.0f },
    { "sat_lo_hi_xover", 240.0f, 380.0f, 0.1f, 0.35f, 300.0f },
    { "out_mono_freq", 0.0f, 300.0f, 0.1f, 1.0f, 0.0f },
    { "out_hpf", 0.0f, 50.0f, 0.1f, 1.0f, 0.0f },
};

constexpr ChoiceSpec choiceSpecs[] = {
    { "comp_detection", 3, 0 },
    { "out_hpf_slope", 4, 0 },
};

constexpr BoolSpec boolSpecs[] = {
    { "comp_auto_makeup", true },
    { "out_limiter", true },
};

std::unique_ptr<juce::RangedAudioParameter> makeParameter (std::string_view id)
{
    const juce::ParameterID parameterId { juce::String (id.data(), id.size()), 1 };

    for (const auto& s : floatSpecs)
        if (id == s.id)
            return std::make_unique<juce::AudioParameterFloat> (parameterId, s.id, juce::NormalisableRange<float> (s.start, s.end, s.step, s.skew), s.defaultValue);

    for (const auto& s : choiceSpecs)
        if (id == s.id)
        {
            juce::StringArray names;
            for (int i = 0; i < s.numChoices; ++i)
                names.add (juce::String (i));
            return std::make_unique<juce::AudioParameterChoice> (parameterId, s.id, names, s.defaultIndex);
        }

    for (const auto& s : boolSpecs)
        if (id == s.id)
            return std::make_unique<juce::AudioParameterBool> (parameterId, s.id, s.defaultValue);

    throw std::invalid_argument ("StageParameterTree: no spec for " + std::string (id));
}
} // namespace

StageParameterTree::StageParameterTree (std::initializer_list<const char*> ids)
    : carrier (std::make_unique<Carrier>())
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto* id : ids)
        layout.add (makeParameter (id));

    state = std::make_unique<juce::AudioProcessorValueTreeState> (*carrier, nullptr, "StageParameters", std::move (layout));
}

StageParameterTree::~StageParameterTree()
{
    state.reset();
    carrier.reset();
}

void StageParameterTree::set (const char* id, float plainValue)
{
    auto* raw = state->getRawParameterValue (id);
    if (raw == nullptr)
        throw std::invalid_argument (std::string ("StageParameterTree: no parameter ") + id);
    raw->store (plainValue);
}

float StageParameterTree::get (const char* id) const
{
    auto* raw = state->getRawParameterValue (id);
    if (raw == nullptr)
        throw std::invalid_argument (std::string ("StageParameterTree: no parameter ") + id);
    return raw->load();
}
