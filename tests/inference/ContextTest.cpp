#include "inference/Context.h"
#include "inference/InferenceHandler.h"

#include "../support/AllocationCounter.h"
#include "FakeBackends.h"
#include "HostStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace rtinfer;
using fakes::FakeBackend;

namespace
{
ContextConfig pool_of (unsigned threads, WaitStrategy strategy = WaitStrategy::BLOCKING)
{
    ContextConfig config;
    config.num_threads = threads;
    config.wait_strategy = strategy;
    return config;
}

/** One plug-in instance's worth of runtime. */
struct Instance
{
    explicit Instance (const ContextConfig& context, std::size_t hop = 64)
        : config (fakes::make_stream_config (hop)), processor (config), backend (config),
          handler (std::make_unique<InferenceHandler> (processor, config, backend, context))
    {
    }

    void prepare() { handler->prepare ({ 256, 48000, false, 0 }); }

    InferenceConfig config;
    PrePostProcessor processor;
    FakeBackend backend;
    std::unique_ptr<InferenceHandler> handler;
};

bool eventually (const std::function<bool()>& condition)
{
    // A bound for a busy machine; the wait ends once the condition holds.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes (2);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for (std::chrono::microseconds (100));
    }
    return true;
}

/** Jobs of a session that is never prepared: a worker passes them by without running anything, so
    they only take room in the work queue. */
struct FillerJobs
{
    FillerJobs()
        : config (fakes::make_stream_config (4)), processor (config),
          session (std::make_shared<SessionElement> (0, processor, config, Context::get_static_inference_queue().make_producer_token())),
          slot (std::make_shared<SessionElement::ThreadSafeStruct> (config.get_tensor_input_size(), config.get_tensor_output_size()))
    {
    }

    /** Queues jobs through a producer until the queue refuses one; returns how many went in. */
    int fill (moodycamel::ProducerToken& producer)
    {
        int queued = 0;
        while (queued < 1000000 && Context::get_static_inference_queue().try_enqueue (producer, InferenceData { session, slot, 0 }))
            ++queued;
        return queued;
    }

    bool all_passed_by() const { return session->m_queued_jobs.load() == 0 && session->m_active_inferences.load() == 0; }

    InferenceConfig config;
    PrePostProcessor processor;
    std::shared_ptr<SessionElement> session;
    std::shared_ptr<SessionElement::ThreadSafeStruct> slot;
};
} // namespace

TEST (Context, OnePoolServesEveryInstanceAndGoesWithTheLastSession)
{
    ASSERT_EQ (Context::get_num_sessions(), 0u) << "another test left a session open";
    EXPECT_FALSE (Context::has_inference_threads());

    auto first = std::make_unique<Instance> (pool_of (3));
    EXPECT_EQ (Context::get_thread_pool_size(), 3u);
    EXPECT_TRUE (Context::has_inference_threads());
    EXPECT_EQ (Context::get_num_inference_threads(), 0); // created, not started
    first->prepare();
    EXPECT_TRUE (eventually ([] { return Context::get_num_inference_threads() == 3; }));

    auto smaller = std::make_unique<Instance> (pool_of (2)); // a later creator may shrink the pool...
    EXPECT_EQ (Context::get_thread_pool_size(), 2u);
    auto larger = std::make_unique<Instance> (pool_of (6)); // ...but never grow it
    EXPECT_EQ (Context::get_thread_pool_size(), 2u);
    EXPECT_EQ (larger->config.num_parallel_processors, 2u); // no more parallel slots than workers
    EXPECT_EQ (Context::get_num_sessions(), 3u);
    EXPECT_EQ (Context::get_instance (pool_of (2)), Context::get_instance (pool_of (2)));

    first.reset();
    larger.reset();
    smaller->prepare();
    EXPECT_TRUE (eventually ([] { return Context::get_num_inference_threads() == 2; }));
    smaller->handler->set_non_realtime (true);
    fakes::HostStream stream (*smaller->handler, 1);
    EXPECT_EQ (stream.process (256), 256u); // the pool still runs for the remaining instance

    smaller.reset();
    EXPECT_EQ (Context::get_num_sessions(), 0u);
    EXPECT_EQ (Context::get_thread_pool_size(), 0u);
    EXPECT_EQ (Context::get_num_inference_threads(), 0);
    EXPECT_FALSE (Context::has_inference_threads());

    // A new prepare brings it back.
    Instance again (pool_of (2));
    again.prepare();
    EXPECT_TRUE (eventually ([] { return Context::get_num_inference_threads() == 2; }));
}

TEST (Context, MachineReportingNoThreadsStillGetsAWorker)
{
    Instance instance (pool_of (0));
    EXPECT_EQ (Context::get_thread_pool_size(), 1u);
    instance.prepare();
    instance.handler->set_non_realtime (true);
    fakes::HostStream stream (*instance.handler, 1);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ (stream.process (256), 256u);
    EXPECT_GT (instance.backend.processed(), 0);
}

TEST (Context, EveryWaitStrategyStopsWithTheLastSession)
{
    for (const auto strategy : { WaitStrategy::BLOCKING, WaitStrategy::EXPONENTIAL_BACKOFF })
    {
        auto instance = std::make_unique<Instance> (pool_of (4, strategy));
        instance->prepare();
        ASSERT_TRUE (eventually ([] { return Context::get_num_inference_threads() == 4; }));
        instance->handler->set_non_realtime (true);
        fakes::HostStream stream (*instance->handler, 1);
        EXPECT_EQ (stream.process (256), 256u);

        // Closing the last session joins every worker before it returns, and quickly: a blocked
        // worker sees the request within one wait slice, and all of them wait out that slice at once.
        const auto closing = std::chrono::steady_clock::now();
        instance->handler.reset();
        const auto closed_in = std::chrono::steady_clock::now() - closing;
        EXPECT_LT (closed_in, std::chrono::milliseconds (200))
            << std::chrono::duration_cast<std::chrono::microseconds> (closed_in).count() << " us";
        instance.reset();
        EXPECT_EQ (Context::get_num_inference_threads(), 0);
        EXPECT_FALSE (Context::has_inference_threads());
    }
}

TEST (Context, CollectionOrderSurvivesTheTimeStampWrapping)
{
    auto context = Context::get_instance (pool_of (2));
    auto config = fakes::make_stream_config (4);
    PrePostProcessor processor (config);
    FakeBackend backend (config);
    auto session = Context::create_session (processor, config, &backend);
    Context::prepare_session (session, { 8, 48000, false, 0 });
    session->m_is_non_realtime = true;
    session->m_time_stamp = 65533;

    const auto latency = session->m_latency[0];
    auto& send = session->m_send_buffers[0];
    auto& receive = session->m_receive_buffers[0];
    std::size_t n = 0;
    std::size_t out = 0;
    for (int call = 0; call < 8; ++call)
    {
        for (int k = 0; k < 8; ++k)
            send.push_sample (0, fakes::input_sample (0, n++));
        Context::new_data_submitted (session);
        EXPECT_TRUE (Context::new_data_request (session));
        for (int k = 0; k < 8; ++k, ++out)
            ASSERT_EQ (receive.pop_sample (0), out >= latency ? fakes::input_sample (0, out - latency) : 0.0f) << out;
    }
    EXPECT_LT (session->m_time_stamp, 65533u); // it wrapped

    Context::release_session (session);
}

TEST (Context, AHopTheFullWorkQueueRefusesComesOutAsZerosAndTheStreamStaysInStep)
{
    // A session reserves room for everything it can have in flight, so it never fills the queue on
    // its own: here filler jobs take the room of its producer while the only worker is held inside
    // an inference. The next hop is then refused by the queue, on the audio thread for a stateless
    // model, and on the worker that hands on the dispatch for a stateful one.
    struct Case
    {
        const char* name;
        bool stateful;
    };
    const Case cases[] = { { "refused on the audio thread", false }, { "refused on the worker (stateful)", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_EQ (Context::get_num_sessions(), 0u) << "another session would share the worker";
        auto config = fakes::make_stream_config (64, 1, 1.0f, 0.0f, 2, c.stateful);
        PrePostProcessor processor (config);
        FakeBackend backend (config);
        InferenceHandler handler (processor, config, backend, pool_of (1));
        fakes::OpenGateOnExit open_gate_on_exit { backend };
        handler.prepare ({ 64, 48000, false, 0 });
        const auto latency = handler.get_latency();
        const auto session = Context::get_sessions().front();

        fakes::HostStream stream (handler, 1);
        const auto call_in_step = [&] {
            stream.push (64);
            ASSERT_TRUE (stream.wait_for_all_results (64, latency));
            ASSERT_EQ (stream.pop (64), 64u);
        };
        for (int i = 0; i < 4; ++i)
            call_in_step();

        backend.close_gate();
        stream.push (64); // hop 4 holds the worker
        ASSERT_TRUE (eventually ([&] { return backend.running() == 1; }));

        FillerJobs filler;
        EXPECT_GT (filler.fill (session->m_queue_token), 0);
        ASSERT_TRUE (std::any_of (session->m_inference_slots.begin(), session->m_inference_slots.end(),
                                  [] (const auto& slot) { return slot->m_free.load(); }))
            << "hop 5 must find a free slot, so that only the queue can turn it away";

        {
            ScopedAllocationCounter allocations;
            stream.push (64); // hop 5
            EXPECT_EQ (allocations.count(), 0u);
            EXPECT_EQ (allocations.lockCount(), 0u);
        }
        if (! c.stateful)
            EXPECT_EQ (session->m_queued_jobs.load(), 0) << "the refused hop must not wait in the queue";

        backend.open_gate();
        ASSERT_TRUE (eventually ([&] { return filler.all_passed_by(); }));
        ASSERT_TRUE (stream.wait_for_all_results (64, latency));
        ASSERT_EQ (stream.pop (64), 64u);
        ASSERT_EQ (stream.pop (64), 64u);

        // With room in the queue again, every hop runs.
        for (int i = 0; i < 4; ++i)
            call_in_step();

        EXPECT_EQ (backend.processed(), 9) << "hop 5 must never reach the model";
        EXPECT_TRUE (stream.gaps().empty());
        const auto zeros_from = 5 * 64 + static_cast<std::size_t> (latency);
        for (std::size_t t = 0; t < stream.popped(); ++t)
        {
            if (t >= zeros_from && t < zeros_from + 64)
                ASSERT_EQ (stream.output (0)[t], 0.0f) << t;
            else
                ASSERT_TRUE (stream.is_delayed_input (0, t, latency)) << t << ": " << stream.output (0)[t];
        }
    }
}
