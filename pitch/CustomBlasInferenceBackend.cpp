#include "CustomBlasInferenceBackend.h"

#include "resources/CrepeBlasModelData.h"

#include <algorithm>
#include <thread>

namespace
{
void zeroOutput (std::vector<rtinfer::BufferF>& output) noexcept
{
    if (! output.empty())
        output.front().clear();
}

bool hasShape (const rtinfer::BufferF& buffer, std::size_t channels, std::size_t samples) noexcept
{
    return buffer.get_num_channels() == channels && buffer.get_num_samples() == samples;
}
} // namespace

CustomBlasInferenceBackend::CustomBlasInferenceBackend (const rtinfer::InferenceConfig& config)
    : CustomBlasInferenceBackend (config, CrepeBlasModelData::crepetiny_bin, (std::size_t) CrepeBlasModelData::crepetiny_binSize)
{
}

CustomBlasInferenceBackend::CustomBlasInferenceBackend (const rtinfer::InferenceConfig& config, const char* weights,
                                                        std::size_t size)
    : rtinfer::BackendBase (config), weightsData (weights), weightsSize (size)
{
}

CustomBlasInferenceBackend::~CustomBlasInferenceBackend()
{
    // Instances refer to the model, so they go first.
    instances.clear();
}

CustomBlasInferenceBackend::Instance::Instance (const crepe_blas::Model& model, const rtinfer::InferenceConfig& cfg)
    : accel (std::make_unique<crepe_blas::CrepeAccel> (model)), config (cfg)
{
    for (const auto size : config.get_tensor_input_size())
        inputBlocks.emplace_back (1, size);
}

void CustomBlasInferenceBackend::prepare()
{
    // Old instances hold work buffers sized for the old model: they must not outlive a reload,
    // successful or not.
    instances.clear();

    if (! model.load (weightsData, weightsSize))
        return;

    const auto count = std::max (1u, m_inference_config.num_parallel_processors);
    instances.reserve (count);
    for (unsigned i = 0; i < count; ++i)
        instances.push_back (std::make_shared<Instance> (model, m_inference_config));
}

CustomBlasInferenceBackend::Instance& CustomBlasInferenceBackend::claimInstance() noexcept
{
    for (;;)
    {
        for (auto& instance : instances)
            if (! instance->busy.exchange (true, std::memory_order_acquire))
                return *instance;

        // More concurrent calls than instances: wait for one to be released.
        std::this_thread::yield();
    }
}

void CustomBlasInferenceBackend::process (std::vector<rtinfer::BufferF>& input, std::vector<rtinfer::BufferF>& output,
                                          const std::shared_ptr<rtinfer::SessionElement>&)
{
    if (instances.empty() || output.empty())
    {
        zeroOutput (output);
        return;
    }

    // The network writes exactly kOutputBins values into one channel; a differently shaped output
    // tensor would be written past its end.
    if (output.front().get_num_samples() * output.front().get_num_channels() < (std::size_t) crepe_blas::Model::kOutputBins)
    {
        zeroOutput (output);
        return;
    }

    auto& instance = claimInstance();

    bool windowSwappedIn = false;
    for (std::size_t t = 0; t < std::min (input.size(), instance.inputBlocks.size()); ++t)
    {
        auto& block = instance.inputBlocks[t];
        if (hasShape (input[t], block.get_num_channels(), block.get_num_samples()))
        {
            std::swap (input[t], block); // moves pointers only: neither copies nor allocates
            windowSwappedIn |= (t == 0);
        }
    }

    // Without a window of the network's size the instance would only hold an earlier window.
    if (windowSwappedIn && instance.inputBlocks.front().get_num_samples() == (std::size_t) crepe_blas::Model::kInputLength)
        instance.accel->process (instance.inputBlocks.front().get_read_pointer (0), output.front().data());
    else
        zeroOutput (output);

    instance.busy.store (false, std::memory_order_release);
}
