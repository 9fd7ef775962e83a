#include "CrepeAccel.h"

#include "BlasBufferPool.h"
#include "FairLock.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace crepe_blas
{
namespace
{
// Debian's single-threaded OpenBLAS (0.3.21) is reentrant but for one place: the pool it takes
// packing buffers from (see BlasBufferPool.h). Where that pool is made safe, products run side by
// side; where it cannot be, they take turns, in the order they came: with eight instances a
// thousand products a second may queue, and a plain mutex let some wait for tens of milliseconds
// while later ones went first.
FairLock blasLock;

bool productsTakeTurns() noexcept
{
    static const bool takeTurns = ! blasBufferPoolIsThreadSafe();
    return takeTurns;
}

/** Holds the BLAS lock for its lifetime when products must take turns (inference threads only). */
class ScopedBlasAccess
{
public:
    ScopedBlasAccess() : lock (blasLock, std::defer_lock)
    {
        if (productsTakeTurns())
            lock.lock();
    }

private:
    std::unique_lock<FairLock> lock;
};
} // namespace

CrepeAccel::CrepeAccel (const Model& m) : model (m)
{
    productsTakeTurns(); // asked here once, so the first forward pass does not
    std::size_t paddedSize = 0, columnSize = 0, convSize = 0, pooledSize = 0, phaseSize = 0;
    tapWeights.resize ((std::size_t) model.numLayers());

    for (int i = 0; i < model.numLayers(); ++i)
    {
        const auto& layerShape = model.layer (i);
        const auto in = (std::size_t) layerShape.in;
        const auto out = (std::size_t) layerShape.out;
        const auto kernel = (std::size_t) layerShape.kernel;
        const auto outputLength = (std::size_t) model.outputLength (i);

        paddedSize = std::max (paddedSize, in * (std::size_t) model.paddedLength (i));
        convSize = std::max (convSize, out * outputLength);
        pooledSize = std::max (pooledSize, out * (std::size_t) model.pooledLength (i));

        if (usesPerTapProducts (layerShape, (int) outputLength))
        {
            // Tap-major copy so each tap's [out][in] matrix is contiguous for one product.
            const auto& weights = model.convWeights (i).weights;
            auto& taps = tapWeights[(std::size_t) i];
            taps.resize (kernel * out * in);
            for (std::size_t o = 0; o < out; ++o)
                for (std::size_t c = 0; c < in; ++c)
                    for (std::size_t t = 0; t < kernel; ++t)
                        taps[(t * out + o) * in + c] = weights[(o * in + c) * kernel + t];
        }
        else
        {
            columnSize = std::max (columnSize, outputLength * in * kernel);
            if (layerShape.stride > 1)
                phaseSize = std::max (phaseSize, (std::size_t) model.paddedLength (i) + (std::size_t) layerShape.stride);
        }
    }

    padded.assign (paddedSize, 0.0f);
    columns.assign (columnSize, 0.0f);
    phases.assign (phaseSize, 0.0f);
    convOut.assign (convSize, 0.0f);
    pooled.assign (pooledSize, 0.0f);
    denseInput.assign ((std::size_t) model.denseInputs(), 0.0f);
}

void CrepeAccel::process (const float* window, float* activations) noexcept
{
    // Exact comparison on purpose: only the pre-processor's zeroed silence skips the network.
    if (! model.isLoaded()
        || std::all_of (window, window + Model::kInputLength, [] (float x) { return x == 0.0f; }))
    {
        std::fill (activations, activations + Model::kOutputBins, 0.0f);
        return;
    }

    const auto outputs = model.denseOutputs();

    const float* layerInput = window;
    for (int i = 0; i < model.numLayers(); ++i)
    {
        runConvolution (i, layerInput);
        layerInput = pooled.data();
    }

    const int last = model.numLayers() - 1;
    const int channels = model.layer (last).out;
    const int steps = model.pooledLength (last);
    for (int c = 0; c < channels; ++c)
        for (int j = 0; j < steps; ++j)
            denseInput[(std::size_t) (j * channels + c)] = pooled[(std::size_t) (c * steps + j)];

    const auto& bias = model.denseBias();
    std::copy (bias.begin(), bias.end(), activations);
    const ScopedBlasAccess blas;
    cblas_sgemv (CblasRowMajor, CblasNoTrans, outputs, model.denseInputs(), 1.0f,
                 model.denseWeights().data(), model.denseInputs(), denseInput.data(), 1, 1.0f, activations, 1);

    for (int k = 0; k < outputs; ++k)
        activations[k] = 1.0f / (std::exp (-activations[k]) + 1.0f);
}

void CrepeAccel::runConvolution (int layerIndex, const float* input) noexcept
{
    const auto& layerShape = model.layer (layerIndex);
    const auto& weights = model.convWeights (layerIndex);
    const int in = layerShape.in;
    const int out = layerShape.out;
    const int kernel = layerShape.kernel;
    const int stride = layerShape.stride;
    const int inputLength = model.inputLength (layerIndex);
    const int outputLength = model.outputLength (layerIndex);
    const int paddedLength = model.paddedLength (layerIndex);
    const int left = model.leftPadding (layerIndex);

    // Only the padding needs zeros: the rest of each row is overwritten.
    for (int c = 0; c < in; ++c)
    {
        float* row = padded.data() + (std::ptrdiff_t) c * paddedLength;
        std::fill (row, row + left, 0.0f);
        std::copy_n (input + (std::ptrdiff_t) c * inputLength, inputLength, row + left);
        std::fill (row + left + inputLength, row + paddedLength, 0.0f);
    }

    if (usesPerTapProducts (layerShape, outputLength))
    {
        const auto& taps = tapWeights[(std::size_t) layerIndex];
        const ScopedBlasAccess blas;
        for (int t = 0; t < kernel; ++t)
            cblas_sgemm (CblasRowMajor, CblasNoTrans, CblasNoTrans, out, outputLength, in, 1.0f,
                         taps.data() + (std::ptrdiff_t) t * out * in, in,
                         padded.data() + t, paddedLength,
                         t == 0 ? 0.0f : 1.0f, convOut.data(), outputLength);
    }
    else
    {
        // Column row (c, t) holds padded[c][t + j * stride] over j. Split into its stride phases
        // first, each row becomes one contiguous copy: tap t = q * stride + p reads phase p from q.
        const int phaseLength = (paddedLength + stride - 1) / stride;
        for (int c = 0; c < in; ++c)
        {
            const float* source = padded.data() + (std::ptrdiff_t) c * paddedLength;
            if (stride > 1)
            {
                for (int p = 0; p < stride; ++p)
                    for (int m = 0; p + m * stride < paddedLength; ++m)
                        phases[(std::size_t) (p * phaseLength + m)] = source[p + m * stride];
                source = phases.data();
            }

            for (int t = 0; t < kernel; ++t)
            {
                const auto start = stride > 1 ? (t % stride) * phaseLength + t / stride : t;
                std::copy_n (source + start, outputLength,
                             columns.data() + (std::ptrdiff_t) (c * kernel + t) * outputLength);
            }
        }

        const ScopedBlasAccess blas;
        cblas_sgemm (CblasRowMajor, CblasNoTrans, CblasNoTrans, out, outputLength, in * kernel, 1.0f,
                     weights.weights.data(), in * kernel, columns.data(), outputLength,
                     0.0f, convOut.data(), outputLength);
    }

    // Bias, ReLU and the folded normalisation, then max-pooling by two (an odd last column is dropped).
    const int pooledLength = model.pooledLength (layerIndex);
    for (int o = 0; o < out; ++o)
    {
        const float b = weights.bias[(std::size_t) o];
        const float s = weights.scale[(std::size_t) o];
        const float h = weights.shift[(std::size_t) o];
        const float* row = convOut.data() + (std::ptrdiff_t) o * outputLength;
        float* destination = pooled.data() + (std::ptrdiff_t) o * pooledLength;

        for (int j = 0; j < pooledLength; ++j)
        {
            const float a = std::max (0.0f, row[2 * j] + b) * s + h;
            const float z = std::max (0.0f, row[2 * j + 1] + b) * s + h;
            destination[j] = std::max (a, z);
        }
    }
}

} // namespace crepe_blas
