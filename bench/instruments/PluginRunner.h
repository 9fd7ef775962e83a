#pragma once

#include "InstrumentSet.h"
#include "processor/PluginProcessor.h"

#include <memory>
#include <utility>
#include <vector>

namespace instruments
{
enum class Mode
{
    pitchTracked,
    midi,         // pitch-tracked processing, the pitch from the played notes
    zeroLatency
};

const char* modeName (Mode mode);

struct PluginSetup
{
    juce::String presetName; // empty: the preset a new instance starts with
    Mode mode = Mode::pitchTracked;
    std::vector<std::pair<juce::String, float>> overrides; // plain values set after the preset
};

/** The plug-in as a host renders it offline, with the sub layer soloed so the sub is what comes out. */
class PluginRunner
{
public:
    /** Builds an instance, loads the preset, applies the mode and the overrides and prepares it.
        Message thread (the preset library and the UI state live there). Null with error set when
        the preset is not in the pack. */
    static std::unique_ptr<AudioPluginAudioProcessor> create (const PluginSetup& setup, double sampleRate, juce::String& loadedPreset,
                                                               juce::String& error);

    /** The semitones the sub should sit from the played note in this mode with this instance's settings. */
    static float subOffsetSemitones (AudioPluginAudioProcessor& processor, Mode mode);

    /** Runs the dry phrase through a created instance (any one thread) and returns the soloed sub,
        moved back by the reported latency so that it lines up with the input. In the MIDI mode the
        played notes arrive as MIDI with the audio, at their samples. */
    static std::vector<float> render (AudioPluginAudioProcessor& processor, const std::vector<float>& dry,
                                      const std::vector<PlayedNote>& notes, Mode mode, double sampleRate);

    static constexpr int blockSize = 512;
};
} // namespace instruments
