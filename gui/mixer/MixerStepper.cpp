/*
 * Lays out the stepper row, decides what a press on it would do, writes the resulting parameter
 * value and formats the texts shown. A press goes through hitTest() and canStep(), then stepPrev()
 * or stepNext(), which meet in stepOctave(); that picks the octave, semitone or frequency step
 * from frequencyMode, the fine-tune callback and the offset. Both canStep() and stepOctave() must
 * choose the mode by the same rules, or a triangle would look usable and do nothing.
 */
#include "gui/mixer/MixerStepper.h"

#include "dsp/Scale.h"
#include "gui/mixer/MixerEdits.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Tokens.h"
#include "processor/Strings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>

namespace vandrelith
{
namespace
{
    constexpr auto& octaveStops = Tokens::Mixer::SubLayer::semitoneSteps;

    int stopIndexOf (int semitones)
    {
        const auto found = std::find (octaveStops.begin(), octaveStops.end(), semitones);
        return found == octaveStops.end() ? -1 : static_cast<int> (found - octaveStops.begin());
    }

    // The nearest note, with 440 Hz as note 69. The logarithm needs hz above 0, which both callers
    // test first.
    int midiNoteOf (float hz)
    {
        return static_cast<int> (std::round (12.0 * std::log2 (static_cast<double> (hz) / 440.0) + 69.0));
    }

    float frequencyOfMidiNote (int note)
    {
        return static_cast<float> (440.0 * std::pow (2.0, (note - 69) / 12.0));
    }
}

MixerStepper::MixerStepper (LookAndFeel& lnf) : lookAndFeel (lnf) {}

MixerStepper::Geometry MixerStepper::geometry() const
{
    const auto s = lookAndFeel.getUiScale();
    const auto groupWidth = 97.5f * s;
    // Without a caption the group is centred in the row; with one it moves right, ending 31.4
    // units before the row's edge to leave room for the text.
    const auto t = caption.isEmpty() ? bounds.getX() + bounds.getWidth() * 0.5f - groupWidth * 0.5f
                                     : bounds.getRight() - 31.4f * s - groupWidth;
    const auto side = 5.5f * s;
    const auto triangleTop = bounds.getY() + bounds.getHeight() * 0.5f - 2.75f * s;
    const auto captionLeft = bounds.getX() + 33.4f * s;

    Geometry geometry;
    geometry.groupStart = t;
    geometry.previousTriangle = { t, triangleTop, side, side };
    geometry.nextTriangle = { t + groupWidth - side, triangleTop, side, side };
    geometry.valueLabel = { t + 30.0f * s, bounds.getY(), 37.5f * s, bounds.getHeight() };
    geometry.caption = { captionLeft, bounds.getY(), t - captionLeft, bounds.getHeight() };
    return geometry;
}

MixerStepper::Hit MixerStepper::hitTest (juce::Point<float> p) const
{
    if (p.y < bounds.getY() || p.y >= bounds.getBottom())
        return Hit::none;

    const auto s = lookAndFeel.getUiScale();
    const auto groupWidth = 97.5f * s;
    const auto t = geometry().groupStart;
    // At scale 1 the previous zone is t - 10 to t + 30, the value t + 30 to t + 67.5 and the next
    // zone t + 67.5 to t + 107.5, so the small triangles have generous targets that never overlap.
    const auto previousEnd = std::min (t + 30.0f * s, t + groupWidth * 0.5f);
    const auto nextStart = std::max (t + groupWidth - 30.0f * s, t + groupWidth * 0.5f);

    if (p.x >= t - 10.0f * s && p.x < previousEnd)
        return Hit::previous;
    if (p.x >= nextStart && p.x < t + groupWidth + 10.0f * s)
        return Hit::next;
    if (p.x >= std::max (t, previousEnd) && p.x < std::min (t + groupWidth, nextStart))
        return Hit::value;
    if (p.x >= bounds.getX() && p.x < bounds.getRight())
        return Hit::row;
    return Hit::none;
}

bool MixerStepper::withinRange (const juce::RangedAudioParameter* parameter, Hit hit) const
{
    if (parameter == nullptr)
        return false;

    const auto& range = parameter->getNormalisableRange();
    const auto value = plainValueOf (*parameter);
    // The 0.001 margin keeps a value that rounding left just short of an end from counting as
    // steppable.
    return hit == Hit::previous ? value > range.start + 0.001f : value < range.end - 0.001f;
}

bool MixerStepper::canStep (Hit hit, float offset) const
{
    if (hit != Hit::previous && hit != Hit::next)
        return false;

    if (frequencyMode)
        return withinRange (freqParam, hit);

    if (isFineTune())
        return withinRange (pitchParam, hit);

    if (pitchParam == nullptr)
        return false;

    const auto n = static_cast<int> (std::lround (offset));
    // On a stop, the limits are the first and last stops rather than the parameter's range,
    // matching the clamp in stepOctave().
    if (stopIndexOf (n) >= 0)
        return hit == Hit::previous ? n != octaveStops.front() : n != octaveStops.back();

    return withinRange (pitchParam, hit);
}

void MixerStepper::stepOctave (float offset, int direction)
{
    if (frequencyMode)
    {
        stepFreq (direction);
        return;
    }

    const auto n = static_cast<int> (std::lround (offset));
    const auto index = stopIndexOf (n);
    // An offset between stops has no neighbour in the list, so it moves by a semitone, as in
    // fine-tune mode.
    if (isFineTune() || index < 0)
    {
        stepSemitone (direction);
        return;
    }

    const auto newIndex = std::clamp (index + direction, 0, static_cast<int> (octaveStops.size()) - 1);
    // At the end stops the clamped index is unchanged and no gesture is sent.
    if (newIndex != index && pitchParam != nullptr)
        writePlainInGesture (*pitchParam, static_cast<float> (octaveStops[static_cast<size_t> (newIndex)]));
}

void MixerStepper::stepPrev (float offset)
{
    stepOctave (offset, -1);
}

void MixerStepper::stepNext (float offset)
{
    stepOctave (offset, +1);
}

void MixerStepper::stepSemitone (int direction)
{
    if (pitchParam == nullptr)
        return;

    // Rounding first lands on whole semitones: 6.6 stepped up becomes 8. The write clamps to the
    // range.
    writePlainInGesture (*pitchParam, std::round (plainValueOf (*pitchParam)) + static_cast<float> (direction));
}

void MixerStepper::stepFreq (int direction)
{
    if (freqParam == nullptr)
        return;

    const auto hz = plainValueOf (*freqParam);
    writePlainInGesture (*freqParam, isFineTune() ? hz + static_cast<float> (direction) : neighbourNoteFrequency (hz, direction));
}

float MixerStepper::neighbourNoteFrequency (float hz, int direction)
{
    // Written as a negation so that NaN takes this branch too.
    if (! (hz > 0.0f))
        return frequencyOfMidiNote (direction);

    // 450 Hz is nearest to note 69, so up gives note 70 (about 466 Hz) and down gives note 68
    // (about 415 Hz).
    return frequencyOfMidiNote (midiNoteOf (hz) + direction);
}

juce::String MixerStepper::offsetText (float offset)
{
    const auto n = static_cast<int> (std::lround (offset));
    const auto octaves = n % 12 == 0;
    const auto number = octaves ? n / 12 : n;
    return (number > 0 ? "+" : "") + juce::String (number) + (octaves ? " oct" : " st");
}

juce::String MixerStepper::frequencyText (float hz, bool noteNames)
{
    if (noteNames && hz > 0.0f && std::isfinite (hz))
    {
        const auto n = midiNoteOf (hz);
        // The second modulo keeps the table index in 0..11 for negative notes. 65 Hz is note 36,
        // giving index 0 and octave 36 / 12 - 1 = 2.
        const auto pitchClass = ((n % 12) + 12) % 12;
        return juce::String (scale::kNoteName[static_cast<size_t> (pitchClass)]) + juce::String (n / 12 - 1);
    }

    return Strings::formatHzReadout (hz);
}

juce::String MixerStepper::captionText() const
{
    if (caption.isEmpty())
        return {};

    return (frequencyMode ? juce::String ("FREQUENCY") : caption).toUpperCase();
}

juce::String MixerStepper::valueText (float offset) const
{
    // A missing parameter reads as 0 Hz, which has no note and so shows as hertz.
    if (frequencyMode)
        return frequencyText (freqParam != nullptr ? plainValueOf (*freqParam) : 0.0f, noteNames);

    return offsetText (offset);
}
} // namespace vandrelith
