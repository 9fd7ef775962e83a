/*
 * Transposes audio in place by reading a delay line at two moving points and mixing them with
 * window gains. For each sample, process turns the ramped shift into a sweep speed, advances both
 * taps, and searches for a new splice offset when one wraps. It then writes the input and mixes
 * the two reads. A second buffer, history, holds the same input for the whole-sample reads of the
 * splice search and of the old taps during a rephase fade. prepare must size both buffers first
 * and leaves the restart of the running state to the next process call.
 */
#include "dsp/sublayer/Shifter.h"

#include "dsp/HelperFunctions.h"

#include <cmath>
#include <limits>

namespace zorv
{
using vandrelith::dsp::helpers::samplesFor;

Shifter::Shifter()
{
    // A plain half-sine until prepare puts the Hann shape in.
    window.initialise ([] (size_t i) { return std::sin (juce::MathConstants<float>::pi * (float) i / (float) windowTableSize); },
                       windowTableSize + 1);
    // Gives the taps and length getters values for the default rate; history stays empty, so
    // process returns early until prepare has run.
    setLengths (sampleRate);
}

void Shifter::setLengths (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    windowLength = std::max (1, samplesFor (windowSeconds, sampleRate));
    searchLength = std::max (1, samplesFor (searchSeconds, sampleRate));
    warmUpLength = samplesFor (warmUpSeconds, sampleRate);
    crossfadeLength = std::max (0, (int) (crossfadeSeconds * sampleRate));
    shiftRampLength = std::max (0, (int) std::floor ((double) shiftRampSeconds * sampleRate));
    maximumDelay = std::max (4, (int) std::ceil ((double) maximumDelaySeconds * sampleRate));

    for (auto* set : { &taps, &previousTaps })
        for (auto& tap : *set)
            tap.setLength ((float) windowLength);
}

void Shifter::prepare (double newSampleRate, int newNumChannels)
{
    numChannels = juce::jlimit (1, maxChannels, newNumChannels);
    setLengths (newSampleRate);

    // Entries 0, 1024 and 2048 are 0, 1 and 0, so a tap is silent where it wraps. Taps half a
    // window apart have gains that sum to 1.
    window.initialise ([] (size_t i) { return 0.5f * (1.0f - std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) windowTableSize)); },
                       windowTableSize + 1);

    delayLine.setMaximumDelayInSamples (maximumDelay);
    delayLine.prepare ({ sampleRate, 1, (juce::uint32) numChannels });
    // One slot more than the longest delay, so delays 0 to maximumDelay each have their own
    // sample.
    history.setSize (numChannels, maximumDelay + 1, false, true, true);
    history.clear();

    restartPending = true;
}

void Shifter::reset() noexcept
{
    restart();
}

void Shifter::restart() noexcept
{
    // Resetting the ramp also jumps it to its target, so a shift still gliding is finished at
    // once.
    shiftRamp.reset (shiftRampLength);
    delayLine.reset();
    history.clear();
    historyWrite = 0;
    samplesSinceRestart = 0;
    spliceOffsets = { 0, 0 };
    taps[0].setPosition (0.0f);
    taps[1].setPosition (0.5f * (float) windowLength);
    crossfadeCounter = 0;
    restartPending = false;
}

void Shifter::setShiftTarget (float semitones) noexcept
{
    if (! juce::approximatelyEqual (semitones, shiftRamp.getTargetValue()))
        shiftRamp.setTargetValue (semitones);
}

void Shifter::recentreTaps() noexcept
{
    taps[0].setPosition (0.0f);
    taps[1].setPosition (0.5f * (float) windowLength);
    spliceOffsets = { 0, 0 };
}

// The old taps and offsets are copied before the new ones are set, because process keeps playing
// them during the fade. A call during a fade starts a new one from the current taps and drops the
// older pair. With a 3840-sample window and newTapA 2500, tap B comes to 4420 and wraps to 580.
// When crossfadeLength is 0 the taps simply jump.
void Shifter::rephase (float newTapA) noexcept
{
    if (crossfadeLength > 0)
    {
        crossfadeCounter = crossfadeLength;
        previousTaps = taps;
        previousOffsets = spliceOffsets;
    }

    const auto length = (float) windowLength;
    taps[0].setPosition (newTapA);
    auto tapB = taps[0].getPosition() + 0.5f * length;
    if (tapB >= length)
        tapB -= length;
    taps[1].setPosition (tapB);
    spliceOffsets = { 0, 0 };
}

float Shifter::windowGain (float position) const noexcept
{
    const auto index = position / (float) windowLength * (float) windowTableSize;
    return window.getUnchecked (juce::jlimit (0.0f, (float) windowTableSize, index));
}

int Shifter::historyIndex (int delay) const noexcept
{
    const auto length = history.getNumSamples();
    // The remainder of a negative number is negative in C++: with length 10, write index 2 and
    // delay 5 it is -3, which becomes 7.
    auto index = (historyWrite - delay) % length;
    return index < 0 ? index + length : index;
}

void Shifter::storeInHistory (int channel, float sample) noexcept
{
    const auto next = historyWrite + 1 < history.getNumSamples() ? historyWrite + 1 : 0;
    history.setSample (channel, next, sample);
}

// Squared difference over summed energy, taken across all channels: 0 for identical stretches, 2
// for inverted ones. Returns false and leaves score unset when both stretches are silent, which
// also avoids dividing by zero.
bool Shifter::spliceScore (int referenceDelay, int candidateDelay, float& score) const noexcept
{
    auto difference = 0.0f;
    auto energy = 0.0f;

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* h = history.getReadPointer (c);
        for (int m = 0; m < searchLength; m += comparisonStride)
        {
            const auto a = h[historyIndex (m + referenceDelay)];
            const auto b = h[historyIndex (m + candidateDelay)];
            difference += (a - b) * (a - b);
            energy += a * a + b * b;
        }
    }

    if (energy == 0.0f)
        return false;

    score = difference / energy;
    return true;
}

// Tries every 16th offset, then each one from 8 below to 7 above the best: a coarse hit at 48
// leads to 40 to 55. Strict comparison keeps the smallest offset on a tie, and silence gives 0.
int Shifter::findSpliceOffset (float position, float referenceDelay) const noexcept
{
    const auto reference = (int) referenceDelay;
    const auto scoreAt = [&] (int offset, float& score) { return spliceScore (reference, (int) (position + (float) offset), score); };

    constexpr int coarseStep = 16;
    constexpr int fineRadius = 8;

    auto coarseBest = 0;
    auto bestScore = std::numeric_limits<float>::max();
    for (int offset = 0; offset < searchLength; offset += coarseStep)
    {
        float score;
        if (scoreAt (offset, score) && score < bestScore)
        {
            bestScore = score;
            coarseBest = offset;
        }
    }

    auto fineBest = coarseBest;
    bestScore = std::numeric_limits<float>::max();
    for (int offset = std::max (0, coarseBest - fineRadius); offset < std::min (coarseBest + fineRadius, searchLength); ++offset)
    {
        float score;
        if (scoreAt (offset, score) && score < bestScore)
        {
            bestScore = score;
            fineBest = offset;
        }
    }

    return fineBest;
}

void Shifter::process (float* const* channels, int start, int count) noexcept
{
    if (restartPending)
        restart();

    const auto historyLength = history.getNumSamples();
    if (historyLength == 0)
        return;

    for (int i = start; i < start + count; ++i)
    {
        // The counter stops at the warm-up length. Before that a wrapping tap keeps the offset it
        // has, since little of the history has been filled.
        if (samplesSinceRestart < warmUpLength)
            ++samplesSinceRestart;

        const auto shift = shiftRamp.getNextValue();
        if (std::abs (shift - lastAppliedShift) > 1.0e-7f)
        {
            lastAppliedShift = shift;
            ratio = std::exp2 (shift / 12.0f);
            // The delay grows by this much per sample: an octave down gives ratio 0.5 and speed
            // 0.5, an octave up gives ratio 2 and speed -1.
            speed = 1.0f - ratio;
        }

        const auto searching = spliceSearchOn && samplesSinceRestart >= warmUpLength;

        // advance has to stand left of the && so that the tap moves on every sample, not just when
        // searching.
        if (taps[0].advance (speed) && searching)
        {
            // Tap B has not moved for this sample yet, so an advanced copy supplies the position
            // it is about to have.
            auto other = taps[1];
            other.advance (speed);
            spliceOffsets[0] = findSpliceOffset (taps[0].getPosition(), other.getPosition() + (float) spliceOffsets[1]);
        }

        if (taps[1].advance (speed) && searching)
            spliceOffsets[1] = findSpliceOffset (taps[1].getPosition(), taps[0].getPosition() + (float) spliceOffsets[0]);

        // Gains follow the position without the splice offset, so an offset changes while its tap
        // is near zero gain.
        tapGains[0] = windowGain (taps[0].getPosition());
        tapGains[1] = windowGain (taps[1].getPosition());
        const auto delayA = (float) spliceOffsets[0] + taps[0].getPosition();
        const auto delayB = (float) spliceOffsets[1] + taps[1].getPosition();

        const auto fading = crossfadeCounter > 0;
        float newWeight = 1.0f, oldWeight = 0.0f;
        std::array<int, 2> oldDelays {};
        std::array<float, 2> oldGains {};

        if (fading)
        {
            for (size_t k = 0; k < 2; ++k)
            {
                previousTaps[k].advance (speed);
                oldDelays[k] = juce::roundToInt (previousTaps[k].getPosition() + (float) previousOffsets[k]);
                oldGains[k] = windowGain (previousTaps[k].getPosition());
            }

            // The angle runs from 0 towards a quarter turn, so the squared weights sum to 1;
            // halfway both are about 0.707.
            const auto theta = (1.0f - (float) crossfadeCounter / (float) crossfadeLength) * juce::MathConstants<float>::halfPi;
            newWeight = std::sin (theta);
            oldWeight = std::cos (theta);
            --crossfadeCounter;
        }

        for (int c = 0; c < numChannels; ++c)
        {
            const auto x = channels[c][i];
            // The push comes first so that delay 0 means the current sample. Just one of the two
            // reads moves the read position, matching the single push.
            delayLine.pushSample (c, x);
            storeInHistory (c, x);

            auto wet = tapGains[0] * delayLine.popSample (c, delayA, false)
                     + tapGains[1] * delayLine.popSample (c, delayB, true);

            if (fading)
            {
                const auto* h = history.getReadPointer (c);
                // storeInHistory has written one slot past historyWrite, which moves on only after
                // all channels are done.
                const auto newest = historyWrite + 1 < historyLength ? historyWrite + 1 : 0;
                const auto at = [&] (int delay)
                {
                    auto index = (newest - delay) % historyLength;
                    return h[index < 0 ? index + historyLength : index];
                };
                wet = wet * newWeight + oldWeight * (oldGains[0] * at (oldDelays[0]) + oldGains[1] * at (oldDelays[1]));
            }

            channels[c][i] = wet;
        }

        historyWrite = historyWrite + 1 < historyLength ? historyWrite + 1 : 0;
    }
}
} // namespace zorv
