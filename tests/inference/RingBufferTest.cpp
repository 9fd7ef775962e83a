/*
 * Checks how samples travel from ring buffers into model tensors and back. Rings are filled with
 * counting values, so each expected number tells which push it came from. The first tests pin down
 * ring positions, overflow and reads of the past; the later ones build on them to check window
 * extraction, the default pre- and post-processing, and the pass-through backend.
 */
#include "inference/BackendBase.h"
#include "inference/PrePostProcessor.h"
#include "inference/RingBuffer.h"

#include "FakeBackends.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using namespace rtinfer;

namespace
{
// Sample k of channel c has the value k + 1 + 1000 * c, so channel 0 holds 1, 2, 3 and channel 1
// holds 1001, 1002, 1003. All pushes come before the pops, so pushing more than the capacity
// overwrites samples before any is read.
RingBuffer ring_with (std::size_t capacity, std::size_t pushes, std::size_t pops, std::size_t channels = 1)
{
    RingBuffer ring;
    ring.initialize_with_positions (channels, capacity);
    for (std::size_t c = 0; c < channels; ++c)
    {
        for (std::size_t k = 0; k < pushes; ++k)
            ring.push_sample (c, static_cast<float> (k + 1 + 1000 * c));
        for (std::size_t k = 0; k < pops; ++k)
            ring.pop_sample (c);
    }
    return ring;
}
} // namespace

TEST (RingBuffer, CountsAndPositionsFollowPushesAndPops)
{
    struct Case
    {
        const char* name;
        std::size_t capacity, pushes, pops;
        std::size_t available, past;
        float next; // the next sample to pop, 0 when empty
    };

    // In every row available and past add up to the capacity. In the last one, 23 pushes into 5
    // slots leave 19 to 23; two pops take 19 and 20, so three remain and 21 is next.
    const Case cases[] = {
        { "fresh ring is empty with a full past", 8, 0, 0, 0, 8, 0.0f },
        { "partly filled", 8, 5, 0, 5, 3, 1.0f },
        { "full ring has no past", 8, 8, 0, 8, 0, 1.0f },
        { "one push too many loses the oldest", 8, 9, 0, 8, 0, 2.0f },
        { "popped samples become the past", 8, 6, 4, 2, 6, 5.0f },
        { "popping an empty ring changes nothing", 8, 3, 5, 0, 8, 0.0f },
        { "wrapped many times", 5, 23, 2, 3, 2, 21.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto ring = ring_with (c.capacity, c.pushes, c.pops);
        EXPECT_EQ (ring.get_available_samples (0), c.available);
        EXPECT_EQ (ring.get_available_past_samples (0), c.past);
        EXPECT_EQ (ring.get_future_sample (0, 0), c.next);
        // Offset available lies one past the newest sample and must read as silence, not as an old
        // slot.
        EXPECT_EQ (ring.get_future_sample (0, c.available), 0.0f);
        // Popping comes last because it moves the position the checks above depend on.
        EXPECT_EQ (ring.pop_sample (0), c.next);
    }
}

TEST (RingBuffer, PastSamplesCountBackFromTheLastPopped)
{
    // The ring held 1024 samples (161..1184) when the last 160 were popped.
    auto ring = ring_with (2048, 1184, 320);
    // Offsets into the past start at 1, the sample popped last. After 320 pops, offset n gives 321
    // - n, so 160 gives 161.
    EXPECT_EQ (ring.get_past_sample (0, 1), 320.0f);
    EXPECT_EQ (ring.get_past_sample (0, 160), 161.0f);
    EXPECT_EQ (ring.get_past_sample (0, 161), 160.0f);
    EXPECT_EQ (ring.get_past_sample (0, 321), 0.0f); // before the first push: silence
    EXPECT_EQ (ring.get_past_sample (0, ring.get_available_past_samples (0) + 1), 0.0f);

    // Samples overwritten by a full ring are gone from the past.
    auto wrapped = ring_with (1024, 1024 + 500, 160);
    // 1524 pushes into 1024 slots leave 501 to 1524, and the pops take 501 to 660. Offset 1 is
    // therefore 660, while offset 161 would be 500, which was overwritten.
    EXPECT_EQ (wrapped.get_past_sample (0, 1), 501.0f + 159.0f);
    EXPECT_EQ (wrapped.get_past_sample (0, 161), 0.0f);
    EXPECT_EQ (wrapped.get_available_past_samples (0), 160u);

    ring.clear_with_positions();
    EXPECT_EQ (ring.get_available_samples (0), 0u);
    EXPECT_EQ (ring.get_past_sample (0, 1), 0.0f);
}

// Channel 1 is popped until it runs dry, which must not disturb the two samples waiting in channel
// 0.
TEST (RingBuffer, ChannelsKeepTheirOwnPositions)
{
    RingBuffer ring;
    ring.initialize_with_positions (2, 4);
    ring.push_sample (0, 1.0f);
    ring.push_sample (0, 2.0f);
    ring.push_sample (1, 7.0f);
    EXPECT_EQ (ring.get_available_samples (0), 2u);
    EXPECT_EQ (ring.get_available_samples (1), 1u);
    EXPECT_EQ (ring.pop_sample (1), 7.0f);
    EXPECT_EQ (ring.pop_sample (1), 0.0f);
    EXPECT_EQ (ring.pop_sample (0), 1.0f);
}

TEST (PrePostProcessor, WindowsTakeHistoryBeforeTheNewestHop)
{
    auto config = fakes::make_frame_config (16, 4, 2, 0);
    PrePostProcessor processor (config);

    struct Case
    {
        const char* name;
        std::size_t pushed, popped_before; // samples 1..pushed in the ring, some popped earlier
        std::size_t new_samples, old_samples, offset, batches;
        std::vector<float> expected;
    };

    // Each window is old_samples of history followed by new_samples popped from the ring. In the
    // second case 8 samples are already popped, so the new ones are 9 to 12 and the six before
    // them are 3 to 8. With two batches, the 1 and 2 popped for the first window become the
    // history of the second.
    const Case cases[] = {
        { "first window: missing history reads as zeros", 4, 0, 4, 4, 0, 1, { 0, 0, 0, 0, 1, 2, 3, 4 } },
        { "later window reaches back past earlier hops", 12, 8, 4, 6, 0, 1, { 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 } },
        { "written from an offset", 8, 4, 2, 2, 3, 1, { 0, 0, 0, 3, 4, 5, 6, 0 } },
        { "consecutive windows", 8, 0, 2, 2, 0, 2, { 0, 0, 1, 2, 1, 2, 3, 4 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto ring = ring_with (32, c.pushed, c.popped_before);
        BufferF tensor (1, c.expected.size());
        // Elements outside the window are compared too, such as the three before the offset and
        // the one after it, so they must start as zeros.
        tensor.clear();
        processor.pop_samples_from_buffer (ring, tensor, c.new_samples, c.old_samples, c.offset, c.batches);
        EXPECT_EQ (std::vector<float> (tensor.data(), tensor.data() + c.expected.size()), c.expected);
    }
}

TEST (PrePostProcessor, DefaultProcessingMovesStreamsAndValues)
{
    // Input 0 streamed (hop 3, two channels), input 1 set directly; output 0 streamed, output 1 read directly.
    InferenceConfig config ({ ModelData ("m", 1, InferenceBackend::CUSTOM) },
                            { TensorShape ({ { 2, 3 }, { 4 } }, { { 2, 3 }, { 4 } }, InferenceBackend::CUSTOM) },
                            ProcessingSpec ({ 2, 1 }, { 2, 1 }, { 3, 0 }, { 3, 0 }), 1.0f);
    PrePostProcessor processor (config);

    std::vector<RingBuffer> send (2);
    send[0].initialize_with_positions (2, 8);
    for (int k = 0; k < 4; ++k)
    {
        send[0].push_sample (0, static_cast<float> (k + 1));
        send[0].push_sample (1, static_cast<float> (-(k + 1)));
    }
    // Input 1 takes the values 10 to 13 directly, without passing through a ring.
    for (std::size_t k = 0; k < 4; ++k)
        processor.set_input (static_cast<float> (10 + k), 1, k);
    processor.set_input (99.0f, 1, 4); // beyond the tensor: ignored
    processor.set_input (99.0f, 0, 0); // a streamed tensor has no values

    // Both channels of the streamed input share one flat row of 2 * 3 elements, channel 0 first.
    std::vector<BufferF> inputs { BufferF (1, 6), BufferF (1, 4) };
    processor.pre_process (send, inputs, InferenceBackend::CUSTOM);
    EXPECT_EQ (std::vector<float> (inputs[0].data(), inputs[0].data() + 6), (std::vector<float> { 1, 2, 3, -1, -2, -3 }));
    EXPECT_EQ (std::vector<float> (inputs[1].data(), inputs[1].data() + 4), (std::vector<float> { 10, 11, 12, 13 }));
    // Four samples were pushed per channel and one hop takes three, so one stays for the next
    // call.
    EXPECT_EQ (send[0].get_available_samples (0), 1u);
    EXPECT_EQ (processor.get_input (0, 0), 0.0f);

    std::vector<RingBuffer> receive (2);
    receive[0].initialize_with_positions (2, 8);
    // The input tensors double as model outputs, since both sides of the configuration have the
    // same shapes. Values 1, 2, 3 go to channel 0 and -1, -2, -3 to channel 1.
    processor.post_process (inputs, receive, InferenceBackend::CUSTOM);
    EXPECT_EQ (receive[0].pop_sample (0), 1.0f);
    EXPECT_EQ (receive[0].pop_sample (1), -1.0f);
    EXPECT_EQ (receive[0].get_available_samples (1), 2u);
    EXPECT_EQ (processor.get_output (1, 3), 13.0f);
}

TEST (BackendBase, PassesEqualShapesThroughAndZeroesTheRest)
{
    auto config = fakes::make_stream_config (4);
    BackendBase backend (config);

    std::vector<BufferF> in { BufferF (1, 4), BufferF (1, 4) };
    // The second output has four elements like its input but is laid out 2 by 2, so an equal
    // element count alone must not lead to a copy.
    std::vector<BufferF> out { BufferF (1, 4), BufferF (2, 2) };
    for (auto& b : in)
        std::iota (b.data(), b.data() + 4, 1.0f);
    // Starting from 5 shows that the zeros expected below were really written by process().
    std::fill (out[1].data(), out[1].data() + 4, 5.0f);

    backend.process (in, out, nullptr);
    EXPECT_EQ (std::vector<float> (out[0].data(), out[0].data() + 4), (std::vector<float> { 1, 2, 3, 4 }));
    EXPECT_EQ (std::vector<float> (out[1].data(), out[1].data() + 4), (std::vector<float> { 0, 0, 0, 0 }));
}
