/*
 * Turns a stream of samples into a ring of frames, each holding the mean power of every band. The
 * base class supplies the samples through its own ring; process, called on the analyser thread,
 * feeds them to the bands in runs and publishes each frame as it fills. frameSampleCounter carries
 * a part-filled frame from one call to the next. Readers load the stored powers without a lock.
 */
#include "dsp/analysis/ResonatorBank.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

template <typename SampleType>
ResonatorBank<SampleType>::ResonatorBank (int analyserIndex)
    : AnalysisComponentDsp<SampleType> ("Resonator Analyser Thread " + juce::String (analyserIndex))
{
    for (int i = 0; i < numBands; ++i)
    {
        // Bands lie a semitone apart, with 440 Hz at referenceBand; twelve bands higher is 880 Hz.
        const auto f = 440.0 * std::pow (2.0, (double) (i - referenceBand) / 12.0);
        frequencies[(size_t) i] = (float) f;
        omegas[(size_t) i] = 6.2831855f * (float) f;
    }

    // Needs the frequencies and omegas filled in above.
    prepareToPlayInternal (1.0f / samplePeriod.load(), 0);
    resetState();
}

template <typename SampleType>
ResonatorBank<SampleType>::~ResonatorBank()
{
    // The thread calls process() of this class, so it must stop before these members go.
    this->stopAnalyser (500);
}

template <typename SampleType>
void ResonatorBank<SampleType>::prepareToPlayInternal (float newSampleRate, int)
{
    // A rate that is not positive would fill every frame with NaN; at 1 Hz every band is simply silent.
    const auto rate = newSampleRate > 0.0f ? newSampleRate : 1.0f;
    const auto period = 1.0f / rate;
    samplePeriod.store (period, std::memory_order_relaxed);

    for (int i = 0; i < numBands; ++i)
    {
        const auto f = frequencies[(size_t) i];

        if (f >= 0.5f * rate)
        {
            // At or above Nyquist the band stays silent.
            bands.setBand (i, 0.0f, 1.0f, 1.0f, 0.0f);
        }
        else
        {
            // Time constant log10(f + 1) / f: about 53 ms at 27.5 Hz, 3 ms at 1 kHz.
            const auto e = std::exp (-period * f / std::log10 (f + 1.0f));
            // The negative angle shifts the band's own frequency down to 0 Hz, where the smoothing
            // keeps it. For 440 Hz at 48 kHz it is about -0.0576 radians per sample.
            const auto angle = -omegas[(size_t) i] * period;
            bands.setBand (i, 1.0f - e, e, std::cos (angle), std::sin (angle));
        }
    }
}

template <typename SampleType>
void ResonatorBank<SampleType>::resetState()
{
    // The bands keep their power accumulators and frameSampleCounter stays as it is, so a
    // part-filled frame continues in step.
    bands.resetState();
}

template <typename SampleType>
int ResonatorBank<SampleType>::process()
{
    // Smoothers dying away in silence would otherwise reach denormal values, which are slow to
    // compute.
    juce::ScopedNoDenormals noDenormals;

    constexpr auto ringMask = AnalysisComponentDsp<SampleType>::ringSize - 1;
    const auto end = this->acquireWriteIndex();
    auto read = this->getReadIndex();
    // The mask makes the distance right across the wrap, which needs a power-of-two ring: from 3
    // before the end to index 5 is 8 samples.
    const auto pending = (end - read) & ringMask;
    const auto toConsume = juce::jmin (pending, AnalysisComponentDsp<SampleType>::maxSamplesPerProcess);

    // Runs of samples up to the next frame boundary, so the bands advance a whole run per pass.
    std::array<float, samplesPerFrame> run;
    std::array<float, numBands> meanPowers;

    for (int consumed = 0; consumed < toConsume;)
    {
        // For 16-sample frames, a counter at 10 and 30 samples to consume give runs of 6, 16 and
        // 8.
        const auto length = juce::jmin (samplesPerFrame - frameSampleCounter, toConsume - consumed);

        for (int n = 0; n < length; ++n)
        {
            run[(size_t) n] = (float) this->sampleAt (read);
            read = (read + 1) & ringMask;
        }

        bands.advance (run.data(), length);
        consumed += length;
        frameSampleCounter += length;

        if (frameSampleCounter >= samplesPerFrame)
        {
            frameSampleCounter = 0;
            bands.completeFrame (meanPowers.data());

            const auto w = frameWriteIndex.load (std::memory_order_relaxed);
            auto& frame = frames[(size_t) w];
            for (size_t i = 0; i < (size_t) numBands; ++i)
                frame[i].store (meanPowers[i], std::memory_order_relaxed);

            // Stored after the powers with release order, so a reader that acquires the new index
            // sees the finished frame. The index names the slot to be written next.
            frameWriteIndex.store (w <= numFrames - 2 ? w + 1 : 0, std::memory_order_release);
        }
    }

    // Samples beyond the limit per call stay pending for the next one.
    this->setReadIndex (read);
    return toConsume;
}

template <typename SampleType>
float ResonatorBank<SampleType>::getBandPower (int frame, int band) const noexcept
{
    if (! juce::isPositiveAndBelow (frame, numFrames) || ! juce::isPositiveAndBelow (band, numBands))
        return 0.0f;
    return frames[(size_t) frame][(size_t) band].load (std::memory_order_relaxed);
}

template <typename SampleType>
void ResonatorBank<SampleType>::copyFrame (int frame, float* destination) const noexcept
{
    // Unlike getBandPower, an index out of range is clamped: -1 copies frame 0. The destination
    // must hold numBands floats.
    const auto& source = frames[(size_t) juce::jlimit (0, numFrames - 1, frame)];
    for (size_t i = 0; i < (size_t) numBands; ++i)
        destination[i] = source[i].load (std::memory_order_relaxed);
}

template class ResonatorBank<float>;
