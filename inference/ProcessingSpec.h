#pragma once

#include <cstddef>
#include <vector>

namespace rtinfer
{
/** How the streams the host pushes and pops map onto the model's tensors, one entry per tensor.
    A size of 0 marks a tensor that is not streamed: its values are set or read directly. The last
    two lists are derived from the tensor shapes when the configuration is validated. */
struct ProcessingSpec
{
    ProcessingSpec() = default;

    ProcessingSpec (std::vector<std::size_t> input_channels,
                    std::vector<std::size_t> output_channels,
                    std::vector<std::size_t> input_size = {},
                    std::vector<std::size_t> output_size = {},
                    std::vector<std::size_t> internal_latency = {})
        : preprocess_input_channels (std::move (input_channels)),
          postprocess_output_channels (std::move (output_channels)),
          preprocess_input_size (std::move (input_size)),
          postprocess_output_size (std::move (output_size)),
          internal_model_latency (std::move (internal_latency))
    {
    }

    std::vector<std::size_t> preprocess_input_channels;
    std::vector<std::size_t> postprocess_output_channels;
    std::vector<std::size_t> preprocess_input_size;   // samples per channel consumed by one inference
    std::vector<std::size_t> postprocess_output_size; // samples per channel produced by one inference
    std::vector<std::size_t> internal_model_latency;  // samples
    std::vector<std::size_t> tensor_input_size;       // element counts
    std::vector<std::size_t> tensor_output_size;
};
} // namespace rtinfer
