#include "dsp/analysis/AnalysisComponentDsp.h"

#include <thread>


#if JUCE_INTEL
 #include <immintrin.h>
#endif

namespace
{
// The system keeps at most 15 bytes of a thread's name and sets none when the name is longer, so
// a profiler would show the host's name. Keep the first word and the trailing index instead:
// "Resonator Analyser Thread 1" is known to the system as "Resonator 1".
juce::String systemThreadName (const juce::String& name)
{
    constexpr int systemNameBytes = 15;
    if (name.getNumBytesAsUTF8() <= (size_t) systemNameBytes)
        return name;
    const auto words = juce::StringArray::fromTokens (name, false);
    return (words[0] + " " + words[words.size() - 1]).substring (0, systemNameBytes);
}

void pauseHint() noexcept
{
   #if JUCE_INTEL
    _mm_pause();
   #elif JUCE_ARM
    asm volatile ("yield");
   #endif
}
} // namespace

template <typename SampleType>
AnalysisComponentDsp<SampleType>::AnalysisProcessThread::AnalysisProcessThread (const juce::String& name, AnalysisComponentDsp& ownerIn)
    : juce::Thread (name), owner (ownerIn), lastAnalysisStartMs (juce::Time::getMillisecondCounterHiRes())
{
}

template <typename SampleType>
bool AnalysisComponentDsp<SampleType>::AnalysisProcessThread::waitForData()
{
    // Cheap checks first, then short spins, then sleep, so an idle analyser costs nothing.
    for (int i = 0; i < 4; ++i)
    {
        if (threadShouldExit())
            return false;
        if (owner.hasPendingSamples())
            return true;
    }

    for (int i = 0; i < 32; ++i)
    {
        if (threadShouldExit())
            return false;
        if (owner.hasPendingSamples())
            return true;
        pauseHint();
        pauseHint();
    }

    // Then sleep until the audio thread has pushed a wake-up's worth (or a stop is asked for). A
    // nap of 100 microseconds woke the two analysers of an instance about 1600 times a second to
    // find nothing new; now they wake once per wake-up's worth of samples, and the backstop picks
    // up a last few samples that never made up a whole one.
    for (;;)
    {
        if (threadShouldExit())
            return false;
        if (owner.hasPendingSamples())
            return true;
        owner.samplesArrived.wait (tailBackstopMicroseconds);
    }
}

template <typename SampleType>
void AnalysisComponentDsp<SampleType>::AnalysisProcessThread::run()
{
    juce::Thread::setCurrentThreadName (systemThreadName (getThreadName()));

    while (waitForData())
    {
        lastAnalysisStartMs = juce::Time::getMillisecondCounterHiRes();
        const auto consumed = owner.process();
        owner.recordLoad (juce::Time::getMillisecondCounterHiRes() - lastAnalysisStartMs, consumed);
    }
    owner.runEnded.signal();
}

template <typename SampleType>
AnalysisComponentDsp<SampleType>::AnalysisComponentDsp (const juce::String& threadName)
    : thread (threadName, *this)
{
}

template <typename SampleType>
AnalysisComponentDsp<SampleType>::~AnalysisComponentDsp()
{
    stopAnalyser (500);
}

template <typename SampleType>
void AnalysisComponentDsp<SampleType>::prepareToPlayInternal (float, int)
{
}

template <typename SampleType>
void AnalysisComponentDsp<SampleType>::pushSamples (const SampleType* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    auto w = localWriteIndex;
    for (int i = 0; i < numSamples; ++i)
    {
        ring[(size_t) w].store (samples[i], std::memory_order_relaxed);
        w = (w + 1) & (ringSize - 1);
    }

    localWriteIndex = w;
    writeIndex.store (w, std::memory_order_release);

    // Small host blocks would otherwise wake the analyser hundreds of times a second for a few
    // frames each; the display asks for a frame at most 60 times a second.
    samplesSinceWake += numSamples;
    if (samplesSinceWake >= samplesPerWake)
    {
        samplesSinceWake = 0;
        samplesArrived.signal(); // enters the system only when the analyser sleeps
    }
}

template <typename SampleType>
bool AnalysisComponentDsp<SampleType>::hasPendingSamples() const noexcept
{
    return readIndex.load (std::memory_order_relaxed) != writeIndex.load (std::memory_order_acquire);
}

template <typename SampleType>
int AnalysisComponentDsp<SampleType>::getNumPendingSamples() const noexcept
{
    const auto w = writeIndex.load (std::memory_order_acquire);
    const auto r = readIndex.load (std::memory_order_acquire);
    return (w - r + ringSize) & (ringSize - 1);
}

template <typename SampleType>
void AnalysisComponentDsp<SampleType>::recordLoad (double elapsedMs, int consumed) noexcept
{
    if (consumed <= 0)
        return;

    const auto index = loadIndex.load (std::memory_order_relaxed);
    loadRing[(size_t) index].store ((float) (getSampleRate() / consumed * elapsedMs * 0.1), std::memory_order_relaxed);
    loadIndex.store (index >= loadRingSize - 1 ? 0 : index + 1, std::memory_order_release);
}

template <typename SampleType>
float AnalysisComponentDsp<SampleType>::getAverageLoadPercent() const noexcept
{
    float sum = 0.0f;
    for (const auto& load : loadRing)
        sum += load.load (std::memory_order_relaxed);
    return sum / (float) loadRingSize;
}

template <typename SampleType>
bool AnalysisComponentDsp<SampleType>::startAnalyser (juce::Thread::Priority priority)
{
    if (thread.isThreadRunning())
        return true;
    runEnded.reset();
    return thread.startThread (priority);
}

template <typename SampleType>
void AnalysisComponentDsp<SampleType>::requestStop() noexcept
{
    thread.signalThreadShouldExit();
    samplesArrived.signal(); // wakes a sleeping analyser so it sees the request
}

template <typename SampleType>
bool AnalysisComponentDsp<SampleType>::stopAnalyser (int timeoutMs)
{
    requestStop();
    if (! thread.isThreadRunning())
        return true;

    // Once its run has ended the thread has only the framework's last few steps left; they are
    // waited for by yielding to it before the framework's own wait, which looks every 2 ms.
    runEnded.wait (timeoutMs);
    for (int i = 0; i < 64 && thread.isThreadRunning(); ++i)
        std::this_thread::yield();
    thread.waitForThreadToExit (-1);
    return true;
}

template class AnalysisComponentDsp<float>;
