// Where the output cell's parts sit, in design units from the cell's top left corner (multiplied by
// the UI scale for pixels), shared by its input handling and its painting.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vandrelith::mixcell
{
struct DesignRect
{
    float x, y, w, h;

    juce::Rectangle<float> scaled (float s) const noexcept { return { x * s, y * s, w * s, h * s }; }
    bool contains (juce::Point<float> design) const noexcept { return juce::Rectangle<float> (x, y, w, h).contains (design); }
};

// The equaliser strip has a unit of its own: 10 strip units are 1000/67 design units.
inline constexpr float stripUnit = 1.4925373f;
inline constexpr float stripStart = 7.01f; // strip units from the cell's left edge
inline constexpr float stripLength = 89.16f;
inline constexpr float stripTop = 49.88787f;
inline constexpr float stripHeight = 64.92537f;
inline constexpr float subLowCentre = 29.72f;
inline constexpr float lowHighCentre = 59.44f;
inline constexpr float crossoverTravel = 10.0f;    // strip units across a crossover's whole range
inline constexpr float crossoverHalfWidth = 4.0f; // strip units each side of a crossover that grab it

inline constexpr DesignRect bandBox { 10.462687f, 54.365482f, 133.07462f, 60.447758f };
inline constexpr float baselineY = 114.81324f;
inline constexpr float baselineRight = 143.53731f;
inline constexpr float bandLabelY = 29.738613f;
inline constexpr float labelHeight = 14.925373f;

inline constexpr DesignRect hpfCaption { 10.462687f, 126.0847f, 59.701492f, 14.925373f };
inline constexpr DesignRect monoCaption { 10.462687f, 147.04155f, 59.701492f, 14.925373f };
inline constexpr DesignRect hpfSlider { 49.268658f, 126.0847f, 100.231339f, 14.925373f };
inline constexpr DesignRect monoSlider { 49.268658f, 147.04155f, 100.231339f, 14.925373f };
inline constexpr DesignRect bypassButton { 46.404175f, 181.36865f, 15.905074f, 15.905074f };

inline constexpr DesignRect dryCaption { 10.462687f, 181.58209f, 26.865671f, 14.925373f };
inline constexpr DesignRect effectCaption { 57.716412f, 181.58209f, 26.865671f, 14.925373f };
inline constexpr DesignRect inCaption { 89.80596f, 181.58209f, 26.865671f, 14.925373f };
inline constexpr DesignRect outCaption { 122.64179f, 181.58209f, 26.865671f, 14.925373f };
inline constexpr DesignRect gainCluster { 95.776115f, 181.58209f, 47.761192f, 14.925373f };

inline constexpr DesignRect dryWetField { 10.462687f, 207.97014f, 74.11939f, 102.71642f };
inline constexpr DesignRect inputFader { 95.776115f, 207.97014f, 14.925373f, 102.71642f };
inline constexpr DesignRect outputFader { 128.61194f, 207.97014f, 14.925373f, 102.71642f };
inline constexpr float faderGrabX = 6.0f, faderGrabY = 4.0f; // the faders grab this much around them

inline constexpr DesignRect dryReadout { 9.589551f, 320.8955f, 38.805969f, 14.925373f };
inline constexpr DesignRect wetReadout { 46.649246f, 320.8955f, 38.805969f, 14.925373f };
inline constexpr DesignRect autoButton { 95.776115f, 320.8955f, 47.761192f, 14.925373f };

/** The pixel x of a strip position (strip units from the strip's start). */
inline float stripX (float units, float s) noexcept
{
    return (units + stripStart) * stripUnit * s;
}

/** A crossover's position in strip units for its normalised value. */
inline float crossoverUnits (float normalised, float centre) noexcept
{
    return (normalised - 0.5f) * crossoverTravel + centre;
}
} // namespace vandrelith::mixcell
