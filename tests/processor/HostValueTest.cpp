#include "ParameterHost.h"
#include "ProcessorTestSupport.h"
#include "processor/PluginParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace
{
constexpr auto inf = std::numeric_limits<float>::infinity();

/** Normalised values a host may send that no parameter can take. */
const float hostileValues[] { std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1.0e30f, -1.0e30f, -1.0f, 2.0f };

/** Every parameter of both trees, as (tree, id). */
std::vector<std::pair<juce::AudioProcessorValueTreeState*, juce::String>> everyParameter (AudioPluginAudioProcessor& processor)
{
    std::vector<std::pair<juce::AudioProcessorValueTreeState*, juce::String>> all;
    for (const auto& id : PluginParameters::parameterList)
        all.emplace_back (&processor.parameters, id);
    for (const auto& id : PluginParameters::hiddenParameterList)
        all.emplace_back (&processor.hiddenParameters, id);
    return all;
}

float decibelsToGain (float decibels) { return std::pow (10.0f, decibels / 20.0f); }
} // namespace

TEST (HostValues, aNonFiniteValueIsIgnoredAndAnOutOfRangeOneClamped)
{
    for (auto* stateType : { "Vandrelith", "HPARAMS" })
    {
        const auto hidden = juce::String (stateType) == "HPARAMS";
        ParameterHost host (hidden ? PluginParameters::createHiddenParameterLayout() : PluginParameters::createParameterLayout(),
                            stateType);

        for (const auto& id : hidden ? PluginParameters::hiddenParameterList : PluginParameters::parameterList)
        {
            auto& parameter = host.parameter (id);
            auto* raw = host.tree.getRawParameterValue (id);

            for (const auto value : hostileValues)
            {
                SCOPED_TRACE (id + " at " + juce::String (value));

                // Away from the ends first, so both "kept" and "clamped" show.
                parameter.setValueNotifyingHost (0.5f);
                const auto before = parameter.getValue();
                const auto plainBefore = raw->load();

                parameter.setValueNotifyingHost (value); // as the plug-in wrapper passes a host's value on

                if (! std::isfinite (value))
                {
                    EXPECT_EQ (parameter.getValue(), before);
                    EXPECT_EQ (raw->load(), plainBefore);
                }
                else
                {
                    const auto end = value > 0.5f ? 1.0f : 0.0f;
                    EXPECT_NEAR (parameter.getValue(), end, 1.0e-6f);
                    EXPECT_EQ (raw->load(), parameter.convertFrom0to1 (end));
                }
            }
        }
    }
}

// A hostile host automates one parameter at a time while +40 dBFS comes in with the limiter on:
// whatever the value, the limiter keeps its ceiling, nothing goes non-finite, and no value mutes
// the output unless it means silence (the output gain at its floor).
TEST (HostValues, noValueOfAnyParameterOpensTheLimiterOrSilencesTheOutput)
{
    ScopedDataHome home;
    constexpr double fs = 44100.0;
    constexpr int blockSize = 512;
    constexpr int settlingBlocks = 16;

    PreparedProcessor prepared (fs, blockSize, LatencySetup::none());
    auto& processor = *prepared.processor;
    prepared.setParameter ("out_limiter", 1.0f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::int64 position = 0;

    for (const auto& [tree, id] : everyParameter (processor))
    {
        auto& parameter = *tree->getParameter (id);
        const auto baseline = parameter.getValue();

        for (const auto value : hostileValues)
        {
            SCOPED_TRACE (id + " at " + juce::String (value));
            const auto thresholdBefore = plainValue (processor.parameters, "out_limiter_threshold");
            parameter.setValueNotifyingHost (value);
            processor.timerCallback(); // latency changes, as the message thread applies them

            const auto limiting = plainValue (processor.parameters, "out_limiter") > 0.5f
                               && plainValue (processor.parameters, "out_bypass") < 0.5f;
            // A new threshold glides there; the ceiling holds at the higher end meanwhile.
            const auto ceiling = decibelsToGain (std::max (plainValue (processor.parameters, "out_limiter_threshold"), thresholdBefore));
            const auto meansSilence = plainValue (processor.parameters, "out_gain") <= -24.0f;

            // Long enough for the output to carry the input after the latency (the mode switch adds some).
            const auto blocks = 3 + processor.getLatencySamples() / blockSize;
            float lastBlockPeak = 0.0f;
            auto finite = true, withinCeiling = true;

            for (int block = 0; block < blocks; ++block)
            {
                for (int i = 0; i < blockSize; ++i, ++position)
                {
                    const auto x = 100.0f * (float) std::sin (2.0 * std::numbers::pi * 110.0 * (double) position / fs);
                    buffer.setSample (0, i, x);
                    buffer.setSample (1, i, x);
                }

                processor.processBlock (buffer, midi);

                lastBlockPeak = 0.0f;
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const auto y = buffer.getSample (c, i);
                        finite = finite && std::isfinite (y);
                        withinCeiling = withinCeiling && (! limiting || std::abs (y) <= ceiling);
                        lastBlockPeak = std::max (lastBlockPeak, std::abs (y));
                    }
            }

            EXPECT_TRUE (finite);
            EXPECT_TRUE (withinCeiling) << "the ceiling is " << ceiling;
            EXPECT_TRUE (meansSilence || lastBlockPeak > 0.01f) << "the output went silent";

            parameter.setValueNotifyingHost (baseline);
            processor.timerCallback();
            processor.reset();

            // The switches that move the ceiling glide back (the bypass for 100 ms, then its mixer).
            if (id == "out_bypass" || id == "out_limiter" || id == "out_limiter_threshold")
                for (int block = 0; block < settlingBlocks; ++block)
                {
                    buffer.clear();
                    processor.processBlock (buffer, midi);
                }
        }
    }
}
