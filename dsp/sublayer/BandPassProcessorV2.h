#pragma once

#include "dsp/filters/LinkwitzRileyFilter.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace vandrelith::dsp::sublayer
{
/** The sub layer's capture filter: up to four Linkwitz-Riley band-pass stages (24 dB per octave each
    side per stage) between a low and a high edge, with the gain at the centre made up (at most 12x)
    so a narrow band does not lose the fundamental it is meant to keep. All four stages always run;
    a stage switched on or off fades in or out over about 10 ms. Mono, audio thread only. */
class BandPassProcessorV2
{
public:
    static constexpr int maxOrder = 4;
    static constexpr float maximumCompensation = 12.0f;

    struct FilterStage
    {
        filters::LinkwitzRileyFilter highPass, lowPass;
    };

    BandPassProcessorV2();

    void prepare (double sampleRate, int maximumBlockSize);
    void reset() noexcept;

    /** Stage count 1..4; a change re-targets the stage weights and marks the filter for recalculation. */
    void setOrder (int newOrder) noexcept;
    int getOrder() const noexcept { return order; }

    /** Centre and widths in Hz; edges follow the edge rule and take effect at the next sample. */
    void setCentre (float centreHz) noexcept;
    void setWidths (float lowWidthHz, float highWidthHz) noexcept;
    float getCentre() const noexcept { return centre; }
    float getWidthLow() const noexcept { return widthLow; }
    float getWidthHigh() const noexcept { return widthHigh; }
    float getLowEdge() const noexcept { return lowEdge; }
    float getHighEdge() const noexcept { return highEdge; }

    /** Marks the centre unset so that the next block recomputes the edges. */
    void forgetCentre() noexcept { centre = -1.0f; }

    float processSample (float x) noexcept;

    void setGainCompensation (bool on) noexcept { compensationOn = on; recalculate = true; }
    float getCompensationTarget() const noexcept { return compensationTarget; }
    float getCompensation() const noexcept { return compensationCurrent; }

    /** Gain that brings the cascade's response at the centre back to 1, capped at 12. */
    static float compensationFor (float centreHz, float lowEdgeHz, float highEdgeHz, int order) noexcept;

private:
    void recomputeEdges() noexcept;
    void updateFilters() noexcept;

    std::array<FilterStage, maxOrder> stages;
    std::array<float, maxOrder> weightCurrent {};
    std::array<float, maxOrder> weightTarget {};

    float centre = 60.0f, widthLow = 20.0f, widthHigh = 20.0f, lowEdge = 40.0f, highEdge = 80.0f;
    int order = 1;

    bool recalculate = true;
    bool compensationOn = true;
    float compensationTarget = 1.0f;
    bool firstUpdate = true;
    float compensationCurrent = 1.0f;

    float rampCoefficient = 0.0f;
    double sampleRate = 48000.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandPassProcessorV2)
};
} // namespace vandrelith::dsp::sublayer
