#include "dsp/analysis/ResonatorBank.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

template <typename SampleType>
ResonatorBank<SampleType>::ResonatorBank (int analyserIndex)
    : AnalysisComponentDsp<SampleType> ("Resonator Analyser Thread " + juce::String (analyserIndex))
{
    for (int i = 0; i < numBands; ++i)
    {
        const auto f = 440.0 * std::pow (2.0, (double) (i - referenceBand) / 12.0);
        frequencies[(size_t) i] = (float) f;
        omegas[(size_t) i] = 6.2831855f * (float) f;
    }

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

    for (size_t i = 0; i < (size_t) numBands; ++i)
    {
        const auto f = frequencies[i];

        if (f >= 0.5f * rate)
        {
            // At or above Nyquist the band stays silent.
            alpha[i] = 0.0f;
            oneMinusAlpha[i] = 1.0f;
            rotationRe[i] = 1.0f;
            rotationIm[i] = 0.0f;
        }
        else
        {
            // Time constant log10(f + 1) / f: about 53 ms at 27.5 Hz, 3 ms at 1 kHz.
            const auto e = std::exp (-period * f / std::log10 (f + 1.0f));
            alpha[i] = 1.0f - e;
            oneMinusAlpha[i] = e;
            rotationRe[i] = std::cos (-omegas[i] * period);
            rotationIm[i] = std::sin (-omegas[i] * period);
        }

        phasorRe[i] = 1.0f;
        phasorIm[i] = 0.0f;
    }
}

template <typename SampleType>
void ResonatorBank<SampleType>::resetState()
{
    phasorRe.fill (1.0f);
    phasorIm.fill (0.0f);
    stage1Re.fill (0.0f);
    stage1Im.fill (0.0f);
    stage2Re.fill (0.0f);
    stage2Im.fill (0.0f);
}

template <typename SampleType>
int ResonatorBank<SampleType>::process()
{
    juce::ScopedNoDenormals noDenormals;

    const auto end = this->acquireWriteIndex();
    auto read = this->getReadIndex();
    int consumed = 0;

    while (read != end && consumed < AnalysisComponentDsp<SampleType>::maxSamplesPerProcess)
    {
        const auto x = (float) this->sampleAt (read);

        for (size_t i = 0; i < (size_t) numBands; ++i)
        {
            const auto pr = phasorRe[i] * rotationRe[i] - phasorIm[i] * rotationIm[i];
            const auto pi = phasorRe[i] * rotationIm[i] + phasorIm[i] * rotationRe[i];
            phasorRe[i] = pr;
            phasorIm[i] = pi;

            const auto ax = alpha[i] * x;
            const auto s1r = ax * pr + oneMinusAlpha[i] * stage1Re[i];
            const auto s1i = ax * pi + oneMinusAlpha[i] * stage1Im[i];
            const auto s2r = alpha[i] * s1r + oneMinusAlpha[i] * stage2Re[i];
            const auto s2i = alpha[i] * s1i + oneMinusAlpha[i] * stage2Im[i];
            stage1Re[i] = s1r;
            stage1Im[i] = s1i;
            stage2Re[i] = s2r;
            stage2Im[i] = s2i;
            accumulator[i] += s2r * s2r + s2i * s2i;
        }

        if (++frameSampleCounter >= samplesPerFrame)
        {
            frameSampleCounter = 0;
            const auto w = frameWriteIndex.load (std::memory_order_relaxed);
            auto& frame = frames[(size_t) w];

            for (size_t i = 0; i < (size_t) numBands; ++i)
            {
                frame[i].store (accumulator[i] * 0.0625f, std::memory_order_relaxed);
                accumulator[i] = 0.0f;

                // Renormalise so rounding never lets the phasor drift off the unit circle.
                const auto magnitude = std::sqrt (phasorRe[i] * phasorRe[i] + phasorIm[i] * phasorIm[i]);
                if (magnitude > 0.0f)
                {
                    phasorRe[i] /= magnitude;
                    phasorIm[i] /= magnitude;
                }
            }

            frameWriteIndex.store (w <= numFrames - 2 ? w + 1 : 0, std::memory_order_release);
        }

        read = read >= AnalysisComponentDsp<SampleType>::ringSize - 1 ? 0 : read + 1;
        ++consumed;
    }

    this->setReadIndex (read);
    return consumed;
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
    const auto& source = frames[(size_t) juce::jlimit (0, numFrames - 1, frame)];
    for (size_t i = 0; i < (size_t) numBands; ++i)
        destination[i] = source[i].load (std::memory_order_relaxed);
}

template class ResonatorBank<float>;
