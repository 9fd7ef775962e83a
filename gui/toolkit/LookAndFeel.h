#pragma once

#include "gui/toolkit/ThemeColours.h"
#include "gui/toolkit/TypographySpec.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <utility>
#include <vector>

namespace vandrelith
{
/** Slider properties holding the thumb limits of a two-value slider, as proportions of its width. */
extern const juce::Identifier minThumbMaxId; // "twoValueMinThumbMax"
extern const juce::Identifier maxThumbMinId; // "twoValueMaxThumbMin"

/** The editor's one look-and-feel: the UI scale (pixels per design unit), the current theme colours,
    the embedded typefaces with a cache of fonts per text style, and the horizontal sliders drawn as
    rows of thin ticks. Message thread only. */
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Slider colour ids the tick row reads from the slider it draws. */
    enum SliderColourIds
    {
        bipolarColourId = 0x2000013,    // set and not transparent: lit from the centre
        insetColourId = 0x2000014,      // decides whether the row keeps 2 x scale free at each end
        shortThumbColourId = 0x2000015  // set and not transparent: the short thumb
    };

    static constexpr int numTypefaces = 13;

    LookAndFeel();
    ~LookAndFeel() override;

    /** Rebuilds the colours for new preferences; the same preferences again change nothing. */
    void applyPrefs (const ThemePrefs& newPrefs);

    const ThemePrefs& getPrefs() const noexcept { return prefs; }
    const ThemeColours& getColours() const noexcept { return colours; }
    int getTheme() const noexcept { return theme; }

    float getUiScale() const noexcept { return uiScale; }

    /** A changed scale empties the font cache. */
    void setUiScale (float newScale);

    void clearFontCache() const;

    /** The font of a text style at the current UI scale, made once per style and scale. Throws
        std::runtime_error for a family and weight that no typeface serves. */
    juce::Font cachedFontForSpec (const TypographySpec& spec) const;

    /** The typeface slot (0 to 12) that serves a text style; throws like cachedFontForSpec. */
    static int typefaceSlotForSpec (const TypographySpec& spec);

    /** The typeface loaded into a slot (never null: a face that failed to load is replaced by the
        system's default face). */
    juce::Typeface::Ptr getTypeface (int slot) const;

    /** Stores the limits of a two-value slider's thumbs in its properties. */
    static void setTwoValueLimits (juce::Slider& slider, float minThumbMax, float maxThumbMin);

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderBackground (juce::Graphics&, int, int, int, int, float, float, float,
                                     juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int, int, int, int, float, float, float,
                                juce::Slider::SliderStyle, juce::Slider&) override;

private:
    ThemePrefs prefs;
    bool hasPrefs = false;
    ThemeColours colours;
    int theme = 0;
    float uiScale = 1.0f;
    std::array<juce::Typeface::Ptr, numTypefaces> typefaces;
    mutable float fontCacheScale = -1.0f;
    mutable std::vector<std::pair<TypographySpec, juce::Font>> fontCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};
} // namespace vandrelith
