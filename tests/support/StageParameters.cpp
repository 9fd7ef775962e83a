/*
 * Looks up each named id once, at construction, and keeps its raw atomic and range in an entry;
 * set() and get() then search those entries by text. An id that was not named throws, even where
 * the tree has it.
 */
#include "StageParameters.h"

#include "processor/DummyProcessor.h"
#include "processor/PluginParameters.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

StageParameters::StageParameters (std::initializer_list<const char*> ids)
    : carrier (std::make_unique<zorv::DummyProcessor>()),
      state (std::make_unique<juce::AudioProcessorValueTreeState> (*carrier, nullptr, "Vandrelith",
                                                                   PluginParameters::createParameterLayout()))
{
    // A stage that reads the hidden tree (the limiter's lookahead) gets that tree instead.
    const auto inMainTree = std::all_of (ids.begin(), ids.end(), [this] (const char* id) { return state->getParameter (id) != nullptr; });
    if (! inMainTree)
    {
        state.reset();
        carrier = std::make_unique<zorv::DummyProcessor>();
        state = std::make_unique<juce::AudioProcessorValueTreeState> (*carrier, nullptr, "HPARAMS", PluginParameters::createHiddenParameterLayout());
    }

    for (const auto* id : ids)
    {
        auto* parameter = state->getParameter (id);
        if (parameter == nullptr)
            throw std::invalid_argument (std::string ("no such parameter: ") + id);

        const auto& range = parameter->getNormalisableRange();
        // The entry keeps the id's pointer, not its text, so the ids must outlive this object, as
        // string literals do. The atomic belongs to the tree and lasts as long as state does.
        entries.push_back ({ id, state->getRawParameterValue (id), range.start, range.end });
    }
}

StageParameters::~StageParameters()
{
    state.reset();
}

const StageParameters::Entry& StageParameters::entry (const char* id) const
{
    for (const auto& e : entries)
        if (std::strcmp (e.id, id) == 0)
            return e;
    throw std::invalid_argument (std::string ("parameter not named for this stage: ") + id);
}

void StageParameters::set (const char* id, float plainValue)
{
    const auto& e = entry (id);
    // With a range of 0 to 100, 130 is stored as 100 and -5 as 0.
    e.value->store (juce::jlimit (e.minimum, e.maximum, plainValue));
}

float StageParameters::get (const char* id) const
{
    return entry (id).value->load();
}

std::initializer_list<const char*> StageParameters::saturationIds()
{
    // Static because an initializer_list refers to an array it does not own; a local list's array
    // would be gone once the function returned.
    static const auto ids = { "sat_quality", "sat_model", "sat_drive", "sat_bias", "sat_odd", "sat_even", "sat_mix",
                              "sat_shape", "sat_narrow_low", "sat_narrow_high", "sat_target", "sub_solo" };
    return ids;
}
