#pragma once

#include "dsp/filters/LinkwitzRileyFilter.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <span>

namespace vandrelith::dsp::sublayer
{
/** Gives the dry signal the phase turn the sub band-pass gives the sub: Linkwitz-Riley all-pass
    pairs at the band's two edges, one pair per band-pass stage, following the per-sample centre.
    Switching it off fades every stage out over about 10 ms, after which the output is the input
    exactly. Processes the first one or two channels in place; audio thread only. */
class SubDryAllpass
{
public:
    struct Settings
    {
        bool enabled = true;
        int order = 1;
        float widthLow = 10.0f;
        float widthHigh = 10.0f;
    };

    static constexpr int maxOrder = 4;
    static constexpr int maxChannels = 2;

    SubDryAllpass();

    void prepare (double sampleRate, int maximumBlockSize, int numChannels);
    void reset() noexcept;

    /** Processes min(buffer length, centre length) samples; centreHz is the band-pass centre per sample. */
    void process (juce::AudioBuffer<float>& buffer, std::span<const float> centreHz, const Settings& settings) noexcept;

    float getStageWeight (int stage) const noexcept { return weights[(size_t) stage]; }
    float getLowEdge() const noexcept { return lastLowEdge; }
    float getHighEdge() const noexcept { return lastHighEdge; }

private:
    static constexpr int chunkSize = 64;

    /** Cutoff changes of one edge within a chunk: at which sample, to what. */
    struct CutoffChanges
    {
        std::array<int, chunkSize> at {};
        std::array<float, chunkSize> hz {};
        int size = 0;

        void add (int sample, float cutoff) noexcept
        {
            at[(size_t) size] = sample;
            hz[(size_t) size++] = cutoff;
        }
    };

    /** What the stages of one chunk share: the changes, the per-sample weights, and per channel the
        cascade's running output and the blend so far. */
    struct Chunk
    {
        CutoffChanges lowChanges, highChanges;
        std::array<std::array<float, chunkSize>, maxOrder> weights;
        std::array<std::array<float, chunkSize>, maxChannels> turned, blended;
    };

    template <int channels>
    void runStage (size_t stage, Chunk& chunk, int length) noexcept;

    std::array<filters::LinkwitzRileyFilter, maxOrder> lowEdgeFilters;
    std::array<filters::LinkwitzRileyFilter, maxOrder> highEdgeFilters;
    std::array<float, maxOrder> weights {};
    float lastLowEdge = -1.0f;
    float lastHighEdge = -1.0f;
    double sampleRate = 48000.0;
    int numChannels = 1;
    float rampCoefficient = 0.0f;
    bool enabled = false;
    bool firstCall = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubDryAllpass)
};
} // namespace vandrelith::dsp::sublayer
