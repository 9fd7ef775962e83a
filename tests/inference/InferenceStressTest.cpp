/*
 * Runs several client threads against one shared inference context. Every round of a thread builds
 * a processor, a backend and a handler with randomly drawn settings, pushes blocks through a host
 * stream, and destroys them all when the round's scope ends. Failures and full blocks go into two
 * atomic counters, which the main thread reads once the workers have joined.
 */
#include "inference/Context.h"
#include "inference/InferenceHandler.h"

#include "FakeBackends.h"
#include "HostStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

using namespace rtinfer;

// Four plug-in instances, each on its own thread, open sessions, push and pop blocks, reset and
// close again, all at once: the shared pool comes and goes under them. Meant for ThreadSanitizer;
// without it, it still checks every output: exact in offline mode; in real time only its own
// input, in order and never early, or zeros.
TEST (InferenceStress, FourInstancesOpenRunAndCloseSessionsAtOnce)
{
    constexpr int instances = 4;
    constexpr int rounds = 12;
    std::atomic<int> broken_streams { 0 };
    std::atomic<int> delivered_blocks { 0 };

    const auto run_instance = [&] (int index) {
        // Each instance has a fixed seed (1, 7920, 15839, 23758), so its draws repeat from run to
        // run; only the thread interleaving varies.
        std::mt19937 random (static_cast<unsigned> (index) * 7919u + 1u);
        for (int round = 0; round < rounds; ++round)
        {
            const std::size_t hop = (random() % 2 == 0) ? 32 : 64;
            const std::size_t block = 16 + random() % 200;
            auto config = fakes::make_stream_config (hop, 1, 1.0f, (random() % 3 == 0) ? 0.25f : 0.0f, 2, random() % 5 == 0);
            PrePostProcessor processor (config);
            fakes::FakeBackend backend (config);
            backend.set_delay (std::chrono::microseconds (random() % 200));

            ContextConfig context;
            context.num_threads = 2 + static_cast<unsigned> (index % 2);
            context.wait_strategy = index % 2 == 0 ? WaitStrategy::BLOCKING : WaitStrategy::EXPONENTIAL_BACKOFF;

            // Declared after the objects it is given, so it is destroyed before them, and the
            // stream made from it goes earlier still.
            InferenceHandler handler (processor, config, backend, context);
            handler.prepare ({ static_cast<float> (block), 48000, true, 0 });
            const bool offline = random() % 4 == 0;
            handler.set_non_realtime (offline);
            const auto latency = handler.get_latency();

            auto stream = std::make_unique<fakes::HostStream> (handler, 1);
            const auto check = [&] {
                bool whole = true;
                // In real time this loop never runs, leaving the order test as the only check.
                for (std::size_t t = 0; t < stream->popped() && offline; ++t)
                    whole = whole && stream->is_delayed_input (0, t, latency);
                if (! whole || stream->first_out_of_order (latency) >= 0)
                    ++broken_streams;
            };

            for (int call = 0; call < 40; ++call)
            {
                // Between 1 and block, so no call exceeds the size announced to prepare().
                const auto n = 1 + random() % block;
                if (stream->process (n) == n)
                    ++delivered_blocks;
                if (call == 20)
                {
                    // Check before the reset, because the old stream's record is discarded with
                    // it.
                    check();
                    handler.reset_non_blocking();
                    stream = std::make_unique<fakes::HostStream> (handler, 1);
                }
                if (call % 9 == 0)
                    std::this_thread::sleep_for (std::chrono::microseconds (random() % 500));
            }
            check();
        }
    };

    std::vector<std::thread> threads;
    for (int i = 0; i < instances; ++i)
        threads.emplace_back (run_instance, i);
    for (auto& t : threads)
        t.join();

    // Streams holding nothing but zeros could pass the order check, hence the demand for at least
    // one full block.
    EXPECT_EQ (broken_streams.load(), 0);
    EXPECT_GT (delivered_blocks.load(), 0);
    EXPECT_EQ (Context::get_num_sessions(), 0u);
    EXPECT_FALSE (Context::has_inference_threads());
}
