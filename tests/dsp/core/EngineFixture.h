#pragma once

#include "dsp/core/VandrelithProcessor.h"
#include "processor/PluginParameters.h"
#include "tests/processor/ParameterHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

/** One engine on the plug-in's own main and hidden parameter trees, prepared the way the processor
    prepares it (prepare, then every latency-affecting setting), and a runner that feeds whole
    signals through it in blocks of any size with MIDI events at their sample positions. */
struct EngineFixture
{
    using Channels = std::vector<std::vector<float>>;
    using MidiEvents = std::vector<std::pair<int, juce::MidiMessage>>;

    ParameterHost main { PluginParameters::createParameterLayout() };
    ParameterHost hidden { PluginParameters::createHiddenParameterLayout(), "HPARAMS" };
    vandrelith::AudioDataBridge bridge;
    vandrelith::dsp::core::VandrelithProcessor engine { bridge, main.tree, hidden.tree };

    /** Sets a plain value in whichever tree holds the id. */
    void set (const juce::String& id, float plainValue)
    {
        auto* parameter = main.tree.getParameter (id);
        if (parameter == nullptr)
            parameter = hidden.tree.getParameter (id);
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    float rawValue (const juce::String& id)
    {
        auto* value = main.tree.getRawParameterValue (id);
        if (value == nullptr)
            value = hidden.tree.getRawParameterValue (id);
        return value != nullptr ? value->load() : 0.0f;
    }

    /** What the processor does while processing is suspended: every latency-affecting id, then the latency. */
    void applyLatencySettings()
    {
        for (const auto& id : PluginParameters::getLatencyAffectingIds())
            engine.applyLatencyAffectingChange (id, rawValue (id));
        engine.updateLatency();
    }

    void prepare (double sampleRate, int maximumBlockSize, int numChannels = 2)
    {
        engine.prepare ({ sampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) numChannels });
        applyLatencySettings();
    }

    /** Runs the signal through the engine in blocks of blockSize. */
    Channels run (const Channels& input, int blockSize, const MidiEvents& events = {})
    {
        const auto numChannels = (int) input.size();
        const auto total = (int) input[0].size();
        Channels output (input);
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < total; start += blockSize)
        {
            const auto n = std::min (blockSize, total - start);
            buffer.setSize (numChannels, n, false, false, true);
            for (int c = 0; c < numChannels; ++c)
                buffer.copyFrom (c, 0, input[(size_t) c].data() + start, n);

            midi.clear();
            for (const auto& [position, message] : events)
                if (position >= start && position < start + n)
                    midi.addEvent (message, position - start);

            engine.process (buffer, midi, n);
            for (int c = 0; c < numChannels; ++c)
                std::copy_n (buffer.getReadPointer (c), n, output[(size_t) c].data() + start);
        }

        return output;
    }
};
