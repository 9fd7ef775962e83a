#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace crepe_blas
{

/** One convolution layer as declared in the weights header. */
struct LayerSpec
{
    int32_t in = 0;
    int32_t out = 0;
    int32_t kernel = 0;
    int32_t stride = 0;
    int32_t reserved = 0;
};

/** Weights of one convolution layer with its batch normalisation folded into scale and shift. */
struct ConvW
{
    std::vector<float> weights; // [out][in][kernel], as stored in the file
    std::vector<float> bias;    // [out]
    std::vector<float> scale;   // [out]
    std::vector<float> shift;   // [out]
};

/** The parsed pitch network: layer shapes, weights and the lengths every layer works on.
    A failed load leaves the model empty, never half-filled, so nothing can run on torn shapes.
*/
class Model
{
public:
    static constexpr int kInputLength = 1024;
    static constexpr int kOutputBins = 360;
    static constexpr int kMaxLayers = 64;
    static constexpr uint32_t kMagic = 0x43525031u; // "1PRC" read little-endian

    /** Parses a weights blob of sizeInBytes bytes; every read is checked against that size.
        Returns false (and leaves the model empty) for a malformed or inconsistent blob. */
    bool load (const void* data, std::size_t sizeInBytes);
    void clear();

    bool isLoaded() const noexcept { return loaded; }
    int numLayers() const noexcept { return static_cast<int> (layers.size()); }

    const LayerSpec& layer (int i) const noexcept { return layers[(std::size_t) i]; }
    const ConvW& convWeights (int i) const noexcept { return conv[(std::size_t) i]; }
    int inputLength (int i) const noexcept { return inputLengths[(std::size_t) i]; }
    int outputLength (int i) const noexcept { return outputLengths[(std::size_t) i]; }
    int pooledLength (int i) const noexcept { return pooledLengths[(std::size_t) i]; }
    int paddedLength (int i) const noexcept { return paddedLengths[(std::size_t) i]; }
    int leftPadding (int i) const noexcept { return leftPaddings[(std::size_t) i]; }

    int denseInputs() const noexcept { return denseIn; }
    int denseOutputs() const noexcept { return denseOut; }
    float epsilon() const noexcept { return eps; }
    const std::vector<float>& denseWeights() const noexcept { return denseW; }
    const std::vector<float>& denseBias() const noexcept { return denseB; }

private:
    bool parse (const void* data, std::size_t sizeInBytes);
    bool deriveLengths();

    std::vector<LayerSpec> layers;
    int32_t denseIn = 0;
    int32_t denseOut = 0;
    float eps = 0.0f;
    std::vector<ConvW> conv;
    std::vector<float> denseW; // [outputs][inputs]
    std::vector<float> denseB;

    std::vector<int> inputLengths, outputLengths, pooledLengths, paddedLengths, leftPaddings;
    bool loaded = false;
};

} // namespace crepe_blas
