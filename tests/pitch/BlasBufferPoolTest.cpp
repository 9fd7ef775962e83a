/*
 * Checks that matrix products running on several threads give bit for bit the results of one
 * serial run. The first test asks whether the buffer pool reports itself thread-safe. The second
 * computes a reference product, then has four threads repeat it 400 times each and counts the
 * differing results, for each of two shapes.
 */
#include "pitch/BlasBufferPool.h"

#include <gtest/gtest.h>

#include <cblas.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

TEST (BlasBufferPool, IsMadeSafeForProductsOnSeveralThreads)
{
    EXPECT_TRUE (crepe_blas::blasBufferPoolIsThreadSafe());
}

TEST (BlasBufferPool, PackedProductsRunningSideBySideGiveExactlyTheSerialResults)
{
    // Shapes of the network's packed products (layers 3 and 6): too large for the small-matrix
    // kernels, so each takes a buffer from the pool. Two threads handed the same buffer would
    // spoil a few percent of these products.
    ASSERT_TRUE (crepe_blas::blasBufferPoolIsThreadSafe());

    // An m x k matrix times a k x n matrix, giving m x n.
    struct Shape
    {
        int m, n, k;
    };
    for (const auto shape : { Shape { 16, 64, 1024 }, Shape { 64, 8, 2048 } })
    {
        // The fixed seed keeps the inputs the same from run to run.
        std::mt19937 random (7);
        std::normal_distribution<float> noise;
        std::vector<float> a ((size_t) (shape.m * shape.k)), b ((size_t) (shape.k * shape.n)), expected ((size_t) (shape.m * shape.n));
        for (auto& x : a)
            x = noise (random);
        for (auto& x : b)
            x = noise (random);
        // With beta at 0 the output is overwritten, so what c held before does not affect the
        // comparison.
        const auto multiply = [&] (float* c) {
            cblas_sgemm (CblasRowMajor, CblasNoTrans, CblasNoTrans, shape.m, shape.n, shape.k, 1.0f, a.data(), shape.k, b.data(), shape.n,
                         0.0f, c, shape.n);
        };
        multiply (expected.data());

        constexpr int threads = 4, productsPerThread = 400;
        // One counter per thread, so the workers need no lock.
        std::vector<int> mismatches (threads, 0);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back ([&, t] {
                std::vector<float> c (expected.size());
                for (int i = 0; i < productsPerThread; ++i)
                {
                    multiply (c.data());
                    mismatches[(size_t) t] += std::memcmp (c.data(), expected.data(), c.size() * sizeof (float)) != 0 ? 1 : 0;
                }
            });
        for (auto& worker : workers)
            worker.join();

        for (int t = 0; t < threads; ++t)
            EXPECT_EQ (mismatches[(size_t) t], 0) << shape.m << "x" << shape.n << "x" << shape.k << ", thread " << t;
    }
}
