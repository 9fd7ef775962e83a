#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vandrelith
{
/** A framework parameter behind a guard on the normalised values it takes, from wherever they come
    (a host's automation, a restored state, the editor): a value that is not finite is ignored, so
    the parameter keeps its value, and one outside 0..1 is clamped. Everything else (texts, range,
    steps, name, label) is the guarded parameter's own, so hosts see no difference. The framework's
    parameters keep their setter private, so the guard wraps one instead of deriving from it. */
class GuardedParameter final : public juce::RangedAudioParameter
{
public:
    explicit GuardedParameter (std::unique_ptr<juce::RangedAudioParameter> parameterToGuard);

    /** The framework parameter inside, for what only its own kind offers (a choice's names, say). */
    juce::RangedAudioParameter& getGuarded() const noexcept { return *guarded; }

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumLength) const override;
    juce::String getLabel() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    juce::String getCurrentValueAsText() const override;
    juce::StringArray getAllValueStrings() const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

private:
    std::unique_ptr<juce::RangedAudioParameter> guarded;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuardedParameter)
};
} // namespace vandrelith
