#pragma once

#include "dsp/Phasor.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>

namespace zorv
{
/** Transposes a signal by a number of semitones: two taps half a window apart sweep the delay of a
    delay line at 1 - 2^(shift/12) samples per sample under a Hann window, and a tap that wraps is
    spliced where the recent waveform under it best matches the other tap's. The 80 ms window sets
    the lowest pitch it handles cleanly; half of it is the delay it adds. The owner may re-centre
    or re-phase the taps at onsets without a restart. Audio thread only, except prepare. */
class Shifter
{
public:
    static constexpr int windowTableSize = 2048;
    static constexpr int maxChannels = 2;
    static constexpr int comparisonStride = 4;

    Shifter();

    /** Lengths and tables for the rate, delay line and history sized; the next process restarts. */
    void prepare (double sampleRate, int numChannels);
    /** Restart: shift ramp settled, delay line and history cleared, taps back at 0 and W/2. */
    void reset() noexcept;

    /** New shift in semitones, reached over 15 ms (at once when that is no sample). */
    void setShiftTarget (float semitones) noexcept;

    /** Transposes samples [start, start + count) of every channel in place. */
    void process (float* const* channels, int start, int count) noexcept;

    /** Tap A to 0 and tap B to half a window, splice offsets 0: no restart, no crossfade. */
    void recentreTaps() noexcept;
    /** Puts tap A at newTapA (wrapped into the window) and tap B half a window away, offsets 0,
        fading from the old taps over 10 ms with equal power. */
    void rephase (float newTapA) noexcept;

    int getWindowLength() const noexcept { return windowLength; }
    int getSearchLength() const noexcept { return searchLength; }
    int getCrossfadeLength() const noexcept { return crossfadeLength; }
    int getShiftRampLength() const noexcept { return shiftRampLength; }
    std::int64_t getWarmUpLength() const noexcept { return warmUpLength; }
    int getMaximumDelay() const noexcept { return maximumDelay; }

    float getTapPosition (int tap) const noexcept { return taps[(size_t) tap].getPosition(); }
    int getSpliceOffset (int tap) const noexcept { return spliceOffsets[(size_t) tap]; }
    float getCurrentShift() const noexcept { return shiftRamp.getCurrentValue(); }
    float getShiftTarget() const noexcept { return shiftRamp.getTargetValue(); }
    bool isCrossfading() const noexcept { return crossfadeCounter > 0; }
    /** Window table value at a position in [0, W): the gain a tap there gets. */
    float windowGain (float position) const noexcept;

private:
    void setLengths (double newSampleRate) noexcept;
    void restart() noexcept;
    int findSpliceOffset (float position, float referenceDelay) const noexcept;
    bool spliceScore (int referenceDelay, int candidateDelay, float& score) const noexcept;
    int historyIndex (int delay) const noexcept;
    void storeInHistory (int channel, float sample) noexcept;

    int numChannels = 1;
    double sampleRate = 48000.0;

    static constexpr float windowSeconds = 0.08f;
    static constexpr float searchSeconds = 0.028f;
    static constexpr float warmUpSeconds = 0.05f;
    static constexpr double crossfadeSeconds = 0.01;
    static constexpr float shiftRampSeconds = 0.015f;
    static constexpr float maximumDelaySeconds = 0.3f * 1.35f;

    int windowLength = 0;
    int searchLength = 0;
    bool restartPending = true;

    float lastAppliedShift = 0.0f;
    float ratio = 1.0f;
    float speed = 0.0f;

    std::array<vandrelith::dsp::Phasor, 2> taps;
    std::array<float, 2> tapGains {};
    std::array<int, 2> spliceOffsets {};

    int crossfadeLength = 0;
    int crossfadeCounter = 0;
    std::array<vandrelith::dsp::Phasor, 2> previousTaps;
    std::array<int, 2> previousOffsets {};

    bool spliceSearchOn = true;
    std::int64_t samplesSinceRestart = 0;
    std::int64_t warmUpLength = 0;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> shiftRamp;
    int shiftRampLength = 0;

    juce::dsp::LookupTable<float> window;
    int maximumDelay = 0;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd> delayLine;
    juce::AudioBuffer<float> history;
    int historyWrite = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Shifter)
};
} // namespace zorv
