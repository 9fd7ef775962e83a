/*
 * Feeds constant or stepped input to the follower's analyse pass and checks the threshold,
 * envelope and gate it leaves behind, plus the gain that apply then puts on a second buffer. Each
 * test writes its settings, calls prepare, then analyse, and reads results only after that.
 */
#include "dsp/dynamics/EnvelopeFollower.h"
#include "pitch/PitchTestParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using vandrelith::dsp::sublayer::EnvelopeFollower;

TEST (EnvelopeFollower, gateThresholdFollowsTheDecibelSetting)
{
    // The threshold is 10^(dB / 20), so -20 dB gives 0.1. The tolerance below scales with it,
    // because a fixed one would be too loose at 1e-4.
    struct Case { float decibels, threshold; };
    const Case cases[] = { { -80.0f, 1.0e-4f }, { -20.0f, 0.1f }, { 0.0f, 1.0f } };

    for (const auto& c : cases)
    {
        PitchTestParameters parameters;
        parameters.set ("sub_env_gate", c.decibels);
        EnvelopeFollower follower (parameters.tree);
        follower.prepare (48000.0, 64);
        std::vector<float> input (64, 0.0f);
        follower.analyse (input.data(), 64);
        EXPECT_NEAR (follower.getThreshold(), c.threshold, c.threshold * 1.0e-5f) << c.decibels;
    }
}

TEST (EnvelopeFollower, depthScalesBetweenTheGateAloneAndTheEnvelopeToThePowerPointThree)
{
    constexpr int n = 4800;
    struct Case { float depth, level; };
    // For depth 0.5 and level 0.04, 0.04^0.3 is 0.381, so the gain is 1 - 0.619 * 0.5 = 0.690.
    // Depth 0 gives 1 whatever the level.
    const Case cases[] = { { 0.0f, 0.25f }, { 1.0f, 0.25f }, { 0.5f, 0.04f } };

    for (const auto& c : cases)
    {
        PitchTestParameters parameters;
        parameters.set ("sub_env_depth", c.depth);
        parameters.set ("sub_env_attack", 0.1f);
        EnvelopeFollower follower (parameters.tree);
        follower.prepare (48000.0, n);

        const std::vector<float> input (n, c.level);
        // All ones, so what apply leaves in this buffer is the gain itself.
        std::vector<float> sub (n, 1.0f);
        follower.analyse (input.data(), n);
        follower.apply (sub.data(), n);

        // After 100 ms of a steady level, gate and envelope have settled.
        const auto expected = 1.0f - (1.0f - std::pow (c.level, 0.3f)) * c.depth;
        EXPECT_NEAR (sub.back(), expected, 1.0e-3f) << c.depth << " " << c.level;
        EXPECT_NEAR (follower.getGate(), 1.0f, 1.0e-4f);
    }
}

TEST (EnvelopeFollower, theGateOpensWhenTheDelayedInputArrives)
{
    PitchTestParameters parameters;
    parameters.set ("sub_env_gate", -20.0f);
    parameters.set ("sub_env_attack", 0.1f);
    EnvelopeFollower follower (parameters.tree);
    follower.prepare (48000.0, 1000);
    // The delay counts samples: input that starts at index 100 must open the gate at 100 + 300 =
    // 400 and not one sample sooner.
    follower.setGateDelay (300.0f);

    std::vector<float> input (1000, 0.0f);
    for (int i = 100; i < 1000; ++i)
        input[(size_t) i] = 0.5f;
    follower.analyse (input.data(), 1000);

    const auto& gate = follower.getGateCurve();
    EXPECT_EQ (gate[399], 0.0f);
    EXPECT_GT (gate[400], 0.0f);
    EXPECT_GT (gate[420], 0.9f);
    EXPECT_GT (follower.getEnvelope()[420], 0.49f);

    // reset must clear the stored curve as well as the current values.
    follower.reset();
    EXPECT_EQ (follower.getGate(), 0.0f);
    EXPECT_EQ (follower.getLevel(), 0.0f);
    EXPECT_EQ (follower.getGateCurve()[500], 0.0f);
}
