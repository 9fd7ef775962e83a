#pragma once

#include "processor/PluginProcessor.h"

#include <memory>
#include <random>

/** A processor as the wrapper makes it, prepared for stereo blocks. */
struct PreparedProcessor
{
    std::unique_ptr<AudioPluginAudioProcessor> processor { static_cast<AudioPluginAudioProcessor*> (createPluginFilter()) };

    explicit PreparedProcessor (double sampleRate = 44100.0, int blockSize = 512, int standInLatency = 0)
    {
        processor->engine.setStandInLatency (standInLatency);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    void setParameter (const juce::String& id, float plainValue)
    {
        auto* parameter = processor->parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }
};

inline juce::AudioBuffer<float> noiseBuffer (int channels, int samples, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, dist (random));
    return buffer;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
