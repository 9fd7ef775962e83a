#pragma once

#include <juce_core/juce_core.h>

#include <concurrentqueue/concurrentqueue.h> // portability macros the semaphore header relies on
#include <concurrentqueue/lightweightsemaphore.h>

#include <array>
#include <atomic>

/** Base of the threaded analysers: the audio thread pushes samples into a lock-free ring and the
    analyser's own thread consumes them, waking once per push when it has caught up. One producer, one consumer; the write index is published
    with release ordering after the samples it covers. A consumer more than a ring behind loses
    the overwritten samples and carries on. */
template <typename SampleType>
class AnalysisComponentDsp
{
public:
    static constexpr int ringSize = 32768;
    static constexpr int loadRingSize = 16;
    static_assert (juce::isPowerOfTwo (ringSize));
    static_assert (std::atomic<SampleType>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

    explicit AnalysisComponentDsp (const juce::String& threadName);
    virtual ~AnalysisComponentDsp();

    virtual void prepareToPlayInternal (float sampleRate, int maximumBlockSize);

    /** A process() call analyses at most this many samples, so that the thread sees a stop
        request promptly even with a full ring behind it on a slow or loaded machine. */
    static constexpr int maxSamplesPerProcess = 2048;

    /** The audio thread wakes a sleeping analyser once this many samples have arrived since the
        last wake-up (about 6 ms at 44.1 kHz: every host block of 256 samples or more wakes it). */
    static constexpr int samplesPerWake = 256;

    /** A sleeping analyser looks for samples that never made up a wake-up's worth this often. */
    static constexpr std::uint64_t tailBackstopMicroseconds = 20000;

    /** Analyser thread: analyses what is pending (up to maxSamplesPerProcess) and returns the
        number of samples consumed. */
    virtual int process() = 0;

    /** Clears the analysis state; call only while the analyser thread is stopped. */
    virtual void resetState() = 0;

    /** Audio thread: appends samples to the ring without locking or allocating. */
    void pushSamples (const SampleType* samples, int numSamples) noexcept;

    bool startAnalyser (juce::Thread::Priority priority = juce::Thread::Priority::high);

    /** Asks the thread to stop and waits for it. The thread is never killed: one cut off in the
        middle of process() would leave this object to a thread that may still be running. So
        past timeoutMs this keeps waiting; the chunked process() keeps that wait short. */
    bool stopAnalyser (int timeoutMs);

    /** Asks the thread to stop without waiting: it ends by itself. Whoever stops several threads
        asks them all first, so that their stops overlap; stopAnalyser then waits for it. */
    void requestStop() noexcept;
    bool isAnalyserRunning() const noexcept { return thread.isThreadRunning(); }

    void setSampleRate (double newSampleRate) noexcept { sampleRate.store (newSampleRate, std::memory_order_relaxed); }
    double getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }

    /** Samples pushed but not yet analysed (any thread). */
    int getNumPendingSamples() const noexcept;

    /** Mean analysis time over the last 16 runs, as a percentage of the real time of the samples. */
    float getAverageLoadPercent() const noexcept;

protected:
    /** Analyser thread: the ring position to consume next and the newest published write position. */
    int getReadIndex() const noexcept { return readIndex.load (std::memory_order_relaxed); }
    int acquireWriteIndex() const noexcept { return writeIndex.load (std::memory_order_acquire); }
    SampleType sampleAt (int index) const noexcept { return ring[(size_t) index].load (std::memory_order_relaxed); }
    void setReadIndex (int index) noexcept { readIndex.store (index, std::memory_order_release); }

private:
    class AnalysisProcessThread : public juce::Thread
    {
    public:
        AnalysisProcessThread (const juce::String& name, AnalysisComponentDsp& ownerIn);
        void run() override;

    private:
        bool waitForData();

        AnalysisComponentDsp& owner;
        double lastAnalysisStartMs;
    };

    bool hasPendingSamples() const noexcept;
    void recordLoad (double elapsedMs, int consumed) noexcept;

    std::atomic<double> sampleRate { 44100.0 };   // written while the thread is stopped, read by it
    // Signalled as the thread's run ends: a stop waits for that instead of looking every 2 ms.
    juce::WaitableEvent runEnded { true };
    AnalysisProcessThread thread;
    std::array<std::atomic<float>, loadRingSize> loadRing {}; // analyser thread writes, anyone reads
    std::atomic<int> loadIndex { 0 };                         // analyser thread writes (release)
    std::atomic<int> readIndex { 0 };                         // analyser thread writes, others only look
    std::atomic<int> writeIndex { 0 };                        // audio thread writes (release), analyser acquires
    int localWriteIndex = 0;                                  // audio thread only
    int samplesSinceWake = 0;                                 // audio thread only
    std::array<std::atomic<SampleType>, ringSize> ring {};    // audio thread writes, analyser reads

    // Counts pushes (and stop requests) the analyser has not woken for yet: signalled by the audio
    // thread, which enters the system only when the analyser is asleep; waited on by the analyser
    // after its own short spin, so no spin of the semaphore's own.
    moodycamel::LightweightSemaphore samplesArrived { 0, 0 };

    JUCE_DECLARE_NON_COPYABLE (AnalysisComponentDsp)
};
