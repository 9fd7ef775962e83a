/*
 * Default model run that needs no model: tensors are paired by index and copied channel by
 * channel, and the session is ignored.
 */
#include "BackendBase.h"

#include <algorithm>

namespace rtinfer
{
BackendBase::BackendBase (const InferenceConfig& config)
    : m_inference_config (config)
{
}

void BackendBase::prepare() {}

void BackendBase::process (std::vector<BufferF>& input, std::vector<BufferF>& output, const std::shared_ptr<SessionElement>&)
{
    // Only indices present in both lists are handled; surplus outputs keep their contents.
    const auto tensors = std::min (input.size(), output.size());
    for (std::size_t t = 0; t < tensors; ++t)
    {
        auto& in = input[t];
        auto& out = output[t];
        if (in.get_num_channels() == out.get_num_channels() && in.get_num_samples() == out.get_num_samples())
        {
            for (std::size_t c = 0; c < in.get_num_channels(); ++c)
                std::copy_n (in.get_read_pointer (c), in.get_num_samples(), out.get_write_pointer (c));
        }
        else
        {
            // A 2 x 512 input for a 1 x 512 output, for example, yields zeros rather than a
            // partial copy.
            out.clear();
        }
    }
}
} // namespace rtinfer
