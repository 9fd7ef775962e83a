/*
 * Wraps a framework parameter in another one that hosts and listeners deal with. Name, ID and
 * attributes are copied into the base class at construction, while the value itself lives in the
 * guarded parameter alone: setValue() filters what goes in, and the other overrides forward to it.
 */
#include "processor/GuardedParameter.h"

#include <cmath>

namespace vandrelith
{
namespace
{
// Copied once, when the wrapper is built, because the base class keeps its own label, category and
// flags.
juce::AudioProcessorParameterWithIDAttributes attributesOf (const juce::RangedAudioParameter& parameter)
{
    return juce::AudioProcessorParameterWithIDAttributes()
        .withLabel (parameter.label)
        .withCategory (parameter.category)
        .withMeta (parameter.isMetaParameter())
        .withAutomatable (parameter.isAutomatable())
        .withInverted (parameter.isOrientationInverted());
}
} // namespace

// Needs a parameter, not null. The base class is initialised before the member, so the pointer is
// still filled while its ID, name and attributes are read, and is moved only afterwards.
GuardedParameter::GuardedParameter (std::unique_ptr<juce::RangedAudioParameter> parameterToGuard)
    : juce::RangedAudioParameter ({ parameterToGuard->paramID, parameterToGuard->getVersionHint() },
                                  parameterToGuard->name,
                                  attributesOf (*parameterToGuard)),
      guarded (std::move (parameterToGuard))
{
}

float GuardedParameter::getValue() const
{
    return guarded->getValue();
}

void GuardedParameter::setValue (float newValue)
{
    // NaN would pass the framework's own clamp and reach every stage that reads the value.
    if (! std::isfinite (newValue))
        return;

    // 1.3 becomes 1.0 and -0.2 becomes 0.0. The call goes through the RangedAudioParameter type,
    // where setValue() is public.
    guarded->setValue (juce::jlimit (0.0f, 1.0f, newValue));
}

float GuardedParameter::getDefaultValue() const                        { return guarded->getDefaultValue(); }
juce::String GuardedParameter::getName (int maximumLength) const       { return guarded->getName (maximumLength); }
juce::String GuardedParameter::getLabel() const                        { return guarded->getLabel(); }
int GuardedParameter::getNumSteps() const                              { return guarded->getNumSteps(); }
// The base class answers false here and in isBoolean(), so without forwarding a choice or a switch
// would look continuous to the host.
bool GuardedParameter::isDiscrete() const                              { return guarded->isDiscrete(); }
bool GuardedParameter::isBoolean() const                               { return guarded->isBoolean(); }
juce::String GuardedParameter::getText (float value, int length) const { return guarded->getText (value, length); }
float GuardedParameter::getValueForText (const juce::String& text) const { return guarded->getValueForText (text); }
juce::String GuardedParameter::getCurrentValueAsText() const           { return guarded->getCurrentValueAsText(); }
juce::StringArray GuardedParameter::getAllValueStrings() const         { return guarded->getAllValueStrings(); }

// The base class converts to and from 0..1 with this range, so the wrapper and the guarded
// parameter share one mapping. The reference lives as long as the guarded parameter.
const juce::NormalisableRange<float>& GuardedParameter::getNormalisableRange() const
{
    return guarded->getNormalisableRange();
}
} // namespace vandrelith
