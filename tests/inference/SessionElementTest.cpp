/*
 * Checks how a SessionElement derives its slot counts, latencies and buffer capacities from a
 * model configuration and a host configuration. A small fixture owns the configuration, the
 * processor and the element built from them; tests then call prepare and read the resulting
 * members directly. A table covers the single-output pitch model, a second test covers three
 * outputs of different sizes, and the last one checks the static arithmetic helpers by themselves.
 * No inference is run, so the expected numbers follow from the sizing rules alone.
 */
#include "inference/Context.h"
#include "inference/SessionElement.h"

#include "FakeBackends.h"

#include <gtest/gtest.h>

#include <memory>

using namespace rtinfer;

namespace
{
// Keeps what a SessionElement is built from alive next to it. The config is declared before the
// processor because members are initialised in declaration order and the processor is constructed
// from this config member, not from the constructor's argument. The element comes last, so it is
// destroyed first.
struct Session
{
    explicit Session (InferenceConfig c) : config (std::move (c)), processor (config) {}

    SessionElement& make()
    {
        // Calling make again replaces the element, which ends the life of the one an earlier
        // returned reference points to.
        element = std::make_unique<SessionElement> (1, processor, config, Context::get_static_inference_queue().make_producer_token());
        return *element;
    }

    InferenceConfig config;
    PrePostProcessor processor;
    std::unique_ptr<SessionElement> element;
};
} // namespace

TEST (SessionElement, SizingFollowsTheLatencyModel)
{
    // The pitch model runs at 20 kHz on hops of 160 samples and gives one frame per hop; a host call
    // of 512 samples at 44.1 kHz brings 243 samples at the model rate (256 samples: 127).
    struct Case
    {
        const char* name;
        HostConfig host;
        // An entry of -1 asks for the automatic latency, and a list whose length differs from the
        // number of outputs falls back to it as well.
        std::vector<std::int64_t> custom_latency;
        float inferences_per_call;
        unsigned slots;
        unsigned latency;
        std::size_t send_capacity;
        std::size_t receive_capacity;
        std::size_t prefilled_zeros;
    };

    // In these rows the receive capacity is slots plus latency (4 + 4 = 8), and the prefilled
    // zeros are the latency less the model's own 3. The send capacities add the call size, the hop
    // remainder and the 1024 - 160 = 864 samples of history: 512 + 128 + 864 = 1504. Allowing
    // smaller calls adds one more call size, giving 2016.
    const Case cases[] = {
        { "44.1 kHz, 512 samples, automatic", { 243, 20000, true, 0 }, { -1 }, 2, 4, 4, 1509, 8, 1 },
        { "44.1 kHz, 512 samples, custom 5", { 243, 20000, true, 0 }, { 5 }, 2, 4, 5, 1509, 9, 2 },
        { "44.1 kHz, 256 samples", { 127, 20000, true, 0 }, { 5 }, 1, 2, 5, 1277, 7, 2 },
        { "20 kHz, 512 samples, full calls only", { 512, 20000, false, 0 }, { -1 }, 3, 6, 6, 1504, 12, 3 },
        { "20 kHz, 512 samples, smaller calls too", { 512, 20000, true, 0 }, { -1 }, 3, 8, 6, 2016, 14, 3 },
        { "custom below the model's own latency is clamped", { 243, 20000, true, 0 }, { 1 }, 2, 4, 3, 1509, 7, 0 },
        { "custom list of the wrong length is ignored", { 243, 20000, true, 0 }, { 5, 5 }, 2, 4, 4, 1509, 8, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Session s (fakes::make_frame_config (1024, 160, 2, 3, 3.0f, 4));
        auto& session = s.make();
        // Asked before prepare, so this answer depends on the host configuration passed in and not
        // on prepared state.
        EXPECT_EQ (session.max_num_inferences (c.host), c.inferences_per_call);

        session.prepare (c.host, c.custom_latency);
        EXPECT_EQ (session.m_num_structs, c.slots);
        EXPECT_EQ (session.m_inference_slots.size(), c.slots);
        EXPECT_EQ (session.m_latency, std::vector<unsigned> { c.latency });
        EXPECT_EQ (session.m_send_buffer_size, std::vector<std::size_t> { c.send_capacity });
        EXPECT_EQ (session.m_receive_buffer_size, std::vector<std::size_t> { c.receive_capacity });
        ASSERT_EQ (session.m_receive_buffers.size(), 1u);
        EXPECT_EQ (session.m_receive_buffers[0].get_num_channels(), 2u);
        EXPECT_EQ (session.m_receive_buffers[0].get_available_samples (0), c.prefilled_zeros);
        EXPECT_EQ (session.m_receive_buffers[0].get_available_samples (1), c.prefilled_zeros);
        EXPECT_EQ (session.m_send_buffers[0].get_capacity(), c.send_capacity);
    }
}

TEST (SessionElement, OutputsOfSeveralTensorsAreDelayedByWholeInferences)
{
    // Output 0 gives 1 sample per inference, output 1 gives 2, output 2 is not streamed.
    InferenceConfig config ({ ModelData ("m", 1, InferenceBackend::CUSTOM) },
                            { TensorShape ({ { 1, 8 } }, { { 1 }, { 2 }, { 3 } }, InferenceBackend::CUSTOM) },
                            ProcessingSpec ({ 1 }, { 1, 1, 1 }, { 8 }, { 1, 2, 0 }), 1.0f);
    Session s (config);
    auto& session = s.make();

    // The slowest output sets the count of whole inferences: 3 / 1 = 3 and 5 / 2 = 2.5, rounded up
    // to 3. Scaled back by the output sizes, that gives 3 and 6 samples, and the unstreamed output
    // stays at 0.
    EXPECT_EQ (session.sync_latencies ({ 3.0f, 5.0f, 0.0f }), (std::vector<unsigned> { 3, 6, 0 }));
    EXPECT_EQ (session.sync_latencies ({ 2.5f }), (std::vector<unsigned> { 3 }));

    session.prepare ({ 64, 48000, false, 0 });
    EXPECT_EQ (session.m_latency[2], 0u);
    EXPECT_EQ (session.m_receive_buffer_size[2], 0u);
    EXPECT_EQ (session.m_receive_buffers[2].get_num_channels(), 0u);
    // Both streamed outputs wait for the same number of inferences, and output 1 yields two
    // samples in each, so its latency in samples is double.
    EXPECT_EQ (session.m_latency[1], 2 * session.m_latency[0]);
}

TEST (SessionElement, LatencyBuildingBlocks)
{
    // 243 and 160 share no factor, so a call of 243 samples can leave any remainder from 0 to 159
    // behind.
    EXPECT_EQ (SessionElement::greatest_common_divisor (243, 160), 1);
    EXPECT_EQ (SessionElement::least_common_multiple (512, 160), 2560);
    EXPECT_EQ (SessionElement::least_common_multiple (0, 160), 0);

    // Calls of 100 samples into hops of 64 leave multiples of 4 behind, at most 60.
    EXPECT_EQ (SessionElement::calculate_buffer_adaptation (100.0f, 64), 60.0f);
    // 128 is exactly two hops of 64, so nothing is left over; a hop of 0 has to return 0 and not
    // divide by it.
    EXPECT_EQ (SessionElement::calculate_buffer_adaptation (128.0f, 64), 0.0f);
    EXPECT_EQ (SessionElement::calculate_buffer_adaptation (5.0f, 0), 0.0f);
}
