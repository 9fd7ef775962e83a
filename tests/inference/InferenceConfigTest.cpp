/*
 * Checks what an InferenceConfig rejects, derives and stores when it is built from model entries,
 * tensor shapes and a processing spec; no model is run. The first three tests walk tables of
 * cases, and the other three follow single configs through lookups, copies and setters. The
 * helpers return fresh values and the shared constants do not change, so the tests can run in any
 * order. Together they separate two kinds of change: construction checks and fills in the lists,
 * while several setters store what they are given and derive nothing.
 */
#include "inference/ContextConfig.h"
#include "inference/InferenceConfig.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

using namespace rtinfer;

namespace
{
const auto custom = InferenceBackend::CUSTOM;
// The tests need only a value that differs from custom, to act as a second key when model entries
// and shapes are looked up.
const auto other_backend = static_cast<InferenceBackend> (1);

// The 5 counts the letters of "model" without the terminating zero.
std::vector<ModelData> one_model() { return { ModelData ("model", 5, custom) }; }
// Ties the shape to custom. A TensorShape built without a backend argument is universal instead,
// which changes how many entries the config ends up with.
TensorShape shape (TensorShapeList in, TensorShapeList out) { return TensorShape (std::move (in), std::move (out), custom); }
} // namespace

// The messages are compared in full, so rewording one in the constructor means changing its row
// here.
TEST (InferenceConfig, EveryInconsistentDescriptionIsRejectedWithItsMessage)
{
    struct Case
    {
        const char* name;
        // A function rather than a finished config, so that the constructor throws inside the try
        // block below and not while the table is being built.
        std::function<InferenceConfig()> make;
        const char* message;
    };

    // Sizes are compared as products of the dimensions: in the output mismatch row the later input
    // { 2, 4 } matches { 1, 8 } because both hold 8 values, and only the output differs, 7 against
    // 8. The rows "without tensors" pass an empty shape list, so a processing list of one entry
    // meets zero tensors. A processing size of 0 marks a tensor as not streamed, and such a tensor
    // may not have two channels. The row with time 0 and empty shapes breaks two rules at once and
    // so fixes which one is reported.
    const Case cases[] = {
        { "zero inference time", [] { return InferenceConfig (one_model(), { shape ({ { 1, 8 } }, { { 1, 8 } }) }, {}, 0.0f); },
          "max_inference_time must be greater than 0." },
        { "negative inference time", [] { return InferenceConfig (one_model(), { shape ({ { 1, 8 } }, { { 1, 8 } }) }, {}, -1.0f); },
          "max_inference_time must be greater than 0." },
        { "time checked before shapes", [] { return InferenceConfig (one_model(), { shape ({}, {}) }, {}, 0.0f); },
          "max_inference_time must be greater than 0." },
        { "no input tensors", [] { return InferenceConfig (one_model(), { shape ({}, { { 1, 8 } }) }, {}, 1.0f); }, "No input shape provided." },
        { "no output tensors", [] { return InferenceConfig (one_model(), { shape ({ { 1, 8 } }, {}) }, {}, 1.0f); }, "No output shape provided." },
        { "zero input dimension", [] { return InferenceConfig (one_model(), { shape ({ { 1, 0 } }, { { 1, 8 } }) }, {}, 1.0f); },
          "Invalid dimension in input shape." },
        { "negative output dimension", [] { return InferenceConfig (one_model(), { shape ({ { 1, 8 } }, { { -1, 8 } }) }, {}, 1.0f); },
          "Invalid dimension in output shape." },
        { "later shape with other input size",
          [] { return InferenceConfig (one_model(), { shape ({ { 1, 8 } }, { { 1, 8 } }), TensorShape ({ { 1, 9 } }, { { 1, 8 } }) }, {}, 1.0f); },
          "Input size mismatch." },
        { "later shape with other output size",
          [] { return InferenceConfig (one_model(), { shape ({ { 1, 8 } }, { { 1, 8 } }), TensorShape ({ { 2, 4 } }, { { 1, 7 } }) }, {}, 1.0f); },
          "Output size mismatch." },
        { "input channels without tensors", [] { return InferenceConfig (one_model(), {}, ProcessingSpec ({ 1 }, {}), 1.0f); },
          "Preprocess input channels size mismatch." },
        { "output channels without tensors", [] { return InferenceConfig (one_model(), {}, ProcessingSpec ({}, { 1 }), 1.0f); },
          "Postprocess output channels size mismatch." },
        { "input sizes without tensors", [] { return InferenceConfig (one_model(), {}, ProcessingSpec ({}, {}, { 8 }), 1.0f); },
          "Preprocess input size mismatch." },
        { "output sizes without tensors", [] { return InferenceConfig (one_model(), {}, ProcessingSpec ({}, {}, {}, { 8 }), 1.0f); },
          "Postprocess output size mismatch." },
        { "latencies without tensors", [] { return InferenceConfig (one_model(), {}, ProcessingSpec ({}, {}, {}, {}, { 3 }), 1.0f); },
          "Internal latency size mismatch." },
        { "non-streamed input with two channels",
          [] { return InferenceConfig (one_model(), { shape ({ { 2, 4 } }, { { 1, 8 } }) }, ProcessingSpec ({ 2 }, { 1 }, { 0 }, { 8 }), 1.0f); },
          "Invalid number of channels for non-streamable tensor." },
        { "non-streamed output with two channels",
          [] { return InferenceConfig (one_model(), { shape ({ { 1, 8 } }, { { 2, 4 } }) }, ProcessingSpec ({ 1 }, { 2 }, { 8 }, { 0 }), 1.0f); },
          "Invalid number of channels for non-streamable tensor." },
        { "input with no channels cannot be streamed",
          [] { return InferenceConfig (one_model(), { shape ({ { 1, 8 } }, { { 1, 8 } }) }, ProcessingSpec ({ 0 }, { 1 }), 1.0f); },
          "Invalid number of channels for non-streamable tensor." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        try
        {
            c.make();
            // Records the failure without throwing or returning, so the remaining rows still run.
            ADD_FAILURE() << "no exception";
        }
        catch (const std::invalid_argument& e)
        {
            // Compares the characters, as EXPECT_EQ on two C strings would compare the pointers.
            // An exception of another type is not caught here and ends the test at this row.
            EXPECT_STREQ (e.what(), c.message);
        }
    }
}

// Lists that are given with a fitting length must survive unchanged; only the missing or
// ill-fitting ones are replaced.
TEST (InferenceConfig, MissingProcessingListsAreFilledFromTheShapes)
{
    struct Case
    {
        const char* name;
        ProcessingSpec given;
        TensorShapeList in;
        TensorShapeList out;
        ProcessingSpec expected; // all seven lists
    };

    // The constructor used here takes five lists, so the two tensor size lists are set afterwards.
    auto full = [] (std::vector<std::size_t> ic, std::vector<std::size_t> oc, std::vector<std::size_t> is, std::vector<std::size_t> os,
                    std::vector<std::size_t> lat, std::vector<std::size_t> tis, std::vector<std::size_t> tos) {
        ProcessingSpec s (ic, oc, is, os, lat);
        s.tensor_input_size = tis;
        s.tensor_output_size = tos;
        return s;
    };

    // A tensor size is the product of the dimensions, and a missing processing size is that
    // product divided by the channels: { 2, 64 } holds 128 values, which over 2 channels gives 64
    // samples each. Missing channels become 1, so { 2, 2 } gives one channel of 4. In the pitch
    // row the given 160 and 1 stay although the tensors hold 1024 and 360. Two latencies for one
    // output are not cut to the first but replaced by a single 0.
    const Case cases[] = {
        { "everything derived", {}, { { 1, 1024 } }, { { 1, 360 } }, full ({ 1 }, { 1 }, { 1024 }, { 360 }, { 0 }, { 1024 }, { 360 }) },
        { "pitch model", ProcessingSpec ({ 1 }, { 2 }, { 160 }, { 1 }, { 3 }), { { 1, 1024 } }, { { 1, 360 } },
          full ({ 1 }, { 2 }, { 160 }, { 1 }, { 3 }, { 1024 }, { 360 }) },
        { "sizes split over given channels", ProcessingSpec ({ 2 }, { 4 }), { { 2, 64 } }, { { 4, 16 } },
          full ({ 2 }, { 4 }, { 64 }, { 16 }, { 0 }, { 128 }, { 64 }) },
        { "wrong-length latency list replaced by zeros", ProcessingSpec ({ 1 }, { 1 }, { 8 }, { 8 }, { 1, 2 }), { { 8 } }, { { 8 } },
          full ({ 1 }, { 1 }, { 8 }, { 8 }, { 0 }, { 8 }, { 8 }) },
        { "two tensors each way", {}, { { 1, 4 }, { 3 } }, { { 2, 2 }, { 5 } }, full ({ 1, 1 }, { 1, 1 }, { 4, 3 }, { 4, 5 }, { 0, 0 }, { 4, 3 }, { 4, 5 }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const InferenceConfig config (one_model(), { shape (c.in, c.out) }, c.given, 1.0f);
        const auto& s = config.m_processing_spec;
        // One check per list, so a failure shows which list was derived wrongly.
        EXPECT_EQ (s.preprocess_input_channels, c.expected.preprocess_input_channels);
        EXPECT_EQ (s.postprocess_output_channels, c.expected.postprocess_output_channels);
        EXPECT_EQ (s.preprocess_input_size, c.expected.preprocess_input_size);
        EXPECT_EQ (s.postprocess_output_size, c.expected.postprocess_output_size);
        EXPECT_EQ (s.internal_model_latency, c.expected.internal_model_latency);
        EXPECT_EQ (s.tensor_input_size, c.expected.tensor_input_size);
        EXPECT_EQ (s.tensor_output_size, c.expected.tensor_output_size);
    }
}

TEST (InferenceConfig, ParallelSlotsFollowTheStatefulFlagAndTheMachine)
{
    struct Case
    {
        bool stateful;
        unsigned given;
        unsigned expected;
    };
    // Columns are stateful, given and expected. A stateful model gets one slot whatever was asked
    // for, and a request for 0 is raised to 1.
    const Case cases[] = { { false, 3, 3 }, { true, 3, 1 }, { false, 0, 1 }, { true, 0, 1 } };
    for (const auto& c : cases)
    {
        const InferenceConfig config (one_model(), { shape ({ { 8 } }, { { 8 } }) }, {}, 1.0f, 0, c.stateful, 0.0f, c.given);
        EXPECT_EQ (config.num_parallel_processors, c.expected) << c.stateful << " " << c.given;
    }

    // Leaves out the parallel argument, so the default must come through unchanged.
    const InferenceConfig defaulted (one_model(), { shape ({ { 8 } }, { { 8 } }) }, {}, 1.0f);
    EXPECT_EQ (defaulted.num_parallel_processors, InferenceConfig::Defaults::m_num_parallel_processors);
    EXPECT_EQ (InferenceConfig::Defaults::m_num_parallel_processors, default_parallel_processors (std::thread::hardware_concurrency()));

    // hardware_concurrency() may return 0 when the count is unknown, so 0 has to give a usable
    // result too.
    const unsigned reported[] = { 0, 1, 2, 3, 8, 16 };
    // Half of the reported count, rounded down but at least 1: 3 gives 1, and 0 gives 1 rather
    // than 0.
    const unsigned half[] = { 1, 1, 1, 1, 4, 8 };
    for (std::size_t i = 0; i < std::size (reported); ++i)
        EXPECT_EQ (default_parallel_processors (reported[i]), half[i]) << reported[i];

    // These are literal defaults, so changing one in ContextConfig needs the same change here; the
    // thread count follows the halving rule above.
    const ContextConfig context;
    EXPECT_EQ (context.num_threads, default_parallel_processors (std::thread::hardware_concurrency()));
    EXPECT_EQ (context.wait_strategy, WaitStrategy::EXPONENTIAL_BACKOFF);
    EXPECT_EQ (context.log_level, 3);
    EXPECT_EQ (context.version, "2.2.1-4-g807aca6");
    EXPECT_TRUE (context.enabled_backends.empty());
}

TEST (InferenceConfig, UniversalShapeServesBackendsWithoutAShapeOfTheirOwn)
{
    // The shape names no backend, so the constructor keeps it and appends a copy for the backend
    // of the model, giving two entries.
    const InferenceConfig with_universal (one_model(), { TensorShape ({ { 1, 16 } }, { { 1, 4 } }) }, {}, 1.0f);
    // Fatal on failure, because the next lines index entry 1.
    ASSERT_EQ (with_universal.m_tensor_shape.size(), 2u);
    EXPECT_FALSE (with_universal.m_tensor_shape[1].m_universal);
    EXPECT_EQ (with_universal.m_tensor_shape[1].m_backend, custom);
    EXPECT_EQ (with_universal.get_tensor_input_shape (custom), (TensorShapeList { { 1, 16 } }));

    // Validating again does not copy the universal shape a second time.
    auto revalidated = with_universal;
    revalidated.set_tensor_input_shape ({ { 1, 32 } });
    EXPECT_EQ (revalidated.m_tensor_shape.size(), 2u);
    // Both lists were derived as 16 at construction and are derived again from the new shape, so a
    // processing size that came from the old shape does not linger.
    EXPECT_EQ (revalidated.get_tensor_input_size(), (std::vector<std::size_t> { 32 }));
    EXPECT_EQ (revalidated.get_preprocess_input_size(), (std::vector<std::size_t> { 32 }));

    // The shape belongs to custom while the only model uses the other backend. It is not
    // universal, so no copy is added and the count stays 1.
    const InferenceConfig other_model_only ({ ModelData ("m", 1, other_backend) }, { shape ({ { 1, 16 } }, { { 1, 4 } }) }, {}, 1.0f);
    EXPECT_EQ (other_model_only.m_tensor_shape.size(), 1u);
    // Comparing addresses proves that the lookup returns the stored entry itself and not a copy.
    EXPECT_EQ (other_model_only.get_tensor_shape (other_backend), &other_model_only.m_tensor_shape[0]); // falls back to the first
}

TEST (InferenceConfig, ModelEntriesOwnTheirBytesUnlessBinary)
{
    // Must outlive the config, since the binary entry below keeps pointing at these bytes.
    std::string caller_bytes = "weights";
    // Both entries are built from the same bytes and differ in the last argument, which decides
    // between copying them and referring to them.
    InferenceConfig config ({ ModelData (caller_bytes.data(), caller_bytes.size(), custom, "forward", false),
                              ModelData (caller_bytes.data(), caller_bytes.size(), other_backend, "", true) },
                            { shape ({ { 8 } }, { { 8 } }), TensorShape ({ { 8 } }, { { 8 } }, other_backend) }, {}, 1.0f);

    // Changing a byte after construction tells the two apart: a private copy still reads
    // "weights", a reference reads "Weights".
    caller_bytes[0] = 'W';
    EXPECT_EQ (config.get_model_path (custom), "weights");      // private copy
    EXPECT_EQ (config.get_model_path (other_backend), "Weights"); // refers to the caller's bytes
    EXPECT_EQ (config.get_model_function (custom), "forward");
    EXPECT_FALSE (config.is_model_binary (custom));
    EXPECT_TRUE (config.is_model_binary (other_backend));
    // No entry uses the value 7, so the data lookup gives null and the path lookup an empty
    // string, without throwing.
    EXPECT_EQ (config.get_model_data (static_cast<InferenceBackend> (7)), nullptr);
    EXPECT_EQ (config.get_model_path (static_cast<InferenceBackend> (7)), "");

    // Taken before the setters run, so it shows whether changing one config reaches into the
    // other.
    const auto copy = config;
    config.set_model_path ("elsewhere", custom);
    // A binary entry keeps its bytes; the call leaves it as it was and reports no error.
    config.set_model_path ("ignored", other_backend);
    EXPECT_EQ (config.get_model_path (custom), "elsewhere");
    EXPECT_EQ (config.get_model_path (other_backend), "Weights");
    EXPECT_EQ (copy.get_model_path (custom), "weights"); // a copy keeps bytes of its own
}

TEST (InferenceConfig, SettersWithoutValidationReplaceOnlyTheirList)
{
    InferenceConfig config (one_model(), { shape ({ { 1, 1024 } }, { { 1, 360 } }) }, ProcessingSpec ({ 1 }, { 2 }, { 160 }, { 1 }, { 3 }), 3.0f);

    // Three latencies for a single output are stored as given, whereas the constructor would have
    // replaced a list of the wrong length by zeros.
    config.set_internal_model_latency ({ 1, 2, 3 });
    // The setter says preprocess, but the list it replaces is the one read back through
    // get_postprocess_output_channels().
    config.set_preprocess_output_channels ({ 5 });
    EXPECT_EQ (config.get_internal_model_latency(), (std::vector<std::size_t> { 1, 2, 3 }));
    EXPECT_EQ (config.get_postprocess_output_channels(), (std::vector<std::size_t> { 5 }));
    EXPECT_EQ (config.get_preprocess_input_size(), (std::vector<std::size_t> { 160 }));

    // With a backend named, only the stored shape changes: it now holds 720 values while the
    // tensor size still says 360. The call without a backend in the universal shape test does
    // derive the sizes again.
    config.set_tensor_output_shape ({ { 1, 720 } }, custom);
    EXPECT_EQ (config.get_tensor_output_shape (custom), (TensorShapeList { { 1, 720 } }));
    EXPECT_EQ (config.get_tensor_output_size(), (std::vector<std::size_t> { 360 })); // not derived again

    // Empties the derived tensor sizes as well as the lists the caller gave.
    config.clear_processing_spec();
    EXPECT_TRUE (config.get_preprocess_input_channels().empty());
    EXPECT_TRUE (config.get_tensor_input_size().empty());
}
