#include "StageParameters.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

struct StageParameters::Definition
{
    enum class Kind { number, choice, toggle };

    const char* id;
    Kind kind;
    float minimum, maximum, step, skew, defaultValue;
    juce::StringArray choices;
};

namespace
{
using Definition = StageParameters::Definition;
using Kind = Definition::Kind;

// Ids, ranges and defaults as the plug-in declares them.
const std::vector<Definition>& definitions()
{
    static const std::vector<Definition> table {
        { "pitch_freq_smooth", Kind::number, 0.0f, 5.0f, 0.1f, 1.0f, 3.0f, {} },
        { "sub_solo", Kind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, {} },
        { "root_gain", Kind::number, -18.0f, 18.0f, 0.1f, 1.0f, 0.0f, {} },
        { "root_q", Kind::number, 0.1f, 10.0f, 0.01f, 0.4f, 1.0f, {} },
        { "reso_amount", Kind::number, 0.0f, 1.0f, 0.01f, 1.0f, 0.0f, {} },
        { "reso_drive", Kind::number, 0.0f, 1.0f, 0.01f, 1.0f, 0.0f, {} },
        { "reso_mix", Kind::number, 0.0f, 1.0f, 0.01f, 1.0f, 1.0f, {} },
        { "reso_slope", Kind::choice, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, { "12 dB/Oct", "24 dB/Oct" } },
        { "sat_drive", Kind::number, 0.0f, 100.0f, 0.1f, 1.0f, 35.0f, {} },
        { "sat_bias", Kind::number, -50.0f, 50.0f, 0.1f, 1.0f, 0.0f, {} },
        { "sat_model", Kind::choice, 0.0f, 4.0f, 1.0f, 1.0f, 2.0f, { "Tube", "Tape", "Diode", "Vintage", "Crystal" } },
        { "sat_quality", Kind::choice, 0.0f, 2.0f, 1.0f, 1.0f, 1.0f, { "Eco", "Pro", "Ultra" } },
        { "sat_mix", Kind::number, 0.0f, 1.0f, 0.01f, 1.0f, 0.0f, {} },
        { "sat_odd", Kind::number, 0.0f, 1.0f, 0.01f, 1.0f, 0.0f, {} },
        { "sat_even", Kind::number, 0.0f, 1.0f, 0.01f, 1.0f, 0.0f, {} },
        { "sat_shape", Kind::number, 0.0f, 1.0f, 0.01f, 1.0f, 0.0f, {} },
        { "sat_target", Kind::choice, 0.0f, 2.0f, 1.0f, 1.0f, 2.0f, { "Dry", "Sub", "Both" } },
        { "sat_narrow_low", Kind::number, 20.0f, 20000.0f, 1.0f, 0.25f, 20.0f, {} },
        { "sat_narrow_high", Kind::number, 20.0f, 20000.0f, 1.0f, 0.25f, 20000.0f, {} },
    };
    return table;
}

const Definition& definitionFor (const char* id)
{
    const auto& table = definitions();
    const auto found = std::find_if (table.begin(), table.end(), [id] (const auto& d) { return std::strcmp (d.id, id) == 0; });
    if (found == table.end())
        throw std::invalid_argument (std::string ("no test definition for parameter ") + id);
    return *found;
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const Definition& d)
{
    const juce::ParameterID parameterId { d.id, 1 };
    switch (d.kind)
    {
        case Kind::choice:
            return std::make_unique<juce::AudioParameterChoice> (parameterId, d.id, d.choices, (int) d.defaultValue);
        case Kind::toggle:
            return std::make_unique<juce::AudioParameterBool> (parameterId, d.id, d.defaultValue > 0.5f);
        case Kind::number:
        default:
            return std::make_unique<juce::AudioParameterFloat> (
                parameterId, d.id, juce::NormalisableRange<float> (d.minimum, d.maximum, d.step, d.skew), d.defaultValue);
    }
}
} // namespace

struct StageParameters::Carrier : juce::AudioProcessor
{
    using juce::AudioProcessor::processBlock;

    const juce::String getName() const override { return "StageParameters"; }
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

StageParameters::StageParameters (std::initializer_list<const char*> ids)
    : carrier (std::make_unique<Carrier>())
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto* id : ids)
        layout.add (makeParameter (definitionFor (id)));

    state = std::make_unique<juce::AudioProcessorValueTreeState> (*carrier, nullptr, "StageParameters", std::move (layout));

    for (const auto* id : ids)
        rawValues.push_back ({ &definitionFor (id), state->getRawParameterValue (id) });
}

std::atomic<float>& StageParameters::rawValue (const char* id) const
{
    // Plain string compares, so that tests may change values inside an allocation-counting scope.
    for (const auto& [definition, raw] : rawValues)
        if (std::strcmp (definition->id, id) == 0)
            return *raw;
    throw std::invalid_argument (std::string ("parameter not in this tree: ") + id);
}

StageParameters::~StageParameters()
{
    state.reset();
}

void StageParameters::set (const char* id, float plainValue)
{
    const auto& d = definitionFor (id);
    rawValue (id).store (juce::jlimit (d.minimum, d.maximum, plainValue));
}

float StageParameters::get (const char* id) const
{
    return rawValue (id).load();
}

std::initializer_list<const char*> StageParameters::saturationIds()
{
    static const auto ids = { "sat_quality", "sat_model", "sat_drive", "sat_bias", "sat_odd", "sat_even", "sat_mix",
                              "sat_shape", "sat_narrow_low", "sat_narrow_high", "sat_target", "sub_solo" };
    return ids;
}
