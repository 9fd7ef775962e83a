/*
 * Formats plain values through the parameter's own text function, which expects a normalised 0 to
 * 1 value, and finds which of two trees knows an id.
 */
#include "processor/ParameterHelpers.h"

namespace ParameterHelpers
{
std::function<juce::String (double)> makeTextFromValue (juce::AudioProcessorValueTreeState& parameters,
                                                        const juce::String& id)
{
    auto* parameter = parameters.getParameter (id);

    if (parameter == nullptr)
        return [] (double value) { return juce::String (value, 1); };

    // Captures the bare parameter pointer and a copy of its range, so later calls need neither the
    // tree nor the id.
    return [parameter, range = parameter->getNormalisableRange()] (double value)
    {
        // Limiting comes before the conversion, so 20 on a range that ends at 12 gives the text
        // for 12.
        const auto plain = juce::jlimit (range.start, range.end, (float) value);
        const auto normalised = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (plain));
        const auto text = parameter->getText (normalised, 256);
        const auto label = parameter->getLabel();
        return label.isEmpty() ? text : text + " " + label;
    };
}

juce::AudioProcessorValueTreeState* treeHolding (const juce::String& id,
                                                 juce::AudioProcessorValueTreeState& parameters,
                                                 juce::AudioProcessorValueTreeState& hiddenParameters)
{
    if (parameters.getParameter (id) != nullptr)
        return &parameters;
    if (hiddenParameters.getParameter (id) != nullptr)
        return &hiddenParameters;
    return nullptr;
}
}
