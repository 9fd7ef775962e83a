#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace vandrelith
{
/** 0 dark, 1 light; any other value is built as dark. */
enum class Theme : int
{
    dark = 0,
    light = 1
};

/** The appearance the user chose: theme and signature colour. */
struct ThemePrefs
{
    int theme = 0;
    juce::uint32 signatureArgb = 0xFFB3E0EC;

    bool operator== (const ThemePrefs& other) const noexcept { return theme == other.theme && signatureArgb == other.signatureArgb; }
    bool operator!= (const ThemePrefs& other) const noexcept { return ! (*this == other); }
};

/** The six base colours of a theme. */
struct Palette
{
    juce::Colour background; // P0
    juce::Colour surface;    // P1
    juce::Colour ink;        // P2
    juce::Colour accent;     // P3
    juce::Colour popup;      // P4
    juce::Colour shadow;     // P5

    static Palette dark();
    static Palette light();
};

/** Every theme-dependent colour of the editor, as one flat value. Built from the theme's palette and
    its 57 accent colours, whose hues turn with the signature colour: the default signature gives the
    designed palette exactly, and a grey one changes nothing. Views copy what they need. */
struct ThemeColours
{
    static constexpr int numSignatureEntries = 57;
    static constexpr int numGhostAlphas = 30;

    /** The 57 accent colours of one theme, after their shift rule. */
    using SignatureChroma = std::array<juce::Colour, numSignatureEntries>;

    enum class ShiftRule
    {
        rotated,
        fixed,
        rotatedWithRaisedSaturation
    };

    /** The designed accent literal of an entry in a theme, and how the signature shift treats it. */
    static juce::Colour signatureLiteral (Theme theme, int entry);
    static ShiftRule signatureShiftRule (int entry);

    /** The 57 accents of a theme turned by the signature shift. */
    static SignatureChroma makeSignatureChroma (Theme theme, float hueShift);

    /** The whole record for a theme and a signature hue shift (see signatureHueShift). */
    static ThemeColours build (Theme theme, float hueShift);

    /** Clears the record and writes the palette-derived entries and the theme-independent literals
        (alpha: 0.15 dark, 0.08 light). */
    void recipe (const Palette& palette, float alpha);

    /** Copies the chroma into `signature` and derives the entries that follow it. */
    static void applySignature (ThemeColours& colours, float alpha, const SignatureChroma& chroma);

    /** Hue difference between a signature colour and the default one, wrapped into [-0.5, 0.5];
        0 for colours with HSB saturation below 0.05 (greys have no hue). */
    static float signatureHueShift (juce::uint32 signatureArgb);

    juce::Colour windowBackground;
    juce::Colour headerBackground;
    juce::Colour widgetBackground;
    juce::Colour mixerBackground;
    juce::Colour modalScrim;
    juce::Colour headerBottomRule;
    juce::Colour panelFill;
    juce::Colour hairline;
    juce::Colour headerSeparator;
    juce::Colour cellBorder;
    juce::Colour eqGuideLine;
    juce::Colour textPrimary;
    juce::Colour textSecondary;
    juce::Colour iconColour;
    juce::Colour iconIdle;
    juce::Colour gearIconColour;
    juce::Colour controlAccent;
    juce::Colour accent;
    juce::Colour curveFillTop;
    juce::Colour curveFillMid;
    juce::Colour curveFillBottom;
    float curveFillTopAlpha = 0.0f;
    float curveFillMidAlpha = 0.0f;
    float curveFillBottomAlpha = 0.0f;
    float curveFillOpacity = 0.0f;
    juce::Colour subBandCurve;
    juce::Colour controlText;
    juce::Colour controlTextDim;
    juce::Colour controlTextMid;
    juce::Colour segmentFill;
    juce::Colour segmentHoverFill;
    juce::Colour segmentOutline;
    juce::Colour sliderTickDim;
    juce::Colour sliderGhost;
    juce::Colour plotGuide;
    juce::Colour valueTextMuted;
    juce::Colour controlSurface;
    std::array<float, numGhostAlphas> ghostAlphas {}; // opacities of stacked ghost curves
    juce::Colour tooltipBackground;
    juce::Colour tooltipText;
    juce::Colour tooltipRule;
    juce::Colour spectrumBackground;
    juce::Colour gridLine;
    juce::Colour frequencyGridLine;
    juce::Colour spectrumAccent;
    juce::Colour spectrumFillBase;
    juce::Colour spectrumLine;
    juce::Colour spectrumGradientTop;
    juce::Colour spectrumGradientMid;
    juce::Colour spectrumGradientBottom;
    juce::Colour pitchLineColour;
    juce::Colour zoomIconActive;
    juce::Colour spectrumLabel;
    juce::Colour spectrumLabelDim;
    juce::Colour signalFlowBackground;
    juce::Colour signalFlowDetail;
    juce::Colour signalFlowClose;
    juce::Colour rowLabel;
    juce::Colour rowLabelDisabled;
    juce::Colour overlayBackground;
    juce::Colour overlayGlow;
    juce::Colour overlayGlowEnd;
    juce::Colour overlayHeaderText;
    juce::Colour overlayHeaderClose;
    juce::Colour overlayHeaderIcon;
    juce::Colour overlayHeaderIconHover;
    juce::Colour sectionRule;
    juce::Colour scrollTrack;
    juce::Colour scrollThumb;
    SignatureChroma signature {};

    // Roles that name single entries of the signature block.
    juce::Colour bellCurveStroke() const noexcept { return signature[4]; }
    juce::Colour valueDragger() const noexcept { return signature[9]; }
    juce::Colour curveStroke() const noexcept { return signature[14]; }
    juce::Colour sliderDefaultAccent() const noexcept { return signature[15]; }
    juce::Colour sliderFillTop() const noexcept { return signature[16]; }
    juce::Colour sliderFillBottom() const noexcept { return signature[17]; }
    juce::Colour chipAccent() const noexcept { return signature[18]; }
    juce::Colour meterLitTop() const noexcept { return signature[20]; }
    juce::Colour meterLitBottom() const noexcept { return signature[21]; }
    juce::Colour axisTick() const noexcept { return signature[25]; }
    juce::Colour segmentActive() const noexcept { return signature[28]; }
    juce::Colour chipLabel() const noexcept { return signature[29]; }
    juce::Colour navIconIdle() const noexcept { return signature[30]; }
    juce::Colour infoIcon() const noexcept { return signature[32]; }
    juce::Colour subCurve() const noexcept { return signature[34]; }
    juce::Colour subDbLabel() const noexcept { return signature[36]; }
    juce::Colour subSemitoneLabel() const noexcept { return signature[37]; }
    juce::Colour frequencyLabel() const noexcept { return signature[38]; }
    juce::Colour navArrowIdle() const noexcept { return signature[40]; }
    juce::Colour navArrowHover() const noexcept { return signature[41]; }
    juce::Colour sectionTitle() const noexcept { return signature[45]; }
    juce::Colour mixReadout() const noexcept { return signature[49]; }
    juce::Colour navIconHover() const noexcept { return signature[53]; }
    juce::Colour bandGlow() const noexcept { return signature[55]; }
    juce::Colour bandGlowFade() const noexcept { return signature[56]; }
};
} // namespace vandrelith
