#pragma once

#include "InstrumentSet.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

namespace instruments
{
/** Plays phrases on the system's General MIDI sound font through the fluidsynth command line:
    writes the notes as a MIDI file, renders it (no reverb, no chorus) into a scratch folder and
    reads back the mono sum. Nothing it renders is kept. */
class FluidRenderer
{
public:
    static constexpr const char* installCommand = "sudo apt-get install fluidsynth fluid-soundfont-gm   (or: VANDRELITH_INSTRUMENTS=1 ./setup.sh)";

    /** Empty when fluidsynth or the sound font is missing. */
    static std::optional<FluidRenderer> find (const juce::File& scratchFolder);

    /** The phrase as the instrument plays it at sampleRate, mono; empty when fluidsynth failed
        (the reason is in error). */
    std::vector<float> render (const Instrument& instrument, const std::vector<PlayedNote>& notes, double sampleRate,
                               const juce::String& name, juce::String& error) const;

    /** The MIDI file of a phrase: one track, 960 ticks per quarter at 120 bpm. */
    static juce::MidiFile midiFileFor (const Instrument& instrument, const std::vector<PlayedNote>& notes);

private:
    FluidRenderer (juce::File program, juce::File soundFont, juce::File scratch)
        : executable (std::move (program)), font (std::move (soundFont)), folder (std::move (scratch)) {}

    juce::File executable, font, folder;
};
} // namespace instruments
