#pragma once

#include "gui/toolkit/Component.h"
#include "gui/toolkit/UiTimer.h"

#include <array>
#include <atomic>
#include <memory>

template <typename SampleType>
class ResonatorBank;

namespace vandrelith
{
class SpectrumFreqAxis;

/** The live spectrum of one analysis feed: the newest frame of 112 band powers read at the display
    refresh (at most every 14 ms), rising at once and falling faster when loud, drawn as a filled
    area under a rounded curve on a piecewise dB scale (0, -15, -30 and -70 dB at the top, one third,
    two thirds and the bottom). A feed that stops delivering frames decays to the bottom. A refresh
    repaints only the area under the old and the new curve, and nothing while an opaque cover (an
    opened backdrop) hides the view. */
class InputSpectrum : public Component,
                      private UiTimer
{
public:
    static constexpr int numBands = 112;
    static constexpr int numFrames = 512;
    static constexpr double minRefreshSeconds = 0.014;
    static constexpr int staleRepeats = 5;

    InputSpectrum (Context&, ResonatorBank<float>& bank, juce::Colour colour, float fillAlpha);
    ~InputSpectrum() override;

    /** One display refresh at t seconds: reads the newest complete frame, smooths the bands and
        rebuilds the curve. Skipped within 14 ms of the last one (longer while the frame pacer asks
        for it) and while a resize picture shows. */
    void refresh (double t);

    void rebuildPath();

    /** Sub-layer view: corrects each band by the output high-pass filter's response. */
    void setHighPassCompensation (const std::atomic<float>* cutoff, const std::atomic<float>* slope) noexcept;

    void setFrequencyAxis (const SpectrumFreqAxis* panelAxis) noexcept { frequencyAxis = panelAxis; }

    void setFlatFill (juce::Colour colour, float topAlpha, float bottomAlpha);
    void setGradientFill (juce::Colour top, juce::Colour mid, juce::Colour bottom, float topAlpha, float midAlpha, float bottomAlpha);

    /** Ends a resize picture at once: the curve is rebuilt at the current size. */
    void dropResizeSnapshot();

    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** A band's smoothed power after a refresh that read x (0 when the frame is stale): rises at
        once, falls by 0.72 per refresh when stale, else by 0.9 (loud) to 0.99 (-70 dB and below). */
    static float nextLevel (float level, float x, bool stale) noexcept;

    /** The vertical position (0 top, 1 bottom) of a level in dB, and back. */
    static float fractionForLevel (float db) noexcept;
    static float levelForFraction (float t) noexcept;

    const std::array<float, numBands>& getLevels() const noexcept { return levels; }
    const std::array<float, numBands>& getLevelsDb() const noexcept { return levelsDb; }
    const juce::Path& getPath() const noexcept { return path; }
    int getDrawnBandCount() const noexcept { return drawnBands; }

    /** The drawn bands' points before the corners are rounded, in ascending frequency. */
    const std::array<juce::Point<float>, numBands>& getBandPoints() const noexcept { return bandPoints; }
    bool isShowingResizeSnapshot() const noexcept { return snapshotActive; }
    bool hasDisplayRefresh() const noexcept { return vblank != nullptr; }

    ResonatorBank<float>& bank;
    juce::Colour fillColour;
    float fillTopAlpha, fillBottomAlpha = 0.0f;
    bool gradientFill = false;
    juce::Colour gradientTop, gradientMid, gradientBottom;
    float gradientTopAlpha = 0.0f, gradientMidAlpha = 0.0f, gradientBottomAlpha = 0.0f;

    /** The area the fill covers (its bounds and a pixel of edge), empty without a curve. */
    juce::Rectangle<int> fillExtent() const;

private:
    void timerCallback() override;
    void buildFill();
    void repaintChangedArea();
    void repaintWhole();

    std::array<float, numBands> levels {};
    std::array<float, numBands> levelsDb {};
    juce::Path path, fillPath;
    const std::atomic<float>* hpfFreq = nullptr;
    const std::atomic<float>* hpfSlope = nullptr;
    const SpectrumFreqAxis* frequencyAxis = nullptr;
    std::unique_ptr<juce::VBlankAttachment> vblank;
    juce::Image snapshot;
    bool snapshotActive = false;
    int lastHeight = 0;
    int lastFrameIndex = -1;
    int repeatCount = 0;
    double lastRefreshSec = -1.0e9; // the first refresh always runs
    int drawnBands = 0;
    std::array<juce::Point<float>, numBands> bandPoints {};
    float fillTop = 0.0f;
    juce::Rectangle<int> shownExtent; // where the fill may be on screen: its last drawn area and what came since
};
} // namespace vandrelith
