#pragma once

#include "inference/BackendBase.h"
#include "pitch/CrepeAccel.h"
#include "pitch/CrepeBlasModel.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

/** Runs the pitch network on the inference threads: one 1024-sample window in, 360 activations out.
    Several threads may call process at once; each claims its own instance, so a session needs at
    least as many instances as parallel slots or a call spins until one frees.
*/
class CustomBlasInferenceBackend : public rtinfer::BackendBase
{
public:
    /** Uses the weights embedded in the plug-in. */
    explicit CustomBlasInferenceBackend (const rtinfer::InferenceConfig& config);

    /** Uses the given weights blob, which must outlive the backend. */
    CustomBlasInferenceBackend (const rtinfer::InferenceConfig& config, const char* weights, std::size_t weightsSize);

    ~CustomBlasInferenceBackend() override;

    /** (Re)loads the weights and rebuilds the instances; none are built when the weights are malformed.
        Must not overlap a process call. */
    void prepare() override;

    /** Writes the activations of input 0's window into output 0; zeros when the weights did not
        load or the tensors do not have the network's shape. */
    void process (std::vector<rtinfer::BufferF>& input, std::vector<rtinfer::BufferF>& output,
                  const std::shared_ptr<rtinfer::SessionElement>& session) override;

    std::size_t getNumInstances() const noexcept { return instances.size(); }

    /** One inference slot's scratch: the network's work buffers and a block per input tensor that
        the session's tensors are swapped with, so windows are never copied. */
    struct Instance
    {
        Instance (const crepe_blas::Model& model, const rtinfer::InferenceConfig& config);

        std::unique_ptr<crepe_blas::CrepeAccel> accel;
        std::vector<rtinfer::BufferF> inputBlocks;
        const rtinfer::InferenceConfig& config;
        std::atomic<bool> busy { false }; // claimed and released by the inference threads
    };

private:
    Instance& claimInstance() noexcept;

    const char* weightsData;
    std::size_t weightsSize;

    crepe_blas::Model model;
    std::vector<std::shared_ptr<Instance>> instances;
};
