#pragma once

#include "gui/toolkit/Component.h"

#include <array>

namespace vandrelith
{
class SpectrumFreqAxis;

/** The bottom layer of the spectrum panel: vertical lines at fixed frequencies and their labels
    along the bottom edge, from the normal table or, once the range is nearer the zoomed one, the
    zoomed table. It keeps what it drew as a picture until its size, colours, range or page state
    change, so the live spectra over it repaint without drawing it again. It also keeps the process-wide list of panel axes: sUtilitiesAxis is the newest
    registered one, for drawings that have no panel of their own. Message thread only. */
class FrequencyGrid : public Component
{
public:
    static constexpr int numLines = 10;
    static constexpr std::array<float, numLines> K_FREQS { 20, 30, 50, 100, 200, 1000, 2000, 5000, 10000, 20000 };
    static constexpr std::array<const char*, numLines> kLabels { "20", "30", "50", "100", "200", "1k", "2k", "5k", "10k", "20k" };
    static constexpr std::array<float, numLines> K_ZOOM_FREQS { 40, 50, 60, 80, 100, 150, 200, 250, 300, 340 };
    static constexpr std::array<const char*, numLines> kZoomLabels { "40", "50", "60", "80", "100", "150", "200", "250", "300", "340" };

    /** Midpoints of the zoomed and the normal range in log10 Hz. */
    static constexpr float zoomedMidpoint = 2.0667694f;
    static constexpr float normalMidpoint = 2.8010302f;

    explicit FrequencyGrid (Context&);
    ~FrequencyGrid() override;

    /** Takes the panel's axis and registers it process-wide (a previous axis of this grid leaves the
        registry first); sUtilitiesAxis becomes it. */
    void setAxis (SpectrumFreqAxis* panelAxis);

    /** Removes the axis from the registry and forgets it; sUtilitiesAxis becomes the newest remaining
        axis or null. */
    void releaseAxis();

    void paint (juce::Graphics&) override;

    /** Draws the lines and labels directly: what the kept picture holds. */
    void drawGrid (juce::Graphics&);

    /** How often the picture was drawn (a new size, colour, range or page state each time). */
    int getPictureDrawCount() const noexcept { return pictureDraws; }

    /** Whether the zoomed table applies to the axis's current range (never without an axis). */
    static bool usesZoomedTable (const SpectrumFreqAxis* axis) noexcept;

    /** Lines drawn: the tenth is left out while a calibration page narrows the plot. */
    static int lineCount (bool pageOpen) noexcept { return pageOpen ? numLines - 1 : numLines; }

    /** Labels drawn: all ten, except "340" of the zoomed table while a page is open. */
    static int labelCount (bool zoomedTable, bool pageOpen) noexcept { return zoomedTable && pageOpen ? numLines - 1 : numLines; }

    /** The axis a drawing maps through: its own panel's, else the newest registered one. */
    static const SpectrumFreqAxis* axisOrShared (const SpectrumFreqAxis* own) noexcept { return own != nullptr ? own : sUtilitiesAxis; }

    static inline SpectrumFreqAxis* sUtilitiesAxis = nullptr;

    SpectrumFreqAxis* axis = nullptr;
    bool pageOpen = false;

private:
    /** Everything the grid's look follows. */
    struct PictureKey
    {
        int width = 0, height = 0;
        float uiScale = 0.0f, pixelScale = 0.0f;
        juce::uint32 lineArgb = 0, labelArgb = 0;
        float logLo = 0.0f, logHi = 0.0f;
        bool hasAxis = false, pageOpen = false;

        bool operator== (const PictureKey&) const = default;
    };

    PictureKey currentPictureKey (float pixelScale) const;

    juce::Image picture; // the lines and labels as last drawn, for pictureKey
    PictureKey pictureKey;
    int pictureDraws = 0;
};
} // namespace vandrelith
