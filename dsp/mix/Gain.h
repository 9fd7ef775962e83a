#pragma once

#include "dsp/Processor.h"

namespace vandrelith::dsp::mix
{
/** Decibel gain stage on one parameter, ramped linearly over 10 ms whatever the block size.
    A value at or below the floor is silence. */
class Gain : public Processor<juce::AudioBuffer<float>&>
{
public:
    Gain (std::atomic<float>* decibelParameter, float floorDb) noexcept;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept override;

    static float gainForDecibels (float decibels, float floorDb) noexcept;

private:
    float targetGain() const noexcept;

    std::atomic<float>* parameter;
    float floorDb;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoother;
    int rampLength = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Gain)
};
} // namespace vandrelith::dsp::mix
