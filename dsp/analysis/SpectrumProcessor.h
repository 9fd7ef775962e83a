#pragma once

#include "dsp/analysis/ResonatorBank.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

/** One live spectrum feed for the editor: the audio thread averages each block's channels into the
    analyser's ring; the analyser's own thread turns it into frames of band powers. prepare (re)starts
    the thread; stopThread stops it (the processor's releaseResources). */
class SpectrumProcessor
{
public:
    /** analyserIndex names the thread: 0 for the output feed, 1 for the sub-layer feed. */
    explicit SpectrumProcessor (int analyserIndex);
    ~SpectrumProcessor();

    /** Not concurrently with processBlock. Stops the analyser, clears its state, sets the rate and
        starts it again. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Audio thread: pushes the block's channel average; a buffer without channels does nothing. */
    void processBlock (const juce::AudioBuffer<float>& buffer) noexcept;

    /** The same for the first numSamples samples of a buffer that is larger than the block. */
    void processBlock (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    /** Stops the analyser thread, waiting at most timeoutMs. */
    void stopThread (int timeoutMs);
    /** Asks the analyser thread to stop without waiting for it (stopThread waits). */
    void requestStop() noexcept { bank->requestStop(); }
    bool isThreadRunning() const noexcept { return bank->isAnalyserRunning(); }

    ResonatorBank<float>& getAnalyser() noexcept { return *bank; }
    const ResonatorBank<float>& getAnalyser() const noexcept { return *bank; }

private:
    std::unique_ptr<ResonatorBank<float>> bank;
    bool prepared = false;
    int preparedBlockSize = 0;
    juce::AudioBuffer<float> mono;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumProcessor)
};
