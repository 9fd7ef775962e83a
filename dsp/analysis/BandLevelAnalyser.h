#pragma once

#include "dsp/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include "dsp/filters/ThreeBandBlendEq.h"
#include "dsp/filters/ThreeBandSplitter.h"
#include "dsp/mix/Gain.h"

#include <array>
#include <atomic>
#include <vector>

namespace vandrelith
{
/** The output equaliser stage with its band meters: once per block it splits the signal at the two
    crossovers to meter each band after its gain (for the editor), then shapes the audio with the
    blend equaliser alone, so equal band gains leave the signal untouched. */
class BandLevelAnalyser : public dsp::Processor<juce::AudioBuffer<float>&>
{
public:
    enum Band
    {
        sub = 0,
        low,
        high,
        numBands
    };

    static constexpr float floorDb = -96.0f;
    static constexpr int chunkSize = 64;

    explicit BandLevelAnalyser (juce::AudioProcessorValueTreeState& parameters);

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void reset() override;
    void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept override;

    /** Smoothed band level in dB (at least -96); written by the audio thread once per block,
        read by the editor at any time. */
    float getLevelDb (Band band) const noexcept { return published[(size_t) band].load (std::memory_order_relaxed); }
    float getSubLevelDb() const noexcept { return getLevelDb (sub); }
    float getLowLevelDb() const noexcept { return getLevelDb (low); }
    float getHighLevelDb() const noexcept { return getLevelDb (high); }

    const ThreeBandBlendEq& getEqualiser() const noexcept { return equaliser; }

private:
    enum DesignValue
    {
        subGain = 0,
        lowGain,
        highGain,
        lowerCrossover,
        upperCrossover,
        numDesignValues
    };

    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    std::array<float, numDesignValues> designTargets() const noexcept;
    void designFrom (const std::array<float, numDesignValues>& values) noexcept;
    void measureBand (Band band, int numChannels, int numSamples) noexcept;

    ThreeBandSplitter splitter;
    std::array<juce::AudioBuffer<float>, numBands> bandBuffers;
    std::array<dsp::mix::Gain, numBands> bandGains;
    ThreeBandBlendEq equaliser;
    std::array<std::atomic<float>*, numDesignValues> designParameters;
    std::array<Smoother, numDesignValues> smoothers;
    std::array<float, numDesignValues> lastDesign {};
    std::array<float, numBands> levels { floorDb, floorDb, floorDb };                   // audio thread only
    std::array<std::atomic<float>, numBands> published { floorDb, floorDb, floorDb }; // audio thread writes, editor reads
    std::vector<float*> chunkPointers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandLevelAnalyser)
};
} // namespace vandrelith
