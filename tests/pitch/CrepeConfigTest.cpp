/*
 * Pins the values of the shared pitch model configuration, so that a changed shape, hop or latency
 * shows up here. Each inference sees a window of 1024 samples, of which 160 are new, and its 360
 * activations are reduced to one sample on two channels. The global configuration is checked
 * first, then one built with an explicit slot count.
 */
#include "pitch/CrepeConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

TEST (CrepeConfig, DescribesTheWindowedPitchModel)
{
    const auto& config = crepe_config;
    const auto backend = rtinfer::InferenceBackend::CUSTOM;

    const auto* model = config.get_model_data (backend);
    ASSERT_NE (model, nullptr);
    EXPECT_FALSE (model->m_is_binary);
    // This model is not held as binary data: the pointer and size describe a file name, which is
    // read here by length.
    EXPECT_EQ (std::string (static_cast<const char*> (model->m_data), model->m_size), "crepe-tiny.mlmodelc");

    EXPECT_EQ (config.get_tensor_input_shape (backend), (rtinfer::TensorShapeList { { 1, 1024 } }));
    EXPECT_EQ (config.get_tensor_output_shape (backend), (rtinfer::TensorShapeList { { 1, 360 } }));
    EXPECT_EQ (config.get_tensor_input_size(), (std::vector<std::size_t> { 1024 }));
    EXPECT_EQ (config.get_tensor_output_size(), (std::vector<std::size_t> { 360 }));
    EXPECT_EQ (config.get_preprocess_input_channels(), (std::vector<std::size_t> { 1 }));
    EXPECT_EQ (config.get_postprocess_output_channels(), (std::vector<std::size_t> { 2 }));
    EXPECT_EQ (config.get_preprocess_input_size(), (std::vector<std::size_t> { 160 }));
    EXPECT_EQ (config.get_postprocess_output_size(), (std::vector<std::size_t> { 1 }));
    EXPECT_EQ (config.get_internal_model_latency(), (std::vector<std::size_t> { 3 }));

    EXPECT_EQ (config.max_inference_time, 3.0f);
    EXPECT_EQ (config.warm_up, 5u);
    EXPECT_FALSE (config.stateful);
    EXPECT_EQ (config.blocking_ratio, 0.0f);
    // hardware_concurrency may return 0 when the count is unknown, and integer halving turns 1
    // into 0; the maximum keeps at least one slot. Eight threads give four.
    EXPECT_EQ (config.num_parallel_processors, std::max (1u, std::thread::hardware_concurrency() / 2));

    // Tests and benchmarks ask for their own slot counts; everything else is the same model.
    const auto twoSlots = makeCrepeConfig (2);
    EXPECT_EQ (twoSlots.num_parallel_processors, 2u);
    EXPECT_EQ (twoSlots.get_preprocess_input_size(), config.get_preprocess_input_size());
}
