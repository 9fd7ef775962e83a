/*
 * Turns a phrase into audio by way of two scratch files: the notes become a MIDI file, the
 * fluidsynth program renders that into raw floats, and the floats are read back and mixed to mono.
 * An instance comes from find, which checks that the program and the sound font exist, so render
 * can rely on both paths. Failures come back as an empty vector with the error text set.
 */
#include "FluidRenderer.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace instruments
{
namespace
{
constexpr int ticksPerQuarter = 960;
// 120 quarters a minute are 2 a second, so 1920 ticks. No tempo event is written, so this holds
// only while the default tempo applies.
constexpr double ticksPerSecond = ticksPerQuarter * 2.0; // 120 bpm, the file's default tempo

juce::File findOnPath (const juce::String& name)
{
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
    {
        const auto candidate = juce::File (folder).getChildFile (name);
        if (candidate.existsAsFile())
            return candidate;
    }
    return {};
}
} // namespace

std::optional<FluidRenderer> FluidRenderer::find (const juce::File& scratchFolder)
{
    const auto program = findOnPath ("fluidsynth");
    const juce::File soundFont ("/usr/share/sounds/sf2/FluidR3_GM.sf2");
    if (program == juce::File() || ! soundFont.existsAsFile())
        return std::nullopt;
    return FluidRenderer (program, soundFont, scratchFolder);
}

juce::MidiFile FluidRenderer::midiFileFor (const Instrument& instrument, const std::vector<PlayedNote>& notes)
{
    // JUCE counts channels from 1, and General MIDI keeps channel 10 for percussion.
    const auto channel = isDrumKit (instrument) ? 10 : 1;
    juce::MidiMessageSequence track;
    // A bank select takes effect at the next program change, so it has to be added first; both sit
    // at tick 0.
    if (! isDrumKit (instrument))
        track.addEvent (juce::MidiMessage::controllerEvent (channel, 0, instrument.bank), 0.0);
    track.addEvent (juce::MidiMessage::programChange (channel, instrument.program), 0.0);

    for (const auto& note : notes)
    {
        // A note at 0.5 s lasting 0.25 s goes on at tick 960 and off at 1439, one before tick
        // 1440.
        track.addEvent (juce::MidiMessage::noteOn (channel, note.note, (juce::uint8) note.velocity), note.start * ticksPerSecond);
        // A tick early, so a legato line never overlaps: the next note starts as this one stops.
        track.addEvent (juce::MidiMessage::noteOff (channel, note.note), (note.start + note.length) * ticksPerSecond - 1.0);
    }
    track.sort();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (track);
    return file;
}

std::vector<float> FluidRenderer::render (const Instrument& instrument, const std::vector<PlayedNote>& notes, double sampleRate,
                                          const juce::String& name, juce::String& error) const
{
    const auto midiFile = folder.getChildFile (name + ".mid");
    const auto rawFile = folder.getChildFile (name + ".raw");
    {
        // The inner scope closes the stream, so the file is complete on disk before fluidsynth
        // opens it.
        juce::FileOutputStream stream (midiFile);
        // JUCE opens an existing file at its end, so a leftover of the same name must be rewound
        // and cut first.
        if (! stream.openedOk() || ! (stream.setPosition (0) && stream.truncate().wasOk()) || ! midiFileFor (instrument, notes).writeTo (stream))
        {
            error = "cannot write " + midiFile.getFullPathName();
            return {};
        }
    }

    juce::ChildProcess fluid;
    const juce::StringArray command { executable.getFullPathName(), "-n", "-i", "-q", "-R", "0", "-C", "0", "-g", "0.5",
                                      "-r", juce::String ((int) sampleRate), "-T", "raw", "-O", "float",
                                      "-F", rawFile.getFullPathName(), font.getFullPathName(), midiFile.getFullPathName() };
    if (! fluid.start (command))
    {
        error = "cannot start fluidsynth";
        return {};
    }
    // Reading until the output ends keeps the child from blocking on a full pipe, so it comes
    // before the wait.
    const auto messages = fluid.readAllProcessOutput();
    fluid.waitForProcessToFinish (60000);

    juce::MemoryBlock data;
    // Less than one stereo frame (8 bytes) counts as a failed render too.
    if (fluid.getExitCode() != 0 || ! rawFile.loadFileAsData (data) || data.getSize() < 2 * sizeof (float))
    {
        error = "fluidsynth failed: " + messages.trim();
        return {};
    }
    midiFile.deleteFile();
    rawFile.deleteFile();

    // Interleaved stereo floats; the instruments are panned to the centre, so the mono sum loses nothing.
    const auto frames = data.getSize() / (2 * sizeof (float));
    const auto* samples = static_cast<const float*> (data.getData());
    std::vector<float> mono (frames);
    for (size_t i = 0; i < frames; ++i)
        mono[i] = 0.5f * (samples[2 * i] + samples[2 * i + 1]);
    return mono;
}
} // namespace instruments
