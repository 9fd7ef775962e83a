/*
 * Runs a table of requested scale factors through HostScaleFactor::usable: 0.5 to 4 pass
 * unchanged, other positive finite values are clamped to those ends, and zero, negatives,
 * infinities and NaN give no value.
 */
#include "gui/shell/HostScaleFactor.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vandrelith;

TEST (HostScaleFactor, refusesWhatIsNotAScaleAndClampsTheRestToWhatDisplaysUse)
{
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    // The smallest denormal is still positive, so it clamps to 0.5, while -0.0 counts as zero and
    // is refused.
    const struct
    {
        float requested;
        std::optional<float> usable;
    } cases[] = {
        { 1.0f, 1.0f },
        { 1.25f, 1.25f },
        { 2.0f, 2.0f },
        { 0.5f, 0.5f },
        { 4.0f, 4.0f },
        { 0.3f, 0.5f },
        { 25.0f, 4.0f },
        { std::numeric_limits<float>::max(), 4.0f },
        { std::numeric_limits<float>::denorm_min(), 0.5f },
        { 0.0f, std::nullopt },
        { -0.0f, std::nullopt },
        { -1.0f, std::nullopt },
        { std::numeric_limits<float>::quiet_NaN(), std::nullopt },
        { infinity, std::nullopt },
        { -infinity, std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (HostScaleFactor::usable (c.requested), c.usable) << c.requested;
}
