/*
 * Feeds one ResonatorBank with mono audio. prepare sizes the scratch buffer and restarts the
 * analyser, while processBlock averages the channels into that scratch and pushes the result. The
 * push path never resizes anything, so it works in pieces of at most preparedBlockSize.
 */
#include "dsp/analysis/SpectrumProcessor.h"

SpectrumProcessor::SpectrumProcessor (int analyserIndex)
    : bank (std::make_unique<ResonatorBank<float>> (analyserIndex))
{
}

SpectrumProcessor::~SpectrumProcessor()
{
    bank->stopAnalyser (500);
    bank.reset();
}

void SpectrumProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    // At least 1, because processBlock advances its loop by this size and reads 0 as not prepared.
    const auto blockSize = juce::jmax (maximumBlockSize, 1);
    if (! prepared || blockSize != preparedBlockSize)
    {
        mono.setSize (1, blockSize, false, true, false);
        preparedBlockSize = blockSize;
    }

    // The bank's bands and sample period may change only while its thread is stopped, so the
    // restart comes last.
    bank->stopAnalyser (500);
    bank->resetState();
    bank->setSampleRate ((double) (float) sampleRate);
    bank->prepareToPlayInternal ((float) sampleRate, blockSize);
    bank->startAnalyser (juce::Thread::Priority::high);
    prepared = true;
}

void SpectrumProcessor::stopThread (int timeoutMs)
{
    bank->stopAnalyser (timeoutMs);
}

void SpectrumProcessor::processBlock (const juce::AudioBuffer<float>& buffer) noexcept
{
    processBlock (buffer, buffer.getNumSamples());
}

void SpectrumProcessor::processBlock (const juce::AudioBuffer<float>& buffer, int numSamplesToPush) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = juce::jmin (numSamplesToPush, buffer.getNumSamples());

    if (numChannels == 0 || numSamples <= 0)
        return;

    // A mono buffer needs no scratch, so neither the block size nor an earlier prepare matters
    // here.
    if (numChannels == 1 && ! buffer.hasBeenCleared())
    {
        bank->pushSamples (buffer.getReadPointer (0), numSamples);
        return;
    }

    if (preparedBlockSize <= 0)
        return;

    auto* work = mono.getWritePointer (0);
    const auto scale = 1.0f / (float) numChannels;

    // A host block longer than the prepared maximum is averaged in pieces rather than dropped.
    for (int offset = 0; offset < numSamples; offset += preparedBlockSize)
    {
        // With 512 prepared, 1200 samples go out as 512, 512 and 176.
        const auto length = juce::jmin (preparedBlockSize, numSamples - offset);

        if (buffer.hasBeenCleared())
        {
            // Zeros are still pushed, so silence advances the analyser like sound.
            juce::FloatVectorOperations::clear (work, length);
        }
        else
        {
            juce::FloatVectorOperations::copy (work, buffer.getReadPointer (0, offset), length);
            for (int c = 1; c < numChannels; ++c)
                juce::FloatVectorOperations::add (work, buffer.getReadPointer (c, offset), length);
            juce::FloatVectorOperations::multiply (work, scale, length);
        }

        bank->pushSamples (work, length);
    }
}
