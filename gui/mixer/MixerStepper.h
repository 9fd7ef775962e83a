#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace juce
{
class RangedAudioParameter;
}

namespace vandrelith
{
class LookAndFeel;

/** The stepper row of a plot cell: a caption, two triangles and a value between them. It edits the
    module's tracking offset (by octave stops, or semitones in fine-tune mode) or, in frequency mode,
    its fallback frequency (by equal-tempered notes, or hertz in fine-tune mode). The owning cell
    decides the mode, opens the undo step and draws the row with the geometry given here. Each write
    is one change gesture. Message thread only. */
class MixerStepper
{
public:
    enum class Hit
    {
        none = 0,
        previous = 1,
        next = 2,
        value = 3,
        row = 4 // elsewhere inside the row
    };

    /** The row's parts in plot coordinates (pixels). */
    struct Geometry
    {
        float groupStart = 0.0f; // t: left end of the triangle-value-triangle group
        juce::Rectangle<float> previousTriangle, nextTriangle, valueLabel, caption;
    };

    explicit MixerStepper (LookAndFeel& lookAndFeel);

    Geometry geometry() const;
    Hit hitTest (juce::Point<float> p) const;

    /** Whether a press on that triangle would change anything, at the cell's polled offset. */
    bool canStep (Hit hit, float offset) const;

    void stepPrev (float offset);
    void stepNext (float offset);
    void stepFreq (int direction);
    void stepSemitone (int direction);

    /** The parameter the row edits in its mode (may be null). */
    juce::RangedAudioParameter* activeParameter() const noexcept { return frequencyMode ? freqParam : pitchParam; }

    bool isFineTune() const { return fineTune && fineTune(); }

    /** The caption drawn in the current mode ("FREQUENCY" in frequency mode); empty without a caption. */
    juce::String captionText() const;

    /** The value text: the frequency of `freqParam` in frequency mode, else the offset. */
    juce::String valueText (float offset) const;

    /** The neighbour of the nearest equal-tempered note (A4 = 440 Hz) in the direction; from 0 Hz
        or below, the note `direction` itself. */
    static float neighbourNoteFrequency (float hz, int direction);

    /** "-1 oct", "0 oct", "+7 st", "+2 oct": octaves when the rounded offset is a multiple of 12. */
    static juce::String offsetText (float offset);

    /** "65 Hz", "1.0 kHz", or with note names "C2", "B5". No note exists for 0 Hz or below: the
        hertz text is shown then. */
    static juce::String frequencyText (float hz, bool noteNames);

    LookAndFeel& lookAndFeel;
    juce::RangedAudioParameter* pitchParam = nullptr; // tracking offset, -24..24 semitones
    juce::RangedAudioParameter* freqParam = nullptr;  // fallback frequency in Hz
    std::function<bool()> fineTune;
    bool frequencyMode = false;
    bool noteNames = false;
    juce::String caption { "AUTO PITCH" };
    juce::Rectangle<float> bounds; // the row in plot coordinates, set by the cell
    Hit hovered = Hit::none;
    float dragStartValue = 0.0f; // normalised frequency at the start of a value drag
    bool gestureOpen = false;

private:
    bool withinRange (const juce::RangedAudioParameter* parameter, Hit hit) const;
    void stepOctave (float offset, int direction);

    JUCE_DECLARE_NON_COPYABLE (MixerStepper)
};
} // namespace vandrelith
