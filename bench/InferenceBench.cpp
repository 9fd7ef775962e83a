// Figures of the inference runtime: the audio thread's cost per block with a model that does
// nothing, the round trip of one inference through the worker pool, how long the pool takes to
// start and stop, and the resident memory that opening a session adds.

#include "ResidentMemory.h"
#include "inference/Context.h"
#include "inference/InferenceHandler.h"
#include "inference/WorkQueue.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace rtinfer;

namespace
{
/** A model that does nothing: what remains is the runtime's own cost. */
class NoOpBackend : public BackendBase
{
public:
    using BackendBase::BackendBase;
    void process (std::vector<BufferF>&, std::vector<BufferF>&, const std::shared_ptr<SessionElement>&) override {}
};

InferenceConfig stream_config (std::size_t hop, float blocking_ratio = 0.0f)
{
    const auto h = static_cast<std::int64_t> (hop);
    return InferenceConfig ({ ModelData ("bench", 5, InferenceBackend::CUSTOM) }, { TensorShape ({ { 1, h } }, { { 1, h } }, InferenceBackend::CUSTOM) },
                            ProcessingSpec ({ 1 }, { 1 }), 1.0f, 0, false, blocking_ratio);
}

/** Shaped like the pitch model: 1024-sample windows every 160 samples, one two-channel frame out. */
InferenceConfig frame_config()
{
    return InferenceConfig ({ ModelData ("bench", 5, InferenceBackend::CUSTOM) },
                            { TensorShape ({ { 1, 1024 } }, { { 1, 360 } }, InferenceBackend::CUSTOM) },
                            ProcessingSpec ({ 1 }, { 2 }, { 160 }, { 1 }, { 3 }), 3.0f);
}

ContextConfig pool (WaitStrategy strategy = WaitStrategy::BLOCKING, unsigned threads = 4)
{
    ContextConfig config;
    config.num_threads = threads;
    config.wait_strategy = strategy;
    return config;
}

struct Model
{
    explicit Model (InferenceConfig c, const ContextConfig& context = pool())
        : config (std::move (c)), processor (config), backend (config), handler (processor, config, backend, context)
    {
    }

    InferenceConfig config;
    PrePostProcessor processor;
    NoOpBackend backend;
    InferenceHandler handler;
};
} // namespace

// Real time, calls back to back: push one block and pop one block, as a host's audio thread does.
static void BM_InferencePushPopPerBlock (benchmark::State& state)
{
    const auto block = static_cast<std::size_t> (state.range (0));
    constexpr std::size_t hop = 64;
    Model model (stream_config (hop));
    model.handler.prepare ({ static_cast<float> (block), 48000, false, 0 });

    std::vector<float> in (block, 0.25f), out (block);
    const float* input[] = { in.data() };
    float* output[] = { out.data() };
    for (auto _ : state)
    {
        model.handler.push_data (input, block);
        benchmark::DoNotOptimize (model.handler.pop_data (output, block));
    }
    const auto hops = static_cast<double> (block) / hop;
    state.counters["hops_per_block"] = hops;
    state.counters["time_per_hop"] = benchmark::Counter (hops, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_InferencePushPopPerBlock)->Arg (64)->Arg (512)->Arg (4096);

// The pitch model's traffic at 44.1 kHz with 512-sample blocks: 243 model samples in, and a frame
// popped for every 160 of them.
static void BM_InferencePushPopPitchShaped (benchmark::State& state)
{
    Model model (frame_config());
    model.handler.prepare ({ 243, 20000, true, 0 }, 5u, 0);

    std::vector<float> in (243, 0.25f);
    const float* input[] = { in.data() };
    float frequency = 0.0f, confidence = 0.0f;
    float* frame[] = { &frequency, &confidence };
    std::size_t waiting = 0;
    for (auto _ : state)
    {
        model.handler.push_data (input, in.size());
        waiting += in.size();
        while (waiting >= 160)
        {
            model.handler.pop_data (frame, 1);
            waiting -= 160;
        }
    }
    state.counters["time_per_hop"] = benchmark::Counter (243.0 / 160.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_InferencePushPopPitchShaped);

// One hop submitted and its result collected, waiting (offline, through the slot's semaphore) for
// a worker to run the model that does nothing.
static void BM_InferenceSubmitToResult (benchmark::State& state)
{
    const auto strategy = static_cast<WaitStrategy> (state.range (0));
    constexpr std::size_t hop = 64;
    Model model (stream_config (hop, 0.5f), pool (strategy));
    model.handler.prepare ({ static_cast<float> (hop), 48000, false, 0 });
    model.handler.set_non_realtime (true);

    std::vector<float> in (hop, 0.25f), out (hop);
    const float* input[] = { in.data() };
    float* output[] = { out.data() };
    for (auto _ : state)
    {
        model.handler.push_data (input, hop);
        benchmark::DoNotOptimize (model.handler.pop_data (output, hop));
    }
    state.SetLabel (strategy == WaitStrategy::BLOCKING ? "blocking workers" : "back-off workers");
}
BENCHMARK (BM_InferenceSubmitToResult)->Arg (static_cast<int> (WaitStrategy::BLOCKING))->Arg (static_cast<int> (WaitStrategy::EXPONENTIAL_BACKOFF))->UseRealTime();

// Opening the first session and preparing it starts the pool; closing the last one stops it.
static void BM_InferencePoolStartAndStop (benchmark::State& state)
{
    const auto stop = state.range (0) == 1;
    for (auto _ : state)
    {
        auto config = frame_config();
        const auto opened = std::chrono::steady_clock::now();
        auto model = std::make_unique<Model> (std::move (config), pool (WaitStrategy::BLOCKING, 8));
        model->handler.prepare ({ 243, 20000, true, 0 }, 5u, 0);
        const auto prepared = std::chrono::steady_clock::now();
        model.reset();
        const auto closed = std::chrono::steady_clock::now();
        state.SetIterationTime (std::chrono::duration<double> (stop ? closed - prepared : prepared - opened).count());
    }
    state.SetLabel (stop ? "close the last session (8 blocking workers)" : "open and prepare the first session (8 workers)");
}
BENCHMARK (BM_InferencePoolStartAndStop)->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMillisecond);

// Resident memory added by opening and preparing the pitch-shaped session: the first one brings
// the pool with it, the second shares it.
static void BM_InferenceSessionResidentMemory (benchmark::State& state)
{
    long first_kib = 0, second_kib = 0;
    for (auto _ : state)
    {
        const auto before = resident_kib();
        auto first = std::make_unique<Model> (frame_config(), pool (WaitStrategy::BLOCKING, 8));
        first->handler.prepare ({ 243, 20000, true, 0 }, 5u, 0);
        const auto with_first = resident_kib();
        auto second = std::make_unique<Model> (frame_config(), pool (WaitStrategy::BLOCKING, 8));
        second->handler.prepare ({ 243, 20000, true, 0 }, 5u, 0);
        const auto with_second = resident_kib();
        first_kib = with_first - before;
        second_kib = with_second - with_first;
    }
    state.counters["first_session_kib"] = static_cast<double> (first_kib);
    state.counters["second_session_kib"] = static_cast<double> (second_kib);
}
BENCHMARK (BM_InferenceSessionResidentMemory)->Iterations (1);

// For comparison: the resident memory of a work queue pre-sized for 10000 jobs from each of 1000
// producers (plus 8 implicit ones), and of one producer token on it.
static void BM_InferenceQueuePresizedForThousandProducers (benchmark::State& state)
{
    long queue_kib = 0, token_kib = 0;
    for (auto _ : state)
    {
        const auto before = resident_kib();
        auto queue = std::make_unique<moodycamel::ConcurrentQueue<InferenceData>> (10000, 1000, 8);
        const auto with_queue = resident_kib();
        moodycamel::ProducerToken token (*queue);
        token_kib = resident_kib() - with_queue;
        queue_kib = with_queue - before;
    }
    state.counters["queue_kib"] = static_cast<double> (queue_kib);
    state.counters["token_kib"] = static_cast<double> (token_kib);
}
BENCHMARK (BM_InferenceQueuePresizedForThousandProducers)->Iterations (1);
