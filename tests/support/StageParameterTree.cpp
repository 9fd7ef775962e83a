/*
 * Puts one of the plug-in's two parameter layouts on a processor that does nothing, then reads and
 * writes raw values by id. The constructor tries the main layout and turns to the hidden one when
 * an id is missing, so the ids listed must sit together in one tree. set() and get() look the id
 * up on each call and throw for one the tree lacks.
 */
#include "StageParameterTree.h"

#include "processor/PluginParameters.h"

#include <stdexcept>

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

// An empty list passes, so a caller that names no ids gets the main tree.
bool holdsAll (juce::AudioProcessorValueTreeState& tree, std::initializer_list<const char*> ids)
{
    for (const auto* id : ids)
        if (tree.getRawParameterValue (id) == nullptr)
            return false;
    return true;
}
} // namespace

StageParameterTree::StageParameterTree (std::initializer_list<const char*> idsTheStageReads)
    : carrier (std::make_unique<Carrier>())
{
    state = std::make_unique<juce::AudioProcessorValueTreeState> (*carrier, nullptr, "Vandrelith", PluginParameters::createParameterLayout());
    if (holdsAll (*state, idsTheStageReads))
        return;

    // The tree refers to its processor, so it goes first. The processor owns the main layout's
    // parameters by now, hence a new one for the hidden layout.
    state.reset();
    carrier = std::make_unique<Carrier>();
    state = std::make_unique<juce::AudioProcessorValueTreeState> (*carrier, nullptr, "HPARAMS", PluginParameters::createHiddenParameterLayout());
    if (! holdsAll (*state, idsTheStageReads))
        throw std::invalid_argument ("StageParameterTree: an id is in neither parameter tree");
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
    // No clamp and no listener call: 500 stays 500 even if the range ends at 100, and the
    // parameter object keeps its own value.
    raw->store (plainValue);
}

float StageParameterTree::get (const char* id) const
{
    auto* raw = state->getRawParameterValue (id);
    if (raw == nullptr)
        throw std::invalid_argument (std::string ("StageParameterTree: no parameter ") + id);
    return raw->load();
}
