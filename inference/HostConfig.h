#pragma once

#include <cstddef>

namespace rtinfer
{
/** What the host will call with: samples per call at the host rate (of input tensor tensor_index),
    and whether smaller calls may also come. */
struct HostConfig
{
    float buffer_size = 0.0f;
    float sample_rate = 0.0f;
    bool accepts_smaller_blocks = false;
    std::size_t tensor_index = 0;
};
} // namespace rtinfer
