/*
 * Tests the pitch network from its embedded weight blob to its 360 output activations. The blob is
 * fetched by resource name, parsed by Model::load, and the loaded model is handed to a CrepeAccel,
 * whose process call turns a window of 1024 samples into activations. The tests compare these with
 * stored reference arrays, probe silent and NaN windows, and feed load damaged copies of the blob.
 * The helpers build those copies by overwriting one header word or cutting the end off, leaving
 * the shipped bytes untouched.
 */
#include "pitch/CrepeAccel.h"
#include "pitch/CrepeBlasModel.h"
#include "resources/CrepeBlasModelData.h"
#include "tests/pitch/NpyArray.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Where the shipped blob's dense bias ends; everything after it is the provenance trailer.
constexpr std::size_t kParsedBytes = 1948524;

std::vector<char> shippedBlob()
{
    int size = 0;
    const char* data = CrepeBlasModelData::getNamedResource ("crepetiny_bin", size);
    return { data, data + size };
}

// The blob is taken by value, so the caller's copy stays intact. The word is written in the host's
// byte order, and memcpy avoids any alignment demand on the offset.
std::vector<char> withWord (std::vector<char> blob, std::size_t offset, uint32_t value)
{
    std::memcpy (blob.data() + offset, &value, sizeof (value));
    return blob;
}

std::vector<char> truncated (std::vector<char> blob, std::size_t size)
{
    blob.resize (size);
    return blob;
}

std::string testData (const char* name)
{
    return std::string (VANDRELITH_SHARED_DIR) + "/testdata/" + name;
}

// Header offsets of layer i's fields and of the dense record (six layers shipped).
constexpr std::size_t layerField (int layer, int field) { return 8 + 20 * (std::size_t) layer + 4 * (std::size_t) field; }
// The header starts with the magic word at 0 and the layer count at 4, followed by six records of
// five 4-byte fields. The dense record therefore begins at 8 + 120 = 128, with its output count at
// 132.
constexpr std::size_t kDenseInputsOffset = 8 + 20 * 6;
constexpr std::size_t kDenseOutputsOffset = 12 + 20 * 6;
} // namespace

TEST (CrepeBlasModelData, EmbeddedWeightsAreFoundByNameOnly)
{
    // Starts at a value the lookup must replace: with the byte count on success, or with 0 for an
    // unknown name.
    int size = -1;
    const char* data = CrepeBlasModelData::getNamedResource ("crepetiny_bin", size);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (size, 1970672);
    EXPECT_EQ (std::memcmp (data, "1PRC", 4), 0);
    EXPECT_EQ (CrepeBlasModelData::hashResourceName ("crepetiny_bin"), 0x4e247693u);
    EXPECT_STREQ (CrepeBlasModelData::getNamedResourceOriginalFilename ("crepetiny_bin"), "crepe-tiny.bin");

    // The original file name is no key, nor is a prefix of the real one; a null name must be
    // answered like an unknown one.
    for (const char* unknown : { "crepe-tiny.bin", "crepetiny_bi", "", static_cast<const char*> (nullptr) })
    {
        size = -1;
        EXPECT_EQ (CrepeBlasModelData::getNamedResource (unknown, size), nullptr);
        EXPECT_EQ (size, 0);
        EXPECT_EQ (CrepeBlasModelData::getNamedResourceOriginalFilename (unknown), nullptr);
    }
}

TEST (CrepeBlasModel, EveryReferenceWindowReproducesTheReferenceActivations)
{
    const auto frames = NpyArray::load (testData ("frames-crepe.npy"));
    const auto expected = NpyArray::load (testData ("activation-tiny.npy"));
    ASSERT_EQ (frames.shape, (std::vector<std::size_t> { 1001, 1024 }));
    ASSERT_EQ (expected.shape, (std::vector<std::size_t> { 1001, 360 }));

    const auto blob = shippedBlob();
    crepe_blas::Model model;
    ASSERT_TRUE (model.load (blob.data(), blob.size()));
    crepe_blas::CrepeAccel network (model);

    float activations[crepe_blas::Model::kOutputBins];
    float worst = 0.0f;
    for (std::size_t window = 0; window < frames.shape[0]; ++window)
    {
        {
            // The counter's scope covers just the process call, so allocations made by the
            // assertions on the activations are not counted.
            ScopedAllocationCounter allocations;
            network.process (frames.row (window), activations);
            ASSERT_EQ (allocations.count(), 0u);
        }
        for (int k = 0; k < crepe_blas::Model::kOutputBins; ++k)
        {
            const float error = std::fabs (activations[k] - expected.row (window)[k]);
            worst = std::max (worst, error);
            ASSERT_LE (error, 1e-5f) << "window " << window << " bin " << k;
        }
    }
    // Puts the largest deviation into the test report, which shows how much of the 1e-5 tolerance
    // is used even when the test passes.
    RecordProperty ("worst_error", std::to_string (worst));
}

TEST (CrepeBlasModel, SilenceSkipsTheNetworkButNaNDoesNot)
{
    const auto blob = shippedBlob();
    crepe_blas::Model model;
    ASSERT_TRUE (model.load (blob.data(), blob.size()));
    crepe_blas::CrepeAccel network (model);

    // A forward pass of zeros would give sigmoid(bias-driven) values, never exact zeros.
    std::vector<float> window (crepe_blas::Model::kInputLength, 0.0f);
    // Prefilled with 0.5 so that the zeros checked below must have been written by process, not
    // left over from the start.
    std::vector<float> activations (crepe_blas::Model::kOutputBins, 0.5f);
    network.process (window.data(), activations.data());
    for (float a : activations)
        ASSERT_EQ (a, 0.0f);

    // NaN is not silence: the network runs (and its ReLUs do not let NaN through to the bins).
    window.assign (window.size(), std::numeric_limits<float>::quiet_NaN());
    network.process (window.data(), activations.data());
    // Any comparison with NaN is false, so this range check also fails if a NaN reaches a bin.
    for (float a : activations)
        ASSERT_TRUE (a > 0.0f && a < 1.0f);
}

TEST (CrepeBlasModel, MalformedBlobsLoadNothing)
{
    const auto shipped = shippedBlob();
    ASSERT_EQ (shipped.size(), 1970672u);

    struct Case
    {
        const char* name;
        std::vector<char> blob;
    };

    // Each row breaks one rule that load has to enforce. In a layer record, field 0 holds the
    // input channels, 1 the output channels, 2 the kernel and 3 the stride. Layer 1's input count
    // is at 8 + 20 = 28, for example, and must equal layer 0's output count. The huge kernel and
    // channel values check that size arithmetic does not wrap round into something that seems to
    // fit.
    const Case cases[] = {
        { "wrong magic", withWord (shipped, 0, 0x43525032u) },
        { "no layers", withWord (shipped, 4, 0) },
        { "65 layers", withWord (shipped, 4, 65) },
        { "empty", {} },
        { "cut inside the header", truncated (shipped, 100) },
        { "cut inside the layer weights", truncated (shipped, 1000000) },
        { "cut inside the dense bias", truncated (shipped, kParsedBytes - 4) },
        { "nothing after the dense bias", truncated (shipped, kParsedBytes) },
        { "three bytes after the dense bias", truncated (shipped, kParsedBytes + 3) },
        { "layer chain does not connect", withWord (shipped, layerField (1, 0), 64) },
        { "first layer takes two channels", withWord (shipped, layerField (0, 0), 2) },
        { "zero stride", withWord (shipped, layerField (0, 3), 0) },
        { "zero kernel", withWord (shipped, layerField (2, 2), 0) },
        { "kernel beyond the blob", withWord (shipped, layerField (0, 2), 0x7fffffffu) },
        { "kernel beyond 32-bit signed", withWord (shipped, layerField (0, 2), 0x80000000u) },
        { "output channels beyond 32-bit signed", withWord (shipped, layerField (5, 1), 0xffffffffu) },
        { "dense inputs do not match the last layer", withWord (shipped, kDenseInputsOffset, 255) },
        { "dense outputs are not the 360 bins", withWord (shipped, kDenseOutputsOffset, 359) },
        { "pooling leaves nothing", withWord (shipped, layerField (0, 3), 1024) },
    };

    // The window must not be silent: process answers silence with zeros even on a loaded model,
    // which would hide whether the failed load was noticed.
    std::vector<float> window (crepe_blas::Model::kInputLength, 0.25f);
    window[0] = -1.0f;
    std::vector<float> activations (crepe_blas::Model::kOutputBins, 0.5f);

    for (const auto& c : cases)
    {
        // Start from a loaded model: a failed load must not leave the earlier or a half-parsed model behind.
        crepe_blas::Model model;
        ASSERT_TRUE (model.load (shipped.data(), shipped.size()));
        EXPECT_FALSE (model.load (c.blob.data(), c.blob.size())) << c.name;
        EXPECT_FALSE (model.isLoaded()) << c.name;
        EXPECT_EQ (model.numLayers(), 0) << c.name;

        // An accelerator on an unloaded model must still fill the output, with zeros replacing the
        // 0.5 or whatever the previous case left there.
        crepe_blas::CrepeAccel network (model);
        network.process (window.data(), activations.data());
        EXPECT_EQ (activations, std::vector<float> (activations.size(), 0.0f)) << c.name;
    }

    crepe_blas::Model model;
    EXPECT_FALSE (model.load (nullptr, shipped.size()));
    // The parser needs at least four bytes after the dense bias: three were refused in the table,
    // four are enough, and the rest of the trailer may be absent.
    const auto shortestValid = truncated (shipped, kParsedBytes + 4);
    EXPECT_TRUE (model.load (shortestValid.data(), shortestValid.size()));
}
