#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace
{
std::vector<float> parameterValues (VstHost& host)
{
    std::vector<float> values;
    for (int i = 0; i < host.numParameters(); ++i)
        values.push_back (host.getParameter (i));
    return values;
}
} // namespace

TEST (StateChunk, restoresEveryParameterExactlyInAnotherInstance)
{
    VstHost source (pluginPath());
    std::mt19937 random (5);
    std::uniform_real_distribution<float> dist (0.0f, 1.0f);
    for (int i = 0; i < source.numParameters(); ++i)
        source.setParameter (i, dist (random));

    // Switches and choices store their plain value: a restore snaps the host's in-between numbers.
    const auto chunk = source.getChunk();
    ASSERT_FALSE (chunk.empty());
    source.setChunk (chunk.data(), chunk.size());
    const auto expected = parameterValues (source);

    VstHost target (pluginPath());
    target.setChunk (chunk.data(), chunk.size());
    EXPECT_EQ (parameterValues (target), expected);

    for (int i = 0; i < target.numParameters(); ++i)
        EXPECT_EQ (target.dispatchString (effGetParamDisplay, i), source.dispatchString (effGetParamDisplay, i)) << i;
}

TEST (StateChunk, refusesBrokenChunksWithoutChangingAnything)
{
    VstHost host (pluginPath());
    host.setParameter (3, 0.25f);
    const auto before = parameterValues (host);
    const auto good = host.getChunk();

    std::vector<char> random (400);
    std::mt19937 generator (9);
    for (auto& byte : random)
        byte = (char) generator();

    const std::string foreignXml = "<?xml version=\"1.0\"?><Other><PARAM id=\"pitch_min\" value=\"100\"/></Other>";
    std::vector<char> foreign (8 + foreignXml.size() + 1, 0);
    const unsigned magic = 0x21324356;
    const unsigned length = (unsigned) foreignXml.size() + 1;
    std::memcpy (foreign.data(), &magic, 4);
    std::memcpy (foreign.data() + 4, &length, 4);
    std::memcpy (foreign.data() + 8, foreignXml.data(), foreignXml.size());

    struct Case { const char* name; std::vector<char> bytes; };
    const Case cases[] = {
        { "empty", {} },
        { "truncated", std::vector<char> (good.begin(), good.begin() + (long) good.size() / 2) },
        { "header only", std::vector<char> (good.begin(), good.begin() + 8) },
        { "random bytes", random },
        { "another root type", foreign },
    };

    for (const auto& c : cases)
    {
        host.setChunk (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (parameterValues (host), before) << c.name;
    }
}
