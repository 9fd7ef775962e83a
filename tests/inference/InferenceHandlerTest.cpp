#include "inference/Context.h"
#include "inference/InferenceHandler.h"

#include "../support/AllocationCounter.h"
#include "FakeBackends.h"
#include "HostStream.h"

#include <gtest/gtest.h>

#include <future>
#include <random>
#include <sstream>

using namespace rtinfer;
using fakes::FakeBackend;
using fakes::HostStream;

namespace
{
struct StreamCase
{
    std::size_t block;
    float rate;
    std::size_t hop;
    std::size_t channels;
    bool variable_blocks; // the host may call with any size up to block
    float blocking_ratio;

    std::string name() const
    {
        std::ostringstream s;
        s << "block " << block << (variable_blocks ? " (or less)" : "") << " at " << rate << " Hz, hop " << hop << ", " << channels
          << " ch, blocking ratio " << blocking_ratio;
        return s.str();
    }
};

std::vector<StreamCase> stream_cases()
{
    const std::size_t blocks[] = { 1, 7, 64, 100, 512, 1000, 4096 };
    const float rates[] = { 16000.0f, 44100.0f, 48000.0f, 96000.0f };
    const std::size_t hops[] = { 64, 160, 256 };

    std::vector<StreamCase> cases;
    std::size_t i = 0;
    for (const auto block : blocks)
        for (const auto rate : rates)
        {
            cases.push_back ({ block, rate, hops[i % 3], 1 + i % 2, i % 4 == 3, i % 5 == 4 ? 0.5f : 0.0f });
            ++i;
        }
    return cases;
}

/** The first sample (of any channel) where the output is not the input delayed by latency. */
std::string first_misalignment (const HostStream& stream, std::size_t channels, std::size_t latency)
{
    for (std::size_t c = 0; c < channels; ++c)
        for (std::size_t t = 0; t < stream.popped(); ++t)
            if (! stream.is_delayed_input (c, t, latency))
                return "channel " + std::to_string (c) + " sample " + std::to_string (t) + ": " + std::to_string (stream.output (c)[t]);
    return {};
}

std::size_t samples_to_run (const StreamCase& c, std::size_t latency) { return latency + 3 * std::max (c.block, c.hop) + 64; }

bool wait_until_available (InferenceHandler& handler, std::size_t samples)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes (2); // a bound for a busy machine
    while (handler.get_available_samples (0, 0) < samples)
    {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for (std::chrono::microseconds (50));
    }
    return true;
}
} // namespace

TEST (InferenceHandler, OutputIsTheInputDelayedByTheReportedLatency)
{
    for (const auto& c : stream_cases())
        for (const bool offline : { false, true })
        {
            SCOPED_TRACE (c.name() + (offline ? ", offline" : ", real time"));
            auto config = fakes::make_stream_config (c.hop, c.channels, 1.0f, c.blocking_ratio);
            PrePostProcessor processor (config);
            FakeBackend backend (config);
            InferenceHandler handler (processor, config, backend);
            handler.prepare ({ static_cast<float> (c.block), c.rate, c.variable_blocks, 0 });
            handler.set_non_realtime (offline);

            const auto latency = handler.get_latency();
            ASSERT_GE (latency, 0u);
            HostStream stream (handler, c.channels);
            std::mt19937 random (static_cast<unsigned> (c.block * 7 + c.hop));
            std::uniform_int_distribution<std::size_t> size (1, c.block);

            while (stream.popped() < samples_to_run (c, latency))
            {
                const auto n = c.variable_blocks ? size (random) : c.block;
                if (offline)
                {
                    ASSERT_EQ (stream.process (n), n);
                    continue;
                }
                stream.push (n);
                ASSERT_TRUE (stream.wait_for_all_results (c.hop, latency));
                ASSERT_EQ (stream.pop (n), n) << "the latency is too small for this call";
            }
            EXPECT_EQ (first_misalignment (stream, c.channels, latency), "");
        }
}

TEST (InferenceHandler, AStatefulModelGetsEveryInferenceOfALargeBlockInTurn)
{
    // A 4096-sample call starts 128 inferences of a 32-sample model at once. With the model held,
    // all of them wait for their turn together; none may be lost to zeros.
    auto config = fakes::make_stream_config (32, 1, 1.0f, 0.0f, 2, true);
    PrePostProcessor processor (config);
    FakeBackend backend (config);
    InferenceHandler handler (processor, config, backend);
    fakes::OpenGateOnExit open_gate_on_exit { backend };
    handler.prepare ({ 4096.0f, 48000.0f, false, 0 });

    const auto latency = handler.get_latency();
    HostStream stream (handler, 1);
    for (int call = 0; call < 4; ++call)
    {
        backend.close_gate();
        stream.push (4096);
        backend.open_gate();
        ASSERT_TRUE (stream.wait_for_all_results (32, latency));
        ASSERT_EQ (stream.pop (4096), 4096u);
    }
    EXPECT_EQ (first_misalignment (stream, 1, latency), "");
}

TEST (InferenceHandler, CallsBeforePrepareDeliverNothing)
{
    auto config = fakes::make_stream_config (64);
    PrePostProcessor processor (config);
    InferenceHandler handler (processor, config);
    HostStream stream (handler, 1);

    stream.push (256);
    EXPECT_EQ (stream.pop (256), 0u);
    EXPECT_EQ (stream.process (64), 0u);
    EXPECT_TRUE (std::all_of (stream.output (0).begin(), stream.output (0).end(), [] (float x) { return x == 0.0f; }));
    EXPECT_EQ (handler.get_latency(), 0u);
    EXPECT_EQ (handler.get_available_samples (0, 0), 0u);
}

TEST (InferenceHandler, FirstPopsDeliverThePrefilledZerosAndCustomLatencyIsKept)
{
    auto config = fakes::make_stream_config (64);
    PrePostProcessor processor (config);
    InferenceHandler handler (processor, config);
    const HostConfig host { 64, 48000, false, 0 };

    handler.prepare (host);
    const auto automatic = handler.get_latency();
    EXPECT_EQ (handler.get_latency_vector(), std::vector<unsigned> { automatic });

    handler.prepare (host, 500u, 0);
    EXPECT_EQ (handler.get_latency (0), 500u);
    EXPECT_EQ (handler.get_latency (1), 0u); // no such output

    HostStream stream (handler, 1);
    for (int i = 0; i < 7; ++i) // 448 samples, all from the pre-fill: no inference needed yet
    {
        stream.push (64);
        ASSERT_EQ (stream.pop (64), 64u);
    }
    EXPECT_EQ (first_misalignment (stream, 1, 500), "");

    handler.prepare (host, 500u, 1); // an index beyond the outputs leaves them automatic
    EXPECT_EQ (handler.get_latency(), automatic);
    handler.prepare (host, std::vector<unsigned> { 300 });
    EXPECT_EQ (handler.get_latency(), 300u);
    handler.prepare (host, std::vector<unsigned> { 300, 300 }); // wrong length: ignored
    EXPECT_EQ (handler.get_latency(), automatic);
}

TEST (InferenceHandler, CustomLatencyOfANonStreamedOutputIsIgnored)
{
    InferenceConfig config ({ ModelData ("m", 1, InferenceBackend::CUSTOM) },
                            { TensorShape ({ { 1, 64 } }, { { 1, 64 }, { 1 } }, InferenceBackend::CUSTOM) },
                            ProcessingSpec ({ 1 }, { 1, 1 }, { 64 }, { 64, 0 }), 1.0f);
    PrePostProcessor processor (config);
    InferenceHandler handler (processor, config);
    handler.prepare ({ 64, 48000, false, 0 }, std::vector<unsigned> { 256, 256 });
    EXPECT_EQ (handler.get_latency_vector(), (std::vector<unsigned> { 256, 0 }));
}

TEST (InferenceHandler, PopThatFindsTooLittleGivesZerosAndTheSameAmountIsDiscardedLater)
{
    // Hops of 64 in calls of 64 at 48 kHz with up to 3 ms per inference: 192 samples of latency
    // and four slots.
    auto config = fakes::make_stream_config (64, 1, 3.0f);
    PrePostProcessor processor (config);
    FakeBackend backend (config);
    InferenceHandler handler (processor, config, backend);
    fakes::OpenGateOnExit open_gate_on_exit { backend };
    handler.prepare ({ 64, 48000, false, 0 });
    const auto latency = handler.get_latency();
    ASSERT_EQ (latency, 192u);

    HostStream stream (handler, 1);
    const auto call = [&] { stream.push (64); return stream.pop (64); };

    for (int i = 0; i < 3; ++i) // the pre-fill comes out while hops 0 to 2 run
    {
        stream.push (64);
        ASSERT_TRUE (stream.wait_for_all_results (64, latency));
        ASSERT_EQ (stream.pop (64), 64u);
    }

    backend.close_gate();
    for (int i = 0; i < 3; ++i) // hops 0 to 2 come out while hops 3 to 5 wait at the gate
        ASSERT_EQ (call(), 64u);
    EXPECT_EQ (call(), 0u); // hop 6 takes the last slot; nothing is left to deliver
    EXPECT_TRUE (std::all_of (stream.output (0).begin() + 384, stream.output (0).end(), [] (float x) { return x == 0.0f; }));

    backend.open_gate();
    ASSERT_TRUE (stream.wait_for_available (4 * 64));
    for (int i = 0; i < 5; ++i)
    {
        stream.push (64);
        ASSERT_TRUE (stream.wait_for_all_results (64, latency)); // the 64 discarded make up for the zeros
        ASSERT_EQ (stream.pop (64), 64u);
    }

    ASSERT_EQ (stream.gaps().size(), 1u);
    for (std::size_t t = 0; t < stream.popped(); ++t)
        if (t < 384 || t >= 448)
            ASSERT_TRUE (stream.is_delayed_input (0, t, latency)) << t;
}

TEST (InferenceHandler, RealTimeNeverWaitsOnASlowModelAndCatchesUp)
{
    const HostConfig host { 128, 48000, false, 0 };
    auto config = fakes::make_stream_config (64);
    PrePostProcessor processor (config);
    FakeBackend backend (config);
    InferenceHandler handler (processor, config, backend);
    fakes::OpenGateOnExit open_gate_on_exit { backend };
    handler.prepare (host);
    const auto latency = handler.get_latency();

    // A session of the same shape, to know how many slots there are.
    auto reference_config = config;
    PrePostProcessor reference_processor (reference_config);
    SessionElement reference (0, reference_processor, reference_config, Context::get_static_inference_queue().make_producer_token());
    reference.prepare (host);
    const auto slots = static_cast<int> (reference.m_num_structs);

    HostStream stream (handler, 1);
    backend.close_gate(); // the model now takes as long as the test wants

    // If any call waited for the model, this would not finish before the gate opens.
    auto stalled = std::async (std::launch::async, [&] {
        for (int i = 0; i < 40; ++i)
        {
            stream.push (128);
            stream.pop (128);
        }
    });
    const bool returned = stalled.wait_for (std::chrono::seconds (20)) == std::future_status::ready;
    EXPECT_TRUE (returned) << "a real-time call waited for the model";
    backend.open_gate();
    stalled.wait();

    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes (2);
    while (backend.processed() < slots && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_EQ (backend.processed(), slots) << "hops that found no free slot must not be queued";
    EXPECT_GT (stream.gaps().size(), 30u);

    // From here the model keeps up (the test waits for it as real time would).
    const auto recovered_from = stream.popped();
    for (int i = 0; i < 60; ++i)
    {
        stream.push (128);
        stream.wait_for_available (latency + 128);
        stream.pop (128);
    }

    EXPECT_EQ (stream.first_out_of_order (latency), -1);
    // Once the late results are discarded, the stream is whole again.
    std::size_t first_exact_block = stream.popped();
    for (auto t = stream.popped(); t >= recovered_from + 128; t -= 128)
    {
        bool exact = true;
        for (auto k = t - 128; k < t && exact; ++k)
            exact = stream.is_delayed_input (0, k, latency);
        if (! exact)
            break;
        first_exact_block = t - 128;
    }
    EXPECT_LT (first_exact_block, recovered_from + 10 * 128);
    EXPECT_TRUE (stream.gaps().back().first < first_exact_block);
}

TEST (InferenceHandler, PollingForALateFrameCountsItOnceAndLosesNoLaterFrame)
{
    // Shaped like the pitch runner: 160 new samples per frame, one frame per inference, a host call
    // of 243 model samples, a custom latency of 5 frames over a model latency of 3. The runner
    // polls for one frame per host sample once a hop's worth of input is waiting.
    auto config = fakes::make_frame_config (160, 160, 1, 3, 3.0f, 2);
    PrePostProcessor processor (config);
    FakeBackend backend (config);
    InferenceHandler handler (processor, config, backend);
    fakes::OpenGateOnExit open_gate_on_exit { backend };
    handler.prepare ({ 243, 20000, true, 0 }, 5u, 0);
    ASSERT_EQ (handler.get_latency(), 5u);

    std::vector<float> frames;
    std::size_t unconsumed = 0;
    std::size_t pushed = 0;
    std::vector<float> block (243);
    float frame = 0.0f;
    float* frame_pointer[] = { &frame };
    int failed_polls = 0;

    const auto wait_for_frames = [&] (std::size_t count) { return wait_until_available (handler, count); };

    const auto run_block = [&] (bool wait_for_model, int open_gate_after_failures) {
        for (std::size_t k = 0; k < block.size(); ++k)
            block[k] = fakes::input_sample (0, pushed + k);
        const float* input[] = { block.data() };
        handler.push_data (input, block.size());
        pushed += block.size();
        unconsumed += block.size();

        if (wait_for_model)
            wait_for_frames (unconsumed / 160);

        for (std::size_t sample = 0; sample < block.size(); ++sample)
        {
            if (unconsumed < 160)
                continue;
            if (handler.pop_data (frame_pointer, 1) == 1)
            {
                frames.push_back (frame);
                unconsumed -= 160;
                continue;
            }
            if (++failed_polls == open_gate_after_failures)
            {
                backend.open_gate();
                wait_for_frames (1);
            }
        }
    };

    for (int i = 0; i < 8; ++i)
        run_block (true, 0);
    ASSERT_EQ (failed_polls, 0);
    // Every hop so far has run: the only late frame will be the one held at the gate.
    ASSERT_TRUE (wait_for_frames (2 + pushed / 160 - frames.size()));

    // The gate makes a frame late; the runner polls for it fifty more times within the same
    // frame period before it arrives.
    backend.close_gate();
    for (int i = 0; i < 6 && failed_polls == 0; ++i)
        run_block (false, 51);
    ASSERT_GT (failed_polls, 50) << "the gate should have made a frame late";

    for (int i = 0; i < 8; ++i)
        run_block (true, 0);

    // Two pre-filled zero frames, then one frame per hop, none skipped: frame i + 2 came from the
    // hop whose first sample was input sample 160 i.
    ASSERT_GT (frames.size(), 20u);
    EXPECT_EQ (frames[0], 0.0f);
    EXPECT_EQ (frames[1], 0.0f);
    for (std::size_t i = 2; i < frames.size(); ++i)
        ASSERT_EQ (frames[i], fakes::input_sample (0, 160 * (i - 2))) << "frame " << i;
}

TEST (InferenceHandler, OfflineModeWaitsForEveryResultOfASlowModel)
{
    for (const float blocking_ratio : { 0.0f, 0.5f })
    {
        SCOPED_TRACE (blocking_ratio);
        auto config = fakes::make_stream_config (64, 1, 1.0f, blocking_ratio);
        PrePostProcessor processor (config);
        FakeBackend backend (config);
        backend.set_delay (std::chrono::microseconds (1500));
        InferenceHandler handler (processor, config, backend);
        handler.prepare ({ 256, 48000, false, 0 });
        handler.set_non_realtime (true);

        HostStream stream (handler, 1);
        for (int i = 0; i < 12; ++i)
            ASSERT_EQ (stream.process (256), 256u);
        EXPECT_EQ (first_misalignment (stream, 1, handler.get_latency()), "");
        EXPECT_EQ (backend.processed(), 12 * 4);

        // Back in real time, the same slow model leaves gaps instead (calls here come back to back,
        // far faster than real time).
        if (blocking_ratio == 0.0f)
        {
            handler.set_non_realtime (false);
            for (int i = 0; i < 12; ++i)
                stream.process (256);
            EXPECT_FALSE (stream.gaps().empty());
            EXPECT_EQ (stream.first_out_of_order (handler.get_latency()), -1);
        }
    }
}

TEST (InferenceHandler, NonBlockingResetDiscardsResultsStillInFlight)
{
    auto config = fakes::make_stream_config (64);
    PrePostProcessor processor (config);
    FakeBackend backend (config, 2.0f);
    InferenceHandler handler (processor, config, backend);
    fakes::OpenGateOnExit open_gate_on_exit { backend };
    handler.prepare ({ 128, 48000, false, 0 });
    const auto latency = handler.get_latency();

    {
        HostStream before (handler, 1, 5000);
        backend.close_gate();
        for (int i = 0; i < 3; ++i)
        {
            before.push (128);
            before.pop (128);
        }
    }

    handler.reset_non_blocking(); // the inferences held at the gate are now stale
    backend.open_gate();
    // Stale jobs that reached the model finish; those still queued are skipped.
    while (backend.running() > 0)
        std::this_thread::sleep_for (std::chrono::microseconds (100));
    std::this_thread::sleep_for (std::chrono::milliseconds (50));

    // A fresh stream from here on: pre-filled zeros, then its own input, never the stale results
    // (the scale of 2 makes any of them show), and every slot comes back into use.
    HostStream after (handler, 1);
    for (int i = 0; i < 24; ++i)
    {
        after.push (128);
        ASSERT_TRUE (after.wait_for_all_results (64, latency));
        ASSERT_EQ (after.pop (128), 128u);
    }
    for (std::size_t t = 0; t < after.popped(); ++t)
        ASSERT_EQ (after.output (0)[t], t >= latency ? 2.0f * fakes::input_sample (0, t - latency) : 0.0f) << t;
}

TEST (InferenceHandler, BlockingResetStartsAFreshStream)
{
    auto config = fakes::make_stream_config (64);
    PrePostProcessor processor (config);
    FakeBackend backend (config);
    InferenceHandler handler (processor, config, backend);
    handler.prepare ({ 100, 44100, false, 0 });
    handler.set_non_realtime (true);

    {
        HostStream before (handler, 1);
        for (int i = 0; i < 5; ++i)
            before.process (100);
    }
    handler.reset();

    HostStream after (handler, 1);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ (after.process (100), 100u);
    EXPECT_EQ (first_misalignment (after, 1, handler.get_latency()), "");
}

TEST (InferenceHandler, StatefulModelRunsOneInferenceAtATimeInOrder)
{
    for (const bool offline : { true, false })
    {
        SCOPED_TRACE (offline ? "offline" : "real time");
        auto config = fakes::make_stream_config (64, 1, 1.0f, 0.0f, 4, true);
        ASSERT_EQ (config.num_parallel_processors, 1u);
        PrePostProcessor processor (config);
        FakeBackend backend (config);
        backend.set_delay (std::chrono::microseconds (200));
        InferenceHandler handler (processor, config, backend);
        handler.prepare ({ 512, 48000, false, 0 });
        handler.set_non_realtime (offline);
        const auto latency = handler.get_latency();

        HostStream stream (handler, 1);
        for (int i = 0; i < 10; ++i)
        {
            if (offline)
            {
                ASSERT_EQ (stream.process (512), 512u);
                continue;
            }
            stream.push (512);
            ASSERT_TRUE (stream.wait_for_all_results (64, latency));
            ASSERT_EQ (stream.pop (512), 512u);
        }

        EXPECT_EQ (backend.most_running(), 1);
        ASSERT_EQ (backend.processed(), 80);
        for (int i = 0; i < backend.processed(); ++i)
            ASSERT_EQ (backend.first_value (static_cast<std::size_t> (i)), fakes::input_sample (0, 64 * static_cast<std::size_t> (i))) << i;
        EXPECT_EQ (first_misalignment (stream, 1, latency), "");
    }
}

TEST (InferenceHandler, AudioThreadCallsDoNotAllocate)
{
    struct Case
    {
        const char* name;
        float blocking_ratio;
        bool stateful;
    };
    const Case cases[] = { { "flag completion", 0.0f, false }, { "semaphore completion", 0.5f, false }, { "stateful", 0.0f, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto config = fakes::make_stream_config (64, 2, 1.0f, c.blocking_ratio, 2, c.stateful);
        PrePostProcessor processor (config);
        FakeBackend backend (config);
        InferenceHandler handler (processor, config, backend);
        handler.prepare ({ 256, 48000, true, 0 });

        std::vector<float> left (256, 0.5f), right (256, -0.5f);
        float* channels[] = { left.data(), right.data() };
        const float* const* input = channels;

        ScopedAllocationCounter allocations;
        for (int i = 0; i < 50; ++i)
        {
            handler.push_data (input, 256);
            handler.pop_data (channels, 256);
            handler.process (channels, 100);
            handler.pop_data (channels, 100, std::chrono::steady_clock::now());
            if (i % 10 == 9 && ! c.stateful)
                handler.reset_non_blocking();
            (void) handler.get_latency();
            handler.set_non_realtime (false);
        }
        EXPECT_EQ (allocations.count(), 0u);
        EXPECT_EQ (allocations.lockCount(), 0u);
    }
}

TEST (InferenceHandler, ABackendSelectorOtherThanTheCustomOneCompletesWithoutRunning)
{
    // Calls of one hop, each collected before the next: every hop goes to the first slot, so a hop
    // that does not run leaves that slot's previous result, the one of the hop before the switch.
    for (const bool offline : { false, true })
    {
        SCOPED_TRACE (offline ? "offline" : "real time");
        auto config = fakes::make_stream_config (64);
        PrePostProcessor processor (config);
        FakeBackend backend (config);
        InferenceHandler handler (processor, config, backend);
        handler.prepare ({ 64, 48000, false, 0 });
        handler.set_non_realtime (offline);
        EXPECT_EQ (handler.get_inference_backend(), InferenceBackend::CUSTOM);
        const auto latency = handler.get_latency();

        HostStream stream (handler, 1);
        const auto call = [&] {
            if (offline)
                return stream.process (64);
            stream.push (64);
            if (! stream.wait_for_all_results (64, latency))
                return std::size_t { 0 };
            return stream.pop (64);
        };

        constexpr std::size_t switched_from = 6, switched_until = 12, calls = 18;
        for (std::size_t i = 0; i < calls; ++i)
        {
            if (i == switched_from)
            {
                handler.set_inference_backend (static_cast<InferenceBackend> (1));
                EXPECT_EQ (handler.get_inference_backend(), static_cast<InferenceBackend> (1));
            }
            if (i == switched_until)
                handler.set_inference_backend (InferenceBackend::CUSTOM);
            ASSERT_EQ (call(), 64u) << "call " << i << ": the hop must complete either way";
        }

        EXPECT_EQ (backend.processed(), static_cast<int> (calls - (switched_until - switched_from)));
        for (std::size_t t = 0; t < stream.popped(); ++t)
        {
            const auto hop = t >= latency ? (t - latency) / 64 : 0;
            const auto repeats_last_run = t >= latency && hop >= switched_from && hop < switched_until;
            const float expected = t < latency ? 0.0f : fakes::input_sample (0, repeats_last_run ? (switched_from - 1) * 64 + (t - latency) % 64 : t - latency);
            ASSERT_EQ (stream.output (0)[t], expected) << t;
        }
    }
}

namespace
{
/** Three tensors each way: a stereo stream of 64 samples per inference, a mono stream of 32 and
    four values that are not streamed. The fake model copies input tensor i, doubled, to output
    tensor i, so an output can be told from its input. */
InferenceConfig make_three_tensor_config (float blocking_ratio)
{
    return InferenceConfig ({ ModelData ("fake", 4, InferenceBackend::CUSTOM) },
                            { TensorShape ({ { 2, 64 }, { 1, 32 }, { 1, 4 } }, { { 2, 64 }, { 1, 32 }, { 1, 4 } }, InferenceBackend::CUSTOM) },
                            ProcessingSpec ({ 2, 1, 1 }, { 2, 1, 1 }, { 64, 32, 0 }, { 64, 32, 0 }), 1.0f, 0, false, blocking_ratio);
}

/** Plays a host of the three-tensor model through the handler's array forms: per call, 64 samples
    of the stereo stream, 32 of the mono stream and four fresh values. The mono stream is channel 2
    of input_sample(), so no tensor can pass for another. */
class ThreeTensorHost
{
public:
    static constexpr std::size_t counts[] = { 64, 32, 4 };

    explicit ThreeTensorHost (InferenceHandler& handler) : m_handler (handler)
    {
        for (std::size_t c = 0; c < 4; ++c)
        {
            m_in[c].resize (64);
            m_out[c].resize (64);
        }
        m_input_channels = { { m_in[0].data(), m_in[1].data() }, { m_in[2].data() }, { m_in[3].data() } };
        m_output_channels = { { m_out[0].data(), m_out[1].data() }, { m_out[2].data() }, { m_out[3].data() } };
        for (std::size_t i = 0; i < 3; ++i)
        {
            m_inputs[i] = m_input_channels[i].data();
            m_outputs[i] = m_output_channels[i].data();
        }
    }

    static float value (std::size_t call, std::size_t k) { return 0.5f + static_cast<float> (call) + 0.125f * static_cast<float> (k); }

    void push()
    {
        fill_input();
        m_handler.push_data (m_inputs, counts);
    }

    /** The per-tensor counts the handler delivered. */
    std::vector<std::size_t> pop (std::chrono::steady_clock::time_point wait_until = {})
    {
        const auto* delivered = wait_until == std::chrono::steady_clock::time_point {} ? m_handler.pop_data (m_outputs, counts)
                                                                                      : m_handler.pop_data (m_outputs, counts, wait_until);
        return keep (delivered);
    }

    std::vector<std::size_t> process()
    {
        fill_input();
        return keep (m_handler.process (m_inputs, counts, m_outputs, counts));
    }

    /** Output tensor 0 (both channels) and 1 are their inputs times scale delayed by each
        tensor's latency; returns the first place where not, or an empty text. */
    std::string first_stream_misalignment (float scale) const
    {
        const std::size_t latency[] = { m_handler.get_latency (0), m_handler.get_latency (0), m_handler.get_latency (1) };
        for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t t = 0; t < m_streams[c].size(); ++t)
            {
                const float expected = t >= latency[c] ? scale * fakes::input_sample (c, t - latency[c]) : 0.0f;
                if (m_streams[c][t] != expected)
                    return "stream " + std::to_string (c) + " sample " + std::to_string (t) + ": " + std::to_string (m_streams[c][t]);
            }
        return {};
    }

    /** The values output tensor 2 held after each call. */
    const std::vector<std::vector<float>>& values_out() const { return m_values_out; }
    std::size_t calls() const { return m_calls; }

private:
    void fill_input()
    {
        for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t k = 0; k < counts[c == 2 ? 1 : 0]; ++k)
                m_in[c][k] = fakes::input_sample (c, m_pushed[c] + k);
        m_pushed[0] += 64;
        m_pushed[1] += 64;
        m_pushed[2] += 32;
        for (std::size_t k = 0; k < 4; ++k)
            m_in[3][k] = value (m_calls, k);
        ++m_calls;
    }

    std::vector<std::size_t> keep (const std::size_t* delivered)
    {
        for (std::size_t c = 0; c < 3; ++c)
            m_streams[c].insert (m_streams[c].end(), m_out[c].begin(), m_out[c].begin() + static_cast<long> (counts[c == 2 ? 1 : 0]));
        m_values_out.emplace_back (m_out[3].begin(), m_out[3].begin() + 4);
        return { delivered, delivered + 3 };
    }

    InferenceHandler& m_handler;
    std::vector<float> m_in[4], m_out[4];
    std::vector<std::vector<const float*>> m_input_channels;
    std::vector<std::vector<float*>> m_output_channels;
    const float* const* m_inputs[3] {};
    float* const* m_outputs[3] {};
    std::size_t m_pushed[3] {};
    std::size_t m_calls = 0;
    std::vector<float> m_streams[3];
    std::vector<std::vector<float>> m_values_out;
};
} // namespace

TEST (InferenceHandler, ArrayFormsCarryEveryTensorStreamedOrNot)
{
    enum class Form
    {
        push_then_pop,             // the test waits for the results, as if the model were fast
        push_then_pop_by_deadline, // the pop itself waits (completion through semaphores)
        process_offline
    };
    struct Case
    {
        Form form;
        const char* name;
        float blocking_ratio;
    };
    const Case cases[] = { { Form::push_then_pop, "push_data + pop_data", 0.0f },
                           { Form::push_then_pop_by_deadline, "push_data + pop_data by a deadline", 0.5f },
                           { Form::process_offline, "process, offline", 0.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto config = make_three_tensor_config (c.blocking_ratio);
        PrePostProcessor processor (config);
        FakeBackend backend (config, 2.0f);
        InferenceHandler handler (processor, config, backend);
        handler.prepare ({ 64, 48000, false, 0 });
        handler.set_non_realtime (c.form == Form::process_offline);
        ASSERT_EQ (handler.get_latency_vector().size(), 3u);
        EXPECT_EQ (handler.get_latency (2), 0u); // values have no latency
        EXPECT_EQ (handler.get_latency (1) * 2, handler.get_latency (0)) << "the mono stream runs at half the rate";

        ThreeTensorHost host (handler);
        const std::vector<std::size_t> all_delivered (std::begin (ThreeTensorHost::counts), std::end (ThreeTensorHost::counts));
        for (int i = 0; i < 12; ++i)
        {
            if (c.form == Form::process_offline)
            {
                ASSERT_EQ (host.process(), all_delivered) << "call " << i;
                continue;
            }
            host.push();
            if (c.form == Form::push_then_pop)
            {
                ASSERT_TRUE (wait_until_available (handler, handler.get_latency (0) + 64));
                ASSERT_EQ (host.pop(), all_delivered) << "call " << i;
            }
            else
            {
                ASSERT_EQ (host.pop (std::chrono::steady_clock::now() + std::chrono::minutes (2)), all_delivered) << "call " << i;
            }
        }

        EXPECT_EQ (host.first_stream_misalignment (2.0f), "");
        // One inference per call, run on that call's values and collected by its pop.
        EXPECT_EQ (backend.processed(), 12);
        for (std::size_t call = 0; call < host.values_out().size(); ++call)
            for (std::size_t k = 0; k < 4; ++k)
                ASSERT_EQ (host.values_out()[call][k], 2.0f * ThreeTensorHost::value (call, k)) << "call " << call << " value " << k;
    }
}
