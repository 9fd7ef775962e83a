/*
 * Turns a binary weights blob into the shapes, weights and lengths the forward pass runs on, or
 * into an empty model when a check fails. load() parses into a scratch Model and moves it over the
 * current one only on success. parse() walks the blob strictly front to back: header, layer
 * shapes, dense shape, then the weights, whose counts follow from those shapes. Between shapes and
 * weights, deriveLengths() checks that the layers chain together. Reads share one cursor whose
 * failure sticks, so a group of them can be checked once at its end.
 */
#include "CrepeBlasModel.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace crepe_blas
{
namespace
{
static_assert (std::endian::native == std::endian::little,
               "the weights blob is little-endian and is read with plain copies");

/** Bounds-checked cursor over the blob: a read that would pass the end yields 0 and sticks the failure. */
class BlobReader
{
public:
    // A null pointer counts as a blob of zero bytes, so the first read fails before bytes is
    // touched.
    BlobReader (const void* data, std::size_t sizeInBytes) noexcept
        : bytes (static_cast<const unsigned char*> (data)), size (data != nullptr ? sizeInBytes : 0) {}

    uint32_t readU32() noexcept
    {
        uint32_t value = 0;
        // take() has already moved the cursor on, so the value lies just behind position. memcpy
        // also allows it to sit at an unaligned address.
        if (take (sizeof (value)))
            std::memcpy (&value, bytes + position - sizeof (value), sizeof (value));
        return value;
    }

    float readF32() noexcept
    {
        float value = 0.0f;
        if (take (sizeof (value)))
            std::memcpy (&value, bytes + position - sizeof (value), sizeof (value));
        return value;
    }

    /** Reads count floats into destination; sizes are checked before anything is allocated. */
    void readFloats (std::vector<float>& destination, std::size_t count)
    {
        destination.clear();
        std::size_t byteCount = 0;
        if (__builtin_mul_overflow (count, sizeof (float), &byteCount) || ! take (byteCount))
            return;

        destination.resize (count);
        if (count > 0)
            std::memcpy (destination.data(), bytes + position - byteCount, byteCount);
    }

    std::size_t remaining() const noexcept { return size - position; }
    bool failed() const noexcept { return hasFailed; }

private:
    bool take (std::size_t count) noexcept
    {
        // position never passes size, so this subtraction cannot wrap, whereas position + count
        // could for a huge count.
        if (hasFailed || count > size - position)
        {
            hasFailed = true;
            return false;
        }
        position += count;
        return true;
    }

    const unsigned char* bytes;
    std::size_t size;
    std::size_t position = 0;
    bool hasFailed = false;
};

// The blob must carry something after the dense bias (the provenance trailer); a blob that ends exactly
// there was cut short somewhere and its numbers cannot be trusted.
constexpr std::size_t kMinimumTrailerBytes = 4;

// Refuses 0 and anything above 2147483647, leaving destination as it was. A failed read yields 0,
// so it is refused here too.
bool toPositiveInt (uint32_t raw, int32_t& destination) noexcept
{
    if (raw == 0 || raw > static_cast<uint32_t> (std::numeric_limits<int32_t>::max()))
        return false;
    destination = static_cast<int32_t> (raw);
    return true;
}

// Multiplies three counts and returns false once a step overflows size_t; result is meaningful
// only after true.
bool product (std::size_t a, std::size_t b, std::size_t c, std::size_t& result) noexcept
{
    std::size_t ab = 0;
    return ! __builtin_mul_overflow (a, b, &ab) && ! __builtin_mul_overflow (ab, c, &result);
}
} // namespace

void Model::clear()
{
    *this = Model{};
}

bool Model::load (const void* data, std::size_t sizeInBytes)
{
    Model parsed;
    if (! parsed.parse (data, sizeInBytes))
    {
        // A failed reload also drops the model that was loaded before.
        clear();
        return false;
    }

    *this = std::move (parsed);
    return true;
}

bool Model::parse (const void* data, std::size_t sizeInBytes)
{
    BlobReader reader (data, sizeInBytes);

    if (reader.readU32() != kMagic)
        return false;

    const auto layerCount = reader.readU32();
    if (reader.failed() || layerCount < 1 || layerCount > static_cast<uint32_t> (kMaxLayers))
        return false;

    layers.resize (layerCount);
    bool shapesValid = true;
    for (auto& layerShape : layers)
    {
        // The &= form still performs each read after a bad value, so the cursor stays in step with
        // the five words of a layer.
        shapesValid &= toPositiveInt (reader.readU32(), layerShape.in);
        shapesValid &= toPositiveInt (reader.readU32(), layerShape.out);
        shapesValid &= toPositiveInt (reader.readU32(), layerShape.kernel);
        shapesValid &= toPositiveInt (reader.readU32(), layerShape.stride);
        layerShape.reserved = static_cast<int32_t> (reader.readU32());
    }

    shapesValid &= toPositiveInt (reader.readU32(), denseIn);
    shapesValid &= toPositiveInt (reader.readU32(), denseOut);
    eps = reader.readF32();

    // Shapes are checked before any weight is read: a layer chain that does not fit together would
    // make the forward pass index outside its buffers.
    if (reader.failed() || ! shapesValid || ! deriveLengths())
        return false;

    conv.resize (layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i)
    {
        const auto& layerShape = layers[i];
        auto& w = conv[i];
        const auto outCount = static_cast<std::size_t> (layerShape.out);

        std::size_t weightCount = 0;
        if (! product (outCount, (std::size_t) layerShape.in, (std::size_t) layerShape.kernel, weightCount))
            return false;

        // These four are needed only until they are folded below. The order of the reads is the
        // blob's layout and cannot be changed on its own.
        std::vector<float> gamma, beta, mean, variance;
        reader.readFloats (w.weights, weightCount);
        reader.readFloats (w.bias, outCount);
        reader.readFloats (gamma, outCount);
        reader.readFloats (beta, outCount);
        reader.readFloats (mean, outCount);
        reader.readFloats (variance, outCount);
        if (reader.failed())
            return false;

        w.scale.resize (outCount);
        w.shift.resize (outCount);
        for (std::size_t o = 0; o < outCount; ++o)
        {
            // gamma * (x - mean) / sqrt (variance + eps) + beta becomes x * scale + shift. With
            // gamma 2, variance 4, eps 0, mean 3 and beta 1, scale is 1 and shift is -2, so x = 5
            // gives 3 either way.
            w.scale[o] = gamma[o] / std::sqrt (variance[o] + eps);
            w.shift[o] = beta[o] - mean[o] * w.scale[o];
        }
    }

    std::size_t denseWeightCount = 0;
    if (! product ((std::size_t) denseOut, (std::size_t) denseIn, 1, denseWeightCount))
        return false;

    reader.readFloats (denseW, denseWeightCount);
    reader.readFloats (denseB, (std::size_t) denseOut);

    // The only place that can set loaded, so isLoaded() stays false after each early return above.
    loaded = ! reader.failed() && reader.remaining() >= kMinimumTrailerBytes;
    return loaded;
}

// Follows the signal length and channel count from the audio window to the dense layer, storing
// each layer's lengths on the way. False when a layer's input channels differ from the previous
// layer's outputs, or when the signal runs out.
bool Model::deriveLengths()
{
    const auto count = layers.size();
    inputLengths.resize (count);
    outputLengths.resize (count);
    pooledLengths.resize (count);
    paddedLengths.resize (count);
    leftPaddings.resize (count);

    // 64 bits wide, so a kernel or stride near the int32 limit cannot overflow the sums before the
    // range check.
    int64_t length = kInputLength;
    int32_t channels = 1; // the network sees one channel of audio

    for (std::size_t i = 0; i < count; ++i)
    {
        const auto& layerShape = layers[i];
        if (layerShape.in != channels)
            return false;

        const int64_t stride = layerShape.stride;
        const int64_t kernel = layerShape.kernel;
        // Output is the input length over the stride, rounded up, and the padding is what the last
        // kernel position lacks. Length 1024, kernel 512 and stride 4 give output 256, padding 512
        // + 4 * 255 - 1024 = 508, padded length 1532 and pooled length 128.
        const int64_t output = (length + stride - 1) / stride;
        const int64_t totalPadding = std::max<int64_t> (0, kernel + stride * (output - 1) - length);
        const int64_t padded = length + totalPadding;
        const int64_t pooled = output / 2;

        // Pooling halves the length at least once per layer, so from 1024 samples at most ten
        // layers fit, whatever kMaxLayers allows.
        if (pooled < 1 || padded > std::numeric_limits<int32_t>::max())
            return false;

        inputLengths[i] = static_cast<int> (length);
        outputLengths[i] = static_cast<int> (output);
        pooledLengths[i] = static_cast<int> (pooled);
        paddedLengths[i] = static_cast<int> (padded);
        // An odd total puts the extra zero on the right: 63 splits into 31 on the left and 32 on
        // the right.
        leftPaddings[i] = static_cast<int> (totalPadding / 2);

        length = pooled;
        channels = layerShape.out;
    }

    // The dense layer reads the last layer's output flattened, and its outputs are the model's bins.
    return static_cast<int64_t> (denseIn) == static_cast<int64_t> (channels) * length
        && denseOut == kOutputBins;
}

} // namespace crepe_blas
