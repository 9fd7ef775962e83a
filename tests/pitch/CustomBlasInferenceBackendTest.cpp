/*
 * Runs the BLAS network backend on stored test frames and holds its 360 activations against
 * reference activations from disk. A backend is constructed, then prepared, and only prepare
 * builds the instances that process borrows for a forward pass. The cases cover the instance count
 * per slot setting, broken weight blobs, tensors of unexpected size and calls from several threads
 * at once. Wherever no result can be computed, the expected answer is an output full of zeros.
 * Outputs are therefore filled with 0.5 beforehand, so that zeros can only come from the backend
 * itself.
 */
#include "pitch/CrepeConfig.h"
#include "pitch/CustomBlasInferenceBackend.h"
#include "resources/CrepeBlasModelData.h"
#include "tests/pitch/NpyArray.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A blob cut at exactly this length still holds every byte up to the end of the dense bias, yet
// the malformed-weights test expects it to load nothing.
constexpr std::size_t kBackendParsedBytes = 1948524; // end of the shipped blob's dense bias

// One input window of 1024 samples and one output of 360 bins, the shapes the network expects. The
// buffers are allocated when the struct is built, so process can be measured for allocations of
// its own. setWindow copies exactly 1024 floats, so its source must hold at least that many.
struct Tensors
{
    std::vector<rtinfer::BufferF> inputs { rtinfer::BufferF (1, 1024) };
    std::vector<rtinfer::BufferF> outputs { rtinfer::BufferF (1, 360) };

    void setWindow (const float* window) { std::memcpy (inputs[0].data(), window, 1024 * sizeof (float)); }
    void fillOutput (float value) { std::fill_n (outputs[0].data(), outputs[0].get_num_samples(), value); }
    bool outputIsZero() const
    {
        const auto* out = outputs[0].data();
        return std::all_of (out, out + outputs[0].get_num_samples(), [] (float a) { return a == 0.0f; });
    }
};

// Gives the largest absolute difference over the first count values, so a single bad bin fails a
// test instead of being averaged away. A count of 0 gives 0.
float worstError (const float* actual, const float* expected, int count)
{
    float worst = 0.0f;
    for (int k = 0; k < count; ++k)
        worst = std::max (worst, std::fabs (actual[k] - expected[k]));
    return worst;
}

struct Reference
{
    NpyArray frames = NpyArray::load (std::string (VANDRELITH_SHARED_DIR) + "/testdata/frames-crepe.npy");
    NpyArray activations = NpyArray::load (std::string (VANDRELITH_SHARED_DIR) + "/testdata/activation-tiny.npy");
};

// The arrays are loaded on the first call and then shared by every test. They are const, so the
// threads of the concurrency test can read them without a lock.
const Reference& reference()
{
    static const Reference data;
    return data;
}
} // namespace

TEST (CustomBlasInferenceBackend, BuildsOneInstancePerSlotAndRunsTheNetwork)
{
    const auto& ref = reference();
    ASSERT_EQ (ref.frames.shape.size(), 2u);

    // A slot count of 0 must still give a working backend. The expected count is taken from the
    // config's own num_parallel_processors, raised to at least 1.
    for (const unsigned slots : { 0u, 1u, 3u })
    {
        const auto config = makeCrepeConfig (slots);
        CustomBlasInferenceBackend backend (config);
        EXPECT_EQ (backend.getNumInstances(), 0u);
        backend.prepare();
        EXPECT_EQ (backend.getNumInstances(), std::max (1u, config.num_parallel_processors));

        Tensors tensors;
        for (const std::size_t window : { 0u, 500u, 1000u })
        {
            tensors.setWindow (ref.frames.row (window));
            // The counter starts after the window is copied and is read before the comparison, so
            // only process is measured.
            ScopedAllocationCounter allocations;
            backend.process (tensors.inputs, tensors.outputs, nullptr);
            EXPECT_EQ (allocations.count(), 0u);
            EXPECT_LE (worstError (tensors.outputs[0].data(), ref.activations.row (window), 360), 1e-5f) << window;
        }

        // Silence from the pre-processor: zeros without a forward pass.
        tensors.inputs[0].clear();
        // The output still holds the last window's activations here. A uniform 0.5 makes sure that
        // every bin has to be overwritten to pass.
        tensors.fillOutput (0.5f);
        backend.process (tensors.inputs, tensors.outputs, nullptr);
        EXPECT_TRUE (tensors.outputIsZero());
    }
}

TEST (CustomBlasInferenceBackend, MalformedWeightsLoadNoInstancesAndOutputZeros)
{
    int size = 0;
    const char* shippedData = CrepeBlasModelData::getNamedResource ("crepetiny_bin", size);
    const std::vector<char> shipped (shippedData, shippedData + size);

    // Returns a copy of the shipped blob with the four bytes at offset replaced, in the machine's
    // own byte order. The shipped bytes stay intact for the next case.
    const auto withWord = [&] (std::size_t offset, uint32_t value) {
        auto blob = shipped;
        std::memcpy (blob.data() + offset, &value, sizeof (value));
        return blob;
    };
    // Keeps only the first length bytes, which must not be more than the blob has.
    const auto cut = [&] (std::size_t length) { return std::vector<char> (shipped.begin(), shipped.begin() + (std::ptrdiff_t) length); };

    struct Case
    {
        const char* name;
        std::vector<char> blob;
    };
    const Case cases[] = {
        { "wrong magic", withWord (0, 0x12345678u) },
        { "no layers", withWord (4, 0) },
        { "65 layers", withWord (4, 65) },
        { "truncated", cut (shipped.size() / 2) },
        { "nothing after the dense bias", cut (kBackendParsedBytes) },
    };

    const auto config = makeCrepeConfig (2);
    const auto& ref = reference();

    for (const auto& c : cases)
    {
        // The backend is given a pointer and a size. The blob belongs to cases, which outlives
        // each backend made in this loop.
        CustomBlasInferenceBackend backend (config, c.blob.data(), c.blob.size());
        backend.prepare();
        EXPECT_EQ (backend.getNumInstances(), 0u) << c.name;

        Tensors tensors;
        for (const std::size_t window : { 0u, 250u, 1000u })
        {
            tensors.setWindow (ref.frames.row (window));
            tensors.fillOutput (0.5f);
            // With no instance to borrow, process must return at once with zeros. Waiting for a
            // free one would hang the test.
            backend.process (tensors.inputs, tensors.outputs, nullptr);
            EXPECT_TRUE (tensors.outputIsZero()) << c.name << ", window " << window;
        }
    }

    // A reload that fails drops the instances it had (they were sized for the old model); a good
    // reload rebuilds them. The blob is changed in place between the two prepares.
    auto blob = shipped;
    // The backend is pointed at this vector's storage, and the second and third prepare are
    // expected to see edits made there. The vector must therefore not be resized or reassigned
    // while the backend is in use.
    CustomBlasInferenceBackend backend (config, blob.data(), blob.size());
    backend.prepare();
    EXPECT_EQ (backend.getNumInstances(), 2u);

    // One changed byte is enough to spoil the magic word at offset 0, while the size and all the
    // weights stay as they were.
    blob[0] = 'X';
    backend.prepare();
    EXPECT_EQ (backend.getNumInstances(), 0u);
    Tensors tensors;
    tensors.setWindow (ref.frames.row (3));
    tensors.fillOutput (0.5f);
    backend.process (tensors.inputs, tensors.outputs, nullptr);
    EXPECT_TRUE (tensors.outputIsZero());

    blob[0] = shipped[0];
    backend.prepare();
    EXPECT_EQ (backend.getNumInstances(), 2u);
    // The input still holds frame 3 and the output holds the zeros of the failed reload, so
    // matching activations show that the rebuilt instances really ran.
    backend.process (tensors.inputs, tensors.outputs, nullptr);
    EXPECT_LE (worstError (tensors.outputs[0].data(), ref.activations.row (3), 360), 1e-5f);
}

TEST (CustomBlasInferenceBackend, TensorsOfAnotherShapeGiveZerosWithoutOverrun)
{
    const auto config = makeCrepeConfig (1);
    CustomBlasInferenceBackend backend (config);
    backend.prepare();
    const auto& ref = reference();

    struct Case
    {
        const char* name;
        std::size_t inputSamples;
        std::size_t outputSamples;
        bool zeroed;
    };
    const Case cases[] = {
        { "short window", 512, 360, true },
        { "long window", 2048, 360, true },
        { "short output", 1024, 100, true },
        { "no output tensor", 1024, 0, true },
        { "expected shapes", 1024, 360, false },
    };

    for (const auto& c : cases)
    {
        std::vector<rtinfer::BufferF> inputs { rtinfer::BufferF (1, c.inputSamples) };
        // A row supplies 1024 samples, so the long window takes no more than that from it, while
        // the short one takes its first 512.
        std::copy_n (ref.frames.row (7), std::min<std::size_t> (c.inputSamples, 1024), inputs[0].data());
        std::vector<rtinfer::BufferF> outputs;
        // A sample count of 0 stands for an empty output list, not for a tensor of length 0.
        if (c.outputSamples > 0)
        {
            outputs.emplace_back (1, c.outputSamples);
            std::fill_n (outputs[0].data(), c.outputSamples, 0.5f);
        }

        backend.process (inputs, outputs, nullptr);
        // With no tensor there is nothing to compare, and the case passes if process returns
        // without touching memory it was not given.
        if (outputs.empty())
            continue;

        const auto* out = outputs[0].data();
        const bool allZero = std::all_of (out, out + c.outputSamples, [] (float a) { return a == 0.0f; });
        EXPECT_EQ (allZero, c.zeroed) << c.name;
    }
}

TEST (CustomBlasInferenceBackend, ConcurrentCallsStayExactWithAsManyOrMoreThreadsThanInstances)
{
    // More threads than instances: callers wait for a free instance, and no two forward passes
    // (nor the BLAS library underneath, whose small products run side by side) ever share scratch
    // memory. With four instances all four threads run at once. Whichever thread and instance runs
    // a window, its activations are the very ones one thread alone computes.
    const auto& ref = reference();
    constexpr int kThreads = 4;
    constexpr int kCallsPerThread = 24;
    // Spreads the calls over the recording: thread 1, call 2 gets 97 + 26 = 123. The largest value
    // before the modulo is 3 * 97 + 23 * 13 = 590, and the modulo keeps it within the rows of the
    // file.
    const auto windowOf = [&] (int thread, int call) { return (std::size_t) (thread * 97 + call * 13) % ref.frames.shape[0]; };

    for (const unsigned slots : { 1u, 2u, 4u })
    {
        const auto config = makeCrepeConfig (slots);
        CustomBlasInferenceBackend backend (config);
        backend.prepare();

        // Indexed by window, with only the rows that windowOf yields filled in. It is completed
        // before the threads start and only read afterwards, so they can share it.
        std::vector<std::vector<float>> alone (ref.frames.shape[0]);
        Tensors single;
        for (int t = 0; t < kThreads; ++t)
            for (int call = 0; call < kCallsPerThread; ++call)
            {
                single.setWindow (ref.frames.row (windowOf (t, call)));
                backend.process (single.inputs, single.outputs, nullptr);
                alone[windowOf (t, call)].assign (single.outputs[0].data(), single.outputs[0].data() + 360);
            }

        // Each thread writes only its own element of worst and differing, so neither needs a lock.
        // The expectations read them after the joins.
        std::vector<float> worst (kThreads, 0.0f);
        std::vector<int> differing (kThreads, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back ([&, t] {
                // Every thread needs its own tensors, since process writes into the output it is
                // handed.
                Tensors tensors;
                for (int call = 0; call < kCallsPerThread; ++call)
                {
                    const auto window = windowOf (t, call);
                    tensors.setWindow (ref.frames.row (window));
                    backend.process (tensors.inputs, tensors.outputs, nullptr);
                    worst[(std::size_t) t] = std::max (worst[(std::size_t) t],
                                                       worstError (tensors.outputs[0].data(), ref.activations.row (window), 360));
                    // Compared for exact equality, not within 1e-5: scratch memory shared between
                    // two passes could disturb a result by less than the tolerance against the
                    // reference.
                    if (! std::equal (alone[window].begin(), alone[window].end(), tensors.outputs[0].data()))
                        ++differing[(std::size_t) t];
                }
            });
        for (auto& thread : threads)
            thread.join();

        for (int t = 0; t < kThreads; ++t)
        {
            EXPECT_LE (worst[(std::size_t) t], 1e-5f) << "thread " << t << " with " << slots << " instances";
            EXPECT_EQ (differing[(std::size_t) t], 0) << "thread " << t << " with " << slots << " instances";
        }
    }
}
