// What the whole plug-in costs the way a host's meter sees it: the CPU time of every thread the
// plug-in runs (the host's audio thread inside processBlock, the shared inference workers, the
// two analyser threads of each instance) per second of audio, as a share of one core, with the
// blocks handed over at their deadlines as a host's audio callback would. Several instances share
// one inference pool; a host calls them one after another on one audio thread, as here.
//
// Counters (shares of one core in percent, per instance unless marked):
//   core_share   all threads together (goal: pitch-tracked under 15, under 12 with 8 instances;
//                zero-latency under 4);
//   audio        the audio thread inside processBlock; audio_us its time per block;
//   workers      the inference workers together; worker_max the busiest worker (whole);
//   analysers    the analyser threads together; analyser_max the busiest analyser (whole);
//   other        anything else the process ran (JUCE's timer thread);
//   *_wakes      wake-ups per second of the workers or the analysers;
//   late, dropped  pitch frames (all instances) that fell due while none was ready, or that never
//                ran because every slot was busy (goal: none, at 64-sample blocks too);
//   frames       pitch frames due in the measured time (all instances).
// The audio thread asks for real-time priority, as a host's does. Set VANDRELITH_BENCH_THREADS=1
// to print every thread's figures as well. With the forward pass against the single-thread SGEMM
// ideal measured in the same run (and a pass paced one hop apart, as the workers run it, against
// passes back to back):
//   vandrelith_bench --benchmark_filter='WholePluginCoreShare|AgainstSgemm|ForwardPassPaced'


#include "ThreadCpu.h"
#include "processor/PluginProcessor.h"
#include "tests/processor/ProcessorInternals.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr double warmUpSeconds = 1.0;
constexpr double measuredSeconds = 5.0;
constexpr double framesPerSecond = 20000.0 / 160.0;

enum Mode
{
    zeroLatency = 0,
    pitchTracked = 1
};

void setPlainValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    auto* parameter = tree.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Runs the calling thread at a real-time priority while it lives, as a host's audio callback
    runs (where the system grants it), so the measured thread is not held up by other programs. */
class ScopedAudioThreadPriority
{
public:
    ScopedAudioThreadPriority()
    {
        pthread_getschedparam (pthread_self(), &previousPolicy, &previous);
        sched_param audio {};
        audio.sched_priority = sched_get_priority_min (SCHED_FIFO) + 10;
        raised = pthread_setschedparam (pthread_self(), SCHED_FIFO, &audio) == 0;
    }

    ~ScopedAudioThreadPriority()
    {
        if (raised)
            pthread_setschedparam (pthread_self(), previousPolicy, &previous);
    }

    bool isRaised() const noexcept { return raised; }

private:
    int previousPolicy = SCHED_OTHER;
    sched_param previous {};
    bool raised = false;
};

std::unique_ptr<AudioPluginAudioProcessor> preparedInstance (Mode mode, int blockSize, bool realTime)
{
    std::unique_ptr<AudioPluginAudioProcessor> processor (static_cast<AudioPluginAudioProcessor*> (createPluginFilter()));
    setPlainValue (processor->hiddenParameters, "processing_mode", (float) mode);
    processor->setNonRealtime (! realTime);
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

/** A held bass note per instance (a sawtooth, so every window is voiced), each a semitone apart. */
struct NoteSource
{
    explicit NoteSource (int index) : increment (110.0 * std::pow (2.0, index / 12.0) / sampleRate) {}

    void fill (juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto sample = (float) (0.5 * (2.0 * phase - 1.0));
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, sample);
            phase += increment;
            phase -= std::floor (phase);
        }
    }

    double increment;
    double phase = 0.0;
};

std::uint64_t lateFrames (std::vector<std::unique_ptr<AudioPluginAudioProcessor>>& instances)
{
    std::uint64_t count = 0;
    for (auto& instance : instances)
        count += ProcessorInternals::engine (*instance).getPitchTracker().getModelSource().getNumLateFrames();
    return count;
}

std::uint64_t droppedFrames (std::vector<std::unique_ptr<AudioPluginAudioProcessor>>& instances)
{
    std::uint64_t count = 0;
    for (auto& instance : instances)
        count += ProcessorInternals::engine (*instance).getPitchTracker().getModelSource().getNumDroppedFrames();
    return count;
}

struct RoleFigures
{
    double cpuSeconds = 0.0, busiestSeconds = 0.0;
    long wakeUps = 0;
    int threads = 0;

    void add (const thread_cpu::Thread& thread)
    {
        cpuSeconds += thread.cpuSeconds;
        busiestSeconds = std::max (busiestSeconds, thread.cpuSeconds);
        wakeUps += thread.wakeUps;
        ++threads;
    }
};

void printThreads (const std::vector<thread_cpu::Thread>& threads, long audioTid, double seconds)
{
    if (std::getenv ("VANDRELITH_BENCH_THREADS") == nullptr)
        return;
    for (const auto& thread : threads)
        std::fprintf (stderr, "    %-16s %6.2f %% of a core  %7.0f wake-ups/s\n",
                      thread.tid == audioTid ? "(audio thread)" : thread.name.c_str(),
                      100.0 * thread.cpuSeconds / seconds, (double) thread.wakeUps / seconds);
}
} // namespace

// Arguments: mode (0 zero-latency, 1 pitch-tracked), instances, host block size.
static void BM_WholePluginCoreShare (benchmark::State& state)
{
    const auto mode = (Mode) state.range (0);
    const auto numInstances = (int) state.range (1);
    const auto blockSize = (int) state.range (2);

    for (auto _ : state)
    {
        std::vector<std::unique_ptr<AudioPluginAudioProcessor>> instances;
        std::vector<NoteSource> notes;
        for (int i = 0; i < numInstances; ++i)
        {
            instances.push_back (preparedInstance (mode, blockSize, true));
            notes.emplace_back (i);
        }

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto blockDuration = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
            std::chrono::duration<double> (blockSize / sampleRate));
        auto deadline = std::chrono::steady_clock::now();

        // The host's own share of the audio thread (its wait for the next deadline, filling the
        // buffers) is not the plug-in's: only the time inside processBlock counts.
        double insideProcessBlock = 0.0;
        const auto runFor = [&] (double seconds) {
            for (int block = 0; block < (int) (seconds * sampleRate) / blockSize; ++block)
            {
                std::this_thread::sleep_until (deadline);
                deadline += blockDuration;
                for (int i = 0; i < numInstances; ++i)
                {
                    notes[(size_t) i].fill (buffer);
                    const auto start = thread_cpu::currentThreadCpuSeconds();
                    instances[(size_t) i]->processBlock (buffer, midi);
                    insideProcessBlock += thread_cpu::currentThreadCpuSeconds() - start;
                }
            }
        };

        const ScopedAudioThreadPriority audioPriority;
        runFor (warmUpSeconds);

        const auto audioTid = thread_cpu::currentTid();
        const auto lateBefore = lateFrames (instances);
        const auto droppedBefore = droppedFrames (instances);
        const auto threadsBefore = thread_cpu::snapshot();
        const auto processBefore = thread_cpu::processCpuSeconds();
        insideProcessBlock = 0.0;
        runFor (measuredSeconds);
        const auto processUsed = thread_cpu::processCpuSeconds() - processBefore;
        auto used = thread_cpu::difference (threadsBefore, thread_cpu::snapshot());
        const auto late = lateFrames (instances) - lateBefore;
        const auto dropped = droppedFrames (instances) - droppedBefore;

        RoleFigures audio, workers, analysers, other;
        double hostOwn = 0.0;
        for (auto& thread : used)
        {
            if (thread.tid == audioTid)
            {
                hostOwn = thread.cpuSeconds - insideProcessBlock;
                thread.cpuSeconds = insideProcessBlock;
                audio.add (thread);
            }
            else if (thread.name == "rtinfer worker")
                workers.add (thread);
            else if (thread.name.rfind ("Resonator", 0) == 0)
                analysers.add (thread);
            else
                other.add (thread);
        }

        const auto perInstance = [&] (double cpuSeconds) { return 100.0 * cpuSeconds / measuredSeconds / numInstances; };
        const auto whole = [&] (double cpuSeconds) { return 100.0 * cpuSeconds / measuredSeconds; };
        const auto blocks = std::floor (measuredSeconds * sampleRate / blockSize) * numInstances;

        state.counters["core_share"] = perInstance (processUsed - hostOwn);
        state.counters["audio"] = perInstance (audio.cpuSeconds);
        state.counters["audio_us"] = 1.0e6 * audio.cpuSeconds / blocks;
        state.counters["workers"] = perInstance (workers.cpuSeconds);
        state.counters["worker_max"] = whole (workers.busiestSeconds);
        state.counters["worker_wakes"] = (double) workers.wakeUps / measuredSeconds / numInstances;
        state.counters["analysers"] = perInstance (analysers.cpuSeconds);
        state.counters["analyser_max"] = whole (analysers.busiestSeconds);
        state.counters["analyser_wakes"] = (double) analysers.wakeUps / measuredSeconds / numInstances;
        state.counters["other"] = perInstance (other.cpuSeconds);
        if (mode == pitchTracked)
        {
            state.counters["frames"] = std::floor (framesPerSecond * measuredSeconds) * numInstances;
            state.counters["late"] = (double) late;
            state.counters["dropped"] = (double) dropped;
        }

        const auto label = juce::String (mode == pitchTracked ? "pitch-tracked" : "zero-latency") + " x" + juce::String (numInstances)
                         + ", " + juce::String (blockSize) + "-sample blocks, " + juce::String (workers.threads) + " workers"
                         + (audioPriority.isRaised() ? "" : ", audio thread at ordinary priority");
        state.SetLabel (label.toStdString());
        printThreads (used, audioTid, measuredSeconds);

        for (auto& instance : instances)
            instance->releaseResources();
    }
}
BENCHMARK (BM_WholePluginCoreShare)
    ->ArgNames ({ "mode", "instances", "block" })
    ->Args ({ pitchTracked, 1, 512 })
    ->Args ({ pitchTracked, 4, 512 })
    ->Args ({ pitchTracked, 8, 512 })
    ->Args ({ zeroLatency, 1, 512 })
    ->Args ({ zeroLatency, 4, 512 })
    ->Args ({ zeroLatency, 8, 512 })
    ->Args ({ pitchTracked, 1, 64 })
    ->Args ({ pitchTracked, 8, 64 })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

// The same in an offline render (blocks back to back, every frame waited for): CPU time of all
// threads per second of audio. Renders faster than real time, so the idle waiting of the
// real-time runs does not appear here.
static void BM_WholePluginCoreShareOffline (benchmark::State& state)
{
    constexpr int blockSize = 512;
    constexpr double seconds = 5.0;
    const auto mode = (Mode) state.range (0);

    for (auto _ : state)
    {
        auto processor = preparedInstance (mode, blockSize, false);
        NoteSource note (0);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        const auto before = thread_cpu::processCpuSeconds();
        for (int block = 0; block < (int) (seconds * sampleRate) / blockSize; ++block)
        {
            note.fill (buffer);
            processor->processBlock (buffer, midi);
        }
        state.counters["core_share"] = 100.0 * (thread_cpu::processCpuSeconds() - before) / seconds;
        state.SetLabel (mode == pitchTracked ? "pitch-tracked, offline" : "zero-latency, offline");
        processor->releaseResources();
    }
}
BENCHMARK (BM_WholePluginCoreShareOffline)->ArgName ("mode")->Arg (pitchTracked)->Arg (zeroLatency)->Iterations (1)->Unit (benchmark::kMillisecond);
