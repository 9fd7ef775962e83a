/*
 * Builds plug-in instances and drives them without a host, so that the sub layer comes out as
 * plain samples. create comes first: it loads a preset, lays the mode and the overrides over it,
 * solos the sub and prepares the instance. subOffsetSemitones then reads the settings back to tell
 * where the sub should sit, and render sends the phrase through in blocks and removes the latency.
 * The instance carries the state between these calls.
 */
#include "PluginRunner.h"

#include <cmath>

namespace instruments
{
namespace
{
// Tries the main parameters first and the hidden ones second, so an override can name either kind.
// Null when neither has the id.
juce::RangedAudioParameter* findParameter (AudioPluginAudioProcessor& processor, const juce::String& id)
{
    if (auto* parameter = processor.parameters.getParameter (id))
        return parameter;
    return processor.hiddenParameters.getParameter (id);
}

// Takes the value in the parameter's own units and converts it to the 0 to 1 range that JUCE hosts
// use. False means an unknown id, which create reports as an error for an override.
bool setPlain (AudioPluginAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = findParameter (processor, id);
    if (parameter == nullptr)
        return false;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    return true;
}

float plain (AudioPluginAudioProcessor& processor, const juce::String& id)
{
    auto* parameter = findParameter (processor, id);
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : 0.0f;
}
} // namespace

const char* modeName (Mode mode)
{
    switch (mode)
    {
        case Mode::pitchTracked: return "pitch-tracked";
        case Mode::midi: return "MIDI";
        case Mode::zeroLatency: return "zero-latency";
    }
    return "";
}

std::unique_ptr<AudioPluginAudioProcessor> PluginRunner::create (const PluginSetup& setup, double sampleRate, juce::String& loadedPreset,
                                                                   juce::String& error)
{
    std::unique_ptr<AudioPluginAudioProcessor> processor (static_cast<AudioPluginAudioProcessor*> (createPluginFilter()));
    auto& library = *processor->presetManager;

    if (setup.presetName.isNotEmpty())
    {
        const plain_preset_manager::presets::PresetInfo* found = nullptr;
        // The first match wins when two packs hold a preset of the same name.
        for (const auto& pack : library.getPacks())
            for (const auto& preset : pack.presets)
                if (preset.name == setup.presetName && found == nullptr)
                    found = &preset;

        if (found == nullptr)
        {
            error = "no preset \"" + setup.presetName + "\" in the pack";
            return nullptr;
        }
        const auto record = *found; // a load may rebuild the pack list
        if (! library.loadPreset (record))
        {
            error = "cannot load \"" + setup.presetName + "\"";
            return nullptr;
        }
    }

    const auto* current = library.getCurrentPreset();
    loadedPreset = current != nullptr ? current->name : juce::String ("(defaults)");

    // The order decides who wins: the mode is set over the loaded preset, an override can replace
    // either, and the solo comes last so that neither leaves the other layers audible.
    setPlain (*processor, "processing_mode", setup.mode == Mode::zeroLatency ? 0.0f : 1.0f);
    setPlain (*processor, "pitch_midi_input", setup.mode == Mode::midi ? 1.0f : 0.0f);
    for (const auto& [id, value] : setup.overrides)
    {
        if (! setPlain (*processor, id, value))
        {
            error = "no parameter " + id;
            return nullptr;
        }
    }
    setPlain (*processor, "sub_solo", 1.0f);

    processor->setNonRealtime (true);
    processor->prepareToPlay (sampleRate, blockSize);
    // The settings above raised latency flags that the processor's timer takes on the message thread;
    // take them now (prepareToPlay already applied the values), before any block runs elsewhere.
    processor->timerCallback();
    return processor;
}

float PluginRunner::subOffsetSemitones (AudioPluginAudioProcessor& processor, Mode mode)
{
    // This mode has a two-way setting instead of free semitones: from 0.5 up it means two octaves
    // down, below that one octave.
    if (mode == Mode::zeroLatency)
        return plain (processor, "sub_zero_latency_offset") >= 0.5f ? -24.0f : -12.0f;
    return plain (processor, "sub_tracking_offset");
}

std::vector<float> PluginRunner::render (AudioPluginAudioProcessor& processor, const std::vector<float>& dry,
                                         const std::vector<PlayedNote>& notes, Mode mode, double sampleRate)
{
    const auto latency = processor.getLatencySamples();
    // The run goes on for the latency after the input ends, so that the delayed end of the phrase
    // still comes out.
    const auto total = dry.size() + (size_t) latency;

    juce::MidiBuffer allEvents;
    if (mode == Mode::midi)
    {
        for (const auto& note : notes)
        {
            allEvents.addEvent (juce::MidiMessage::noteOn (1, note.note, (juce::uint8) note.velocity), (int) std::lround (note.start * sampleRate));
            // One sample early, so that a note starting where this one ends gets its note-on after
            // the note-off. For a change at 1.5 s and 44100 Hz, the note-off is at 66149 and the
            // note-on at 66150.
            allEvents.addEvent (juce::MidiMessage::noteOff (1, note.note), (int) std::lround ((note.start + note.length) * sampleRate) - 1);
        }
    }

    std::vector<float> out (total, 0.0f);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (size_t start = 0; start < total; start += blockSize)
    {
        const auto n = (int) std::min ((size_t) blockSize, total - start);
        // The last block may be shorter. The final argument keeps the memory already allocated, so
        // only the length changes.
        buffer.setSize (2, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            const auto x = start + (size_t) i < dry.size() ? dry[start + (size_t) i] : 0.0f;
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }

        midi.clear();
        // Each event falls into exactly one block, with its position counted from that block's
        // start: sample 512 becomes position 0 of the second block.
        for (const auto metadata : allEvents)
            if (metadata.samplePosition >= (int) start && metadata.samplePosition < (int) start + n)
                midi.addEvent (metadata.getMessage(), metadata.samplePosition - (int) start);

        {
            // As a host calls it: the processor suspends processing through this lock.
            const juce::ScopedLock hostCallback (processor.getCallbackLock());
            processor.processBlock (buffer, midi);
        }
        std::copy_n (buffer.getReadPointer (0), n, out.begin() + (std::ptrdiff_t) start);
    }

    // Leaves exactly as many samples as the dry input, each at the position of the input it
    // belongs to.
    out.erase (out.begin(), out.begin() + latency);
    return out;
}
} // namespace instruments
