#pragma once

#include "CacheLineAllocator.h"
#include "CrepeBlasModel.h"

#include <vector>

namespace crepe_blas
{

/** Work buffers and forward pass of one inference slot over a loaded Model.
    All memory is sized at construction, so process() never allocates; one instance serves one thread
    at a time. Instances may run on several threads at once (where the BLAS library's buffer pool
    cannot be made safe for that, their products take turns on a process-wide lock), so never call
    this on the audio thread.
*/
class CrepeAccel
{
public:
    /** The model must outlive this instance; build a new instance after reloading it. */
    explicit CrepeAccel (const Model& model);

    /** window: Model::kInputLength normalised samples; activations: Model::kOutputBins values in (0, 1).
        A window of exact zeros (the pre-processor's silence) yields zeros without running the network. */
    void process (const float* window, float* activations) noexcept;

    /** Layers with this many input channels (and stride 1) multiply tap by tap instead of building im2col. */
    static constexpr int kPerTapMinInputChannels = 32;

    /** Output lengths of per-tap layers are whole multiples of this: the small-matrix kernels of
        common BLAS builds pack a shorter row tail into a heap buffer on every product, which a
        single im2col product of the same layer avoids. */
    static constexpr int kPerTapOutputLengthMultiple = 16;

    static bool usesPerTapProducts (const LayerSpec& layerShape, int outputLength) noexcept
    {
        return layerShape.stride == 1 && layerShape.in >= kPerTapMinInputChannels
            && outputLength % kPerTapOutputLengthMultiple == 0;
    }

private:
    void runConvolution (int layerIndex, const float* input) noexcept;

    using Floats = std::vector<float, CacheLineAllocator<float>>;

    const Model& model;
    Floats padded;     // [in][padded length]
    Floats columns;    // im2col: [in * kernel][output length]
    Floats phases;     // one padded row split into its stride phases
    Floats convOut;    // [out][output length]
    Floats pooled;     // [out][pooled length]
    Floats denseInput; // time-major flattening of the last layer
    std::vector<Floats> tapWeights; // per-tap layers only: [kernel][out][in]
};

} // namespace crepe_blas
