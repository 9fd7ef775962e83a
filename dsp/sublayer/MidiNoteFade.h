#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

namespace vandrelith::dsp::sublayer
{
/** The sub layer's gate while MIDI drives the pitch: open while a note is held, closed without one,
    with a 5 ms linear fade. The held notes reach the fade as late as the sub it multiplies (setDelay
    adds what the MIDI track itself is not yet late by), so the sub of a short note is let through
    whole instead of being cut a latency early. Audio thread only, except prepare and setDelay (no
    block running). */
class MidiNoteFade
{
public:
    static constexpr double fadeSeconds = 0.005;

    /** Sizes the note history for delays up to maximumDelay samples; the fade starts at open. */
    void prepare (double sampleRate, int maximumDelay, bool open);
    /** How much later than the MIDI track the sub arrives, in samples; the history already kept stays. */
    void setDelay (int samples) noexcept;
    /** Forgets the delayed notes: every one is open (or closed) from now; the fade ramps there. */
    void clearHistory (bool open) noexcept;

    /** Multiplies samples [0, numSamples) of every channel by the fade. heldConfidence is the MIDI
        source's per-sample confidence (above 0 while a note is held), or nullptr while notes don't
        drive the pitch and the fade stays open. */
    void process (juce::AudioBuffer<float>& buffer, const float* heldConfidence, int numSamples) noexcept;

    float getCurrentGain() const noexcept { return gain.getCurrentValue(); }
    int getDelay() const noexcept { return delay; }

private:
    std::vector<std::uint8_t> history; // held (1) or not (0) per past sample, a ring
    int writeIndex = 0;
    int openRun = 0; // how many of the newest history values are open in a row
    int delay = 0;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain;
};
} // namespace vandrelith::dsp::sublayer
