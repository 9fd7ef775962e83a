#include "inference/Context.h"
#include "inference/InferenceHandler.h"

#include "FakeBackends.h"
#include "HostStream.h"

#include <gtest/gtest.h>

#include <chrono>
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
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for (std::chrono::microseconds (100));
    }
    return true;
}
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

        instance.reset(); // joins every worker before it returns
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
