/*
 * Builds a full colour record from a theme and a hue shift. signatureHueShift turns a chosen
 * signature colour into that shift, and makeSignatureChroma applies each accent's shift rule to
 * the literal table. build then runs recipe for the palette-based colours, sets the theme's own
 * values and calls applySignature for the colours that follow the accents. The order matters:
 * recipe clears the whole record, and the light theme overwrites some of what applySignature
 * wrote. No state is kept between calls.
 */
#include "gui/toolkit/ThemeColours.h"

#include "gui/toolkit/HueTransform.h"

#include <cmath>

namespace vandrelith
{
namespace
{
    using Rule = ThemeColours::ShiftRule;

    // One accent in both themes. The two literals share one rule, so an entry cannot be fixed in
    // one theme and turned in the other.
    struct ChromaLiteral
    {
        // Packed as 0xAARRGGBB. Not every accent is opaque: entry 18 has alpha 0x40, and entry 56
        // is fully transparent in the dark theme.
        juce::uint32 dark;
        juce::uint32 light;
        Rule rule;
    };

    // Short names keep the table in columns. Entries are reached by position from applySignature,
    // build and the accessors in the header, so inserting or moving a row recolours whatever reads
    // the shifted indices.
    constexpr auto R = Rule::rotated;
    constexpr auto F = Rule::fixed;
    constexpr auto S = Rule::rotatedWithRaisedSaturation;

    // The designed accents, dark and light; the default signature colour reproduces them exactly.
    constexpr ChromaLiteral chromaLiterals[ThemeColours::numSignatureEntries] = {
        { 0xFF96EFFF, 0xFF0A7A92, R }, // 0
        { 0xFF50D5E6, 0xFF328A9A, R }, // 1
        { 0xFF28A0A0, 0xFF0A7A92, R }, // 2
        { 0xFF599BB6, 0xFF599BB6, R }, // 3
        { 0xFFB3E0EC, 0xFF0A7A92, R }, // 4
        { 0xFF4ECFCA, 0xFF0A7A92, R }, // 5
        { 0xFFDDEEF6, 0xFFFFFFFF, R }, // 6
        { 0xFFA0D9E8, 0xFF8CD9E6, R }, // 7
        { 0xFFAFFEFF, 0xFF0A7A92, R }, // 8
        { 0xFFA7E4F4, 0xFF0A7A92, R }, // 9
        { 0xFF6CE9FF, 0xFF328A9A, R }, // 10
        { 0xFFAFD9EC, 0xFF0A7A92, R }, // 11
        { 0xFFDCF5FF, 0xFFDCF5FF, R }, // 12
        { 0xFFBAC2C7, 0xFF8C9DA5, F }, // 13
        { 0xFFB3E0EC, 0xFF0A7A92, R }, // 14
        { 0xFF82FFFD, 0xFF0A7A92, R }, // 15
        { 0xFF93D0CF, 0xFF0A7A92, R }, // 16
        { 0xFF264C57, 0xFFA4B0B6, R }, // 17
        { 0x40A4E2ED, 0x400A7A92, R }, // 18
        { 0xFFA8FFFE, 0xFF0A7A92, R }, // 19
        { 0xFF92F0F2, 0xFF2ABBD5, R }, // 20
        { 0xFF23404B, 0xFFC6CED2, R }, // 21
        { 0xFF5DD0CE, 0xFF0A7A92, F }, // 22
        { 0xFFE8F9FF, 0xFF0A7A92, R }, // 23
        { 0xFF58525B, 0xFFC1D6DC, S }, // 24
        { 0xFF808F92, 0x800B7A92, R }, // 25
        { 0xFFBAC3C7, 0xFFBAC3C7, F }, // 26
        { 0xFFA5E0EF, 0xFF0A7A92, R }, // 27
        { 0xFF4F6773, 0xFF0A7A92, R }, // 28
        { 0xFFD5DFE4, 0xFF566267, R }, // 29
        { 0xFF75808C, 0xFFA5AEB6, R }, // 30
        { 0xFF8C9497, 0xFF5C676B, R }, // 31
        { 0xFFA4E2ED, 0xFF0A7A92, R }, // 32
        { 0xFF5C6D74, 0x660A7A92, R }, // 33
        { 0xFF72808D, 0xFF9DA1A5, R }, // 34
        { 0xFFBBC4C8, 0xFF4C5A61, R }, // 35
        { 0xFFD5EBF6, 0xFF0A7A92, R }, // 36
        { 0xFF8ABBBF, 0xFF0A7A92, R }, // 37
        { 0xFFBAC3C7, 0xFF549DAD, R }, // 38
        { 0xFFBAC3C7, 0xFF526067, R }, // 39
        { 0xFF5E6F76, 0xFFA5AEB6, R }, // 40
        { 0xFFA4E2ED, 0xFF444950, R }, // 41
        { 0xFFBAC3C7, 0x5754646B, R }, // 42
        { 0xFFA4E2ED, 0xFF445156, R }, // 43
        { 0xFFDDEEF6, 0xFFFFFFFF, F }, // 44
        { 0xFFC1D0D7, 0xFF0A7A92, R }, // 45
        { 0xFF5E6F76, 0x660A7A92, R }, // 46
        { 0xFF242424, 0xFFF4F5F6, R }, // 47
        { 0xFF364964, 0xFF0A7A92, R }, // 48
        { 0xFF4C5261, 0xFF4C5261, F }, // 49
        { 0xFF353841, 0xFFCDCFD5, F }, // 50
        { 0xFF242424, 0xFFE7EAEB, R }, // 51
        { 0xFF303239, 0xFFCDCFD5, R }, // 52
        { 0xFFB3E0EC, 0xFF2D3639, R }, // 53
        { 0xFFCCCCCC, 0xFF4E5760, S }, // 54
        { 0xFFFFFFFF, 0xFF0A7A92, R }, // 55
        { 0x00FFFFFF, 0xFFF5F5F5, F }, // 56
    };

    // One opacity per ghost curve; index 0 is invisible. recipe installs this set for both themes,
    // and build then swaps in the light one where needed.
    constexpr std::array<float, ThemeColours::numGhostAlphas> darkGhostAlphas {
        0.0f, 0.3f, 0.4f, 0.5f, 0.8f, 0.9f, 1.0f, 1.0f, 0.8f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.2f,
        0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.8f, 1.0f, 0.4f, 0.45f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f
    };

    constexpr std::array<float, ThemeColours::numGhostAlphas> lightGhostAlphas {
        0.0f, 0.1f, 0.12f, 0.14f, 0.18f, 0.2f, 0.24f, 0.24f, 0.2f, 0.18f, 0.14f, 0.12f, 0.1f, 0.08f, 0.08f,
        0.08f, 0.1f, 0.12f, 0.14f, 0.18f, 0.2f, 0.24f, 0.04f, 0.06f, 0.08f, 0.12f, 0.14f, 0.18f, 0.22f, 0.24f
    };

    // Below this the shift is treated as none, so the default signature gives the literals bit for bit.
    constexpr float noShift = 1.0e-5f;

    bool shifts (float hueShift) noexcept { return std::abs (hueShift) >= noShift; }

    // Skips the trip through HSB when there is no shift, because converting to floats and back
    // could change a channel by a step. Alpha is kept in either case.
    juce::Colour rotate (juce::Colour colour, float hueShift)
    {
        return shifts (hueShift) ? colour.withRotatedHue (hueShift) : colour;
    }

    const juce::Colour white { 0xFFFFFFFF };
    const juce::Colour black { 0xFF000000 };

    /** The curve fills take the first three accents; the themes differ in the top alpha and the opacity. */
    void setCurveFills (ThemeColours& colours, const ThemeColours::SignatureChroma& s, float topAlpha, float opacity)
    {
        colours.curveFillTop = s[0];
        colours.curveFillMid = s[1];
        colours.curveFillBottom = s[2];
        colours.curveFillTopAlpha = topAlpha;
        colours.curveFillMidAlpha = 0.6f;
        colours.curveFillBottomAlpha = 0.0f;
        colours.curveFillOpacity = opacity;
    }
} // namespace

// Values follow the member order of Palette: background, surface, ink, accent, popup, shadow.
// recipe reads the first four.
Palette Palette::dark()
{
    return { juce::Colour (0xFF252528), juce::Colour (0xFF282B2C), juce::Colour (0xFFFFFFFF),
             juce::Colour (0xFF48B8C8), juce::Colour (0xFF1E1916), juce::Colour (0xFF000000) };
}

Palette Palette::light()
{
    return { juce::Colour (0xFFF5F5F5), juce::Colour (0xFFF5F5F5), juce::Colour (0xFF000000),
             juce::Colour (0xFF2A8FA0), juce::Colour (0xFFF0F0F0), juce::Colour (0xFF1F2687) };
}

juce::Colour ThemeColours::signatureLiteral (Theme theme, int entry)
{
    // The index must be 0 to 56. The assertion works in debug builds only; the lookup itself has
    // no bounds check.
    jassert (entry >= 0 && entry < numSignatureEntries);
    const auto& literal = chromaLiterals[entry];
    return juce::Colour (theme == Theme::light ? literal.light : literal.dark);
}

ThemeColours::ShiftRule ThemeColours::signatureShiftRule (int entry)
{
    jassert (entry >= 0 && entry < numSignatureEntries);
    return chromaLiterals[entry].rule;
}

ThemeColours::SignatureChroma ThemeColours::makeSignatureChroma (Theme theme, float hueShift)
{
    SignatureChroma chroma;

    for (int entry = 0; entry < numSignatureEntries; ++entry)
    {
        const auto literal = signatureLiteral (theme, entry);
        auto& colour = chroma[(size_t) entry];

        switch (signatureShiftRule (entry))
        {
            case Rule::fixed:
                colour = literal;
                break;

            case Rule::rotated:
                colour = rotate (literal, hueShift);
                break;

            case Rule::rotatedWithRaisedSaturation:
                // The lift grows with the shift and peaks at 0.22 for half a turn. Entry 24 in the
                // dark theme has saturation 9/91, about 0.10; a shift of 0.25 adds 0.22 x 0.5 =
                // 0.11 and gives about 0.21. Without a shift the literal is taken as it is.
                if (shifts (hueShift))
                {
                    // A turned hue on a dull colour reads as grey: lift its saturation with the turn.
                    const auto raised = literal.getSaturation() + 0.22f * std::min (2.0f * std::abs (hueShift), 1.0f);
                    colour = literal.withRotatedHue (hueShift).withSaturation (std::min (raised, 1.0f));
                }
                else
                {
                    colour = literal;
                }
                break;
        }
    }

    return chroma;
}

float ThemeColours::signatureHueShift (juce::uint32 signatureArgb)
{
    const juce::Colour signature (signatureArgb);
    if (signature.getSaturation() < 0.05f)
        return 0.0f;

    // Hues run from 0 to 1 around a circle, so the plain difference can be almost a full turn.
    // Taking the short way, 0.7 becomes -0.3 and -0.6 becomes 0.4, which also keeps the saturation
    // lift in proportion to the real turn.
    auto shift = signature.getHue() - juce::Colour (HueTransform::defaultSignatureArgb).getHue();
    if (shift > 0.5f)
        shift -= 1.0f;
    else if (shift < -0.5f)
        shift += 1.0f;
    return shift;
}

// Must run before anything else writes to the record: the reset drops every earlier value, the
// stored accents included. Fields not set here stay at their defaults until applySignature or
// build fills them.
void ThemeColours::recipe (const Palette& palette, float alpha)
{
    *this = ThemeColours();

    // withAlpha replaces the ink's alpha, so the fields made from it are strengths of one colour:
    // 0.85 for primary text, 0.5 for secondary text, 0.08 for hairlines.
    const auto ink = palette.ink;

    windowBackground = palette.background;
    headerBackground = palette.background;
    widgetBackground = palette.background;
    mixerBackground = palette.background;
    modalScrim = black.withAlpha (0.7f);
    // Moves each channel a little towards white: the dark surface's red goes from 40 to 50, while
    // the light surface's 245 stays 245 after rounding down.
    panelFill = palette.surface.brighter (0.05f);
    hairline = ink.withAlpha (0.08f);
    cellBorder = palette.background;
    eqGuideLine = palette.background;
    textPrimary = ink.withAlpha (0.85f);
    textSecondary = ink.withAlpha (0.5f);
    iconColour = ink.withAlpha (0.7f);
    iconIdle = ink.withAlpha (0.5f);
    accent = palette.accent;
    subBandCurve = ink.withAlpha (alpha);
    controlText = ink.withAlpha (0.85f);
    controlTextDim = ink.withAlpha (0.35f);
    controlTextMid = ink.withAlpha (0.5f);
    segmentFill = ink.withAlpha (0.08f);
    segmentHoverFill = ink.withAlpha (0.15f);
    segmentOutline = ink.withAlpha (0.5f);
    sliderTickDim = ink.withAlpha (0.04f);

    // From here on the values suit the dark theme. build replaces each of them for light, so a
    // literal added here also needs a light value there unless both themes share it.
    sliderGhost = juce::Colour (0xFF3F4450);
    plotGuide = juce::Colour (0xFF3F4450);
    valueTextMuted = juce::Colour (0xFF72808D);
    controlSurface = juce::Colour (0xFF2E2E2E);
    ghostAlphas = darkGhostAlphas;
    tooltipBackground = black;
    tooltipText = white;
    spectrumBackground = juce::Colour (0xFF1A1A1A);
    spectrumLabelDim = juce::Colour (0xFF35465E);
    signalFlowBackground = juce::Colour (0xFF161616);
    signalFlowDetail = juce::Colour (0xFF1C3238);
    signalFlowClose = juce::Colour (0xFFD9D9D9);
    rowLabel = juce::Colour (0xFFBBC4C8);
    rowLabelDisabled = juce::Colour (0xFF383838);
    overlayBackground = juce::Colour (0xFF252528);
    overlayHeaderClose = juce::Colour (0xFFD9D9D9);
    scrollTrack = juce::Colour (0xFF313135);
    scrollThumb = juce::Colour (0xFF434956);
}

// Needs the output of recipe, since sectionRule is copied from rowLabelDisabled. A caller that
// wants other values for the fields written here must set them afterwards.
void ThemeColours::applySignature (ThemeColours& colours, float alpha, const SignatureChroma& chroma)
{
    juce::ignoreUnused (alpha); // no entry derived here takes the recipe alpha

    colours.signature = chroma;
    const auto& s = colours.signature;

    colours.headerBottomRule = s[52];
    colours.headerSeparator = s[52];
    colours.tooltipRule = s[51];
    colours.gridLine = s[50];
    colours.frequencyGridLine = s[47];
    colours.spectrumAccent = s[5];
    colours.spectrumLine = s[4];
    colours.spectrumGradientTop = s[0];
    colours.spectrumGradientMid = s[1];
    colours.spectrumGradientBottom = s[2];
    colours.pitchLineColour = s[8].withAlpha (0.62f);
    colours.spectrumLabel = s[38];
    colours.overlayGlow = s[10].withAlpha (0.5f);
    // The same accent at zero alpha, so a gradient between the two changes only in opacity.
    colours.overlayGlowEnd = s[10].withAlpha (0.0f);
    colours.overlayHeaderText = s[44];
    colours.overlayHeaderIcon = s[42];
    colours.overlayHeaderIconHover = s[43];
    colours.sectionRule = colours.rowLabelDisabled;
}

ThemeColours ThemeColours::build (Theme theme, float hueShift)
{
    const auto light = theme == Theme::light;
    // Any value other than light becomes dark here, matching the branch below.
    const auto chroma = makeSignatureChroma (light ? Theme::light : Theme::dark, hueShift);
    const auto& s = chroma;

    ThemeColours colours;

    if (! light)
    {
        constexpr float alpha = 0.15f;
        colours.recipe (Palette::dark(), alpha);
        colours.headerBackground = juce::Colour (0xFF252528);
        colours.modalScrim = black.withAlpha (0.7f);
        // recipe made the cell lines equal to the background, where they would not show; the dark
        // theme gives them their own grey.
        colours.cellBorder = juce::Colour (0xFF343842);
        colours.eqGuideLine = juce::Colour (0xFF343842);

        applySignature (colours, alpha, chroma);

        colours.gearIconColour = s[30];
        colours.controlAccent = s[53];
        colours.spectrumFillBase = s[48].withAlpha (0.42f);
        setCurveFills (colours, s, 1.0f, 0.75f);
        // Only this field gets the turned palette accent; the accent field keeps the palette's own
        // hue.
        colours.zoomIconActive = rotate (Palette::dark().accent, hueShift);
        return colours;
    }

    constexpr float alpha = 0.08f;
    colours.recipe (Palette::light(), alpha);
    colours.windowBackground = white;
    colours.headerBackground = juce::Colour (0xFFF5F5F5);
    colours.modalScrim = black.withAlpha (0.7f);
    colours.cellBorder = juce::Colour (0xFFA4B0B6);
    colours.eqGuideLine = juce::Colour (0xFFA4B0B6);
    colours.gearIconColour = juce::Colour (0xFF444D55).withAlpha (0.5f);
    colours.controlAccent = s[4];
    colours.sliderGhost = juce::Colour (0xFFC6CAD2);
    colours.plotGuide = black;
    colours.valueTextMuted = juce::Colour (0xFFA4B0B6);
    colours.controlSurface = juce::Colour (0xFFE8E8E8);
    colours.ghostAlphas = lightGhostAlphas;
    colours.tooltipBackground = white;
    colours.tooltipText = juce::Colour (0xFF202427);
    colours.spectrumBackground = juce::Colour (0xFFD5DBDC);
    colours.spectrumLabelDim = juce::Colour (0xFFA4B0B6);
    colours.signalFlowBackground = white;
    colours.signalFlowDetail = juce::Colour (0xFFE2E4E5);
    colours.signalFlowClose = juce::Colour (0xFF526067);
    colours.rowLabel = juce::Colour (0xFF4C5A61);
    colours.rowLabelDisabled = juce::Colour (0xFFD0D0D0);
    colours.overlayBackground = juce::Colour (0xFFF5F5F5);
    colours.overlayHeaderClose = white;
    colours.scrollTrack = juce::Colour (0xFFDCDDE1);
    colours.scrollThumb = juce::Colour (0xFFACB2BD);

    // Has to come before the lines below, which replace the glow, header icons, section rule and
    // spectrum gradient it writes. Moved to the end, it would bring back the shared values.
    applySignature (colours, alpha, chroma);

    colours.overlayGlow = s[10];
    colours.overlayGlowEnd = s[10].withAlpha (0.0f);
    // Plain literals, so in light these two icon colours do not turn with the signature colour,
    // unlike the dark ones from entries 42 and 43.
    colours.overlayHeaderIcon = juce::Colour (0xFFD5DADD).withAlpha (0.6f);
    colours.overlayHeaderIconHover = juce::Colour (0xFFD4F1F7);
    colours.sectionRule = juce::Colour (0xFFA4B0B6);
    colours.spectrumFillBase = s[48].withAlpha (0.35f);
    setCurveFills (colours, s, 0.45f, 1.0f);
    // Three equal stops make the gradient one flat colour.
    colours.spectrumGradientTop = s[4];
    colours.spectrumGradientMid = s[4];
    colours.spectrumGradientBottom = s[4];
    colours.zoomIconActive = rotate (Palette::light().accent, hueShift);
    return colours;
}
} // namespace vandrelith
