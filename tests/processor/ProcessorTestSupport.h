#pragma once

#include "StateTestSupport.h"
#include "processor/PluginProcessor.h"

#include <memory>
#include <random>

/** The settings that fix the plug-in's latency, as plain values: processing mode (0 Zero-Latency,
    1 Pitch-Tracked), pitch lookahead and limiter lookahead in ms, saturation quality (0 Eco) and
    MIDI input. The default has no latency at all. */
struct LatencySetup
{
    int processingMode = 0;
    float pitchLookaheadMs = 0.0f;
    float limiterLookaheadMs = 0.0f;
    int quality = 0;
    bool midiInput = false;

    static LatencySetup none() { return {}; }
    static LatencySetup limiterOnly (float milliseconds) { return { 0, 0.0f, milliseconds, 0, false }; }
    static LatencySetup pitchTracked (float lookaheadMs = 0.0f, float limiterMs = 0.0f) { return { 1, lookaheadMs, limiterMs, 0, false }; }
};

inline void applyLatencySetup (AudioPluginAudioProcessor& processor, const LatencySetup& setup)
{
    setPlainValue (processor.hiddenParameters, "processing_mode", (float) setup.processingMode);
    setPlainValue (processor.hiddenParameters, "pitch_lookahead", setup.pitchLookaheadMs);
    setPlainValue (processor.hiddenParameters, "out_limiter_lookahead", setup.limiterLookaheadMs);
    setPlainValue (processor.parameters, "sat_quality", (float) setup.quality);
    setPlainValue (processor.parameters, "pitch_midi_input", setup.midiInput ? 1.0f : 0.0f);
}

/** A processor as the wrapper makes it, prepared for stereo blocks with the given latency settings. */
struct PreparedProcessor
{
    std::unique_ptr<AudioPluginAudioProcessor> processor { static_cast<AudioPluginAudioProcessor*> (createPluginFilter()) };

    explicit PreparedProcessor (double sampleRate = 44100.0, int blockSize = 512, LatencySetup setup = LatencySetup::none())
    {
        applyLatencySetup (*processor, setup);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    void setParameter (const juce::String& id, float plainValue)
    {
        setPlainValue (processor->parameters, id, plainValue);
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
