/*
 * Pins down the colour record that is built from a theme and a hue shift. One table, roleTable(),
 * lists the expected colour of each named role for dark and light, and serves both as the
 * expectation at a shift of zero and as the list of members that sameRecord() compares. The tests
 * then cover how a signature colour becomes a shift between -0.5 and 0.5, and what that shift does
 * to the numbered signature entries: stay fixed, turn in hue, or turn and gain saturation. Colours
 * that come straight from literals are compared exactly, while values that pass through a hue or
 * saturation conversion get a tolerance.
 */
#include "gui/toolkit/ThemeColours.h"

#include <gtest/gtest.h>

#include <cmath>

using vandrelith::Theme;
using vandrelith::ThemeColours;

namespace
{
using Colour = juce::Colour;

Colour argb (juce::uint32 value) { return Colour (value); }
// Replaces the alpha of the literal and does not multiply it, so at (white, 0.5f) is half
// transparent although the literal is opaque.
Colour at (juce::uint32 value, float alpha) { return Colour (value).withAlpha (alpha); }

const auto white = 0xFFFFFFFFu;
const auto black = 0xFF000000u;

Colour signatureLiteral (Theme theme, int entry) { return ThemeColours::signatureLiteral (theme, entry); }

// The pointer to member lets one loop check a role in any record, and `role` names it in the
// failure message. A new role needs a row in the table before either the table test or
// sameRecord() looks at it.
struct RoleCase
{
    const char* role;
    Colour ThemeColours::*member;
    Colour dark;
    Colour light;
};

// The roles with the palettes (dark P0 252528 P1 282B2C P2 white P3 48B8C8; light P0 F5F5F5 P1 F5F5F5
// P2 black P3 2A8FA0) and the accents at the default signature, which turns nothing.
std::vector<RoleCase> roleTable()
{
    // Shorthand for an entry of the signature block by number. Roles written this way are checked
    // for using the right entry; the literals themselves are spot-checked in the first test.
    const auto sd = [] (int k) { return signatureLiteral (Theme::dark, k); };
    const auto sl = [] (int k) { return signatureLiteral (Theme::light, k); };

    // The themes do not mirror each other. The same role may use another entry, as controlAccent
    // does with 53 for dark and 4 for light, or a plain colour on one side only, as gearIconColour
    // does. The spectrum gradient runs through entries 0, 1 and 2 in dark but repeats entry 4 in
    // light, which makes it a single colour there.
    return {
        { "windowBackground", &ThemeColours::windowBackground, argb (0xFF252528), argb (white) },
        { "headerBackground", &ThemeColours::headerBackground, argb (0xFF252528), argb (0xFFF5F5F5) },
        { "widgetBackground", &ThemeColours::widgetBackground, argb (0xFF252528), argb (0xFFF5F5F5) },
        { "mixerBackground", &ThemeColours::mixerBackground, argb (0xFF252528), argb (0xFFF5F5F5) },
        { "modalScrim", &ThemeColours::modalScrim, at (black, 0.7f), at (black, 0.7f) },
        { "headerBottomRule", &ThemeColours::headerBottomRule, sd (52), sl (52) },
        { "panelFill", &ThemeColours::panelFill, argb (0xFF282B2C).brighter (0.05f), argb (0xFFF5F5F5).brighter (0.05f) },
        { "hairline", &ThemeColours::hairline, at (white, 0.08f), at (black, 0.08f) },
        { "headerSeparator", &ThemeColours::headerSeparator, sd (52), sl (52) },
        { "cellBorder", &ThemeColours::cellBorder, argb (0xFF343842), argb (0xFFA4B0B6) },
        { "eqGuideLine", &ThemeColours::eqGuideLine, argb (0xFF343842), argb (0xFFA4B0B6) },
        { "textPrimary", &ThemeColours::textPrimary, at (white, 0.85f), at (black, 0.85f) },
        { "textSecondary", &ThemeColours::textSecondary, at (white, 0.5f), at (black, 0.5f) },
        { "iconColour", &ThemeColours::iconColour, at (white, 0.7f), at (black, 0.7f) },
        { "iconIdle", &ThemeColours::iconIdle, at (white, 0.5f), at (black, 0.5f) },
        { "gearIconColour", &ThemeColours::gearIconColour, sd (30), at (0xFF444D55, 0.5f) },
        { "controlAccent", &ThemeColours::controlAccent, sd (53), sl (4) },
        { "accent", &ThemeColours::accent, argb (0xFF48B8C8), argb (0xFF2A8FA0) },
        { "curveFillTop", &ThemeColours::curveFillTop, sd (0), sl (0) },
        { "curveFillMid", &ThemeColours::curveFillMid, sd (1), sl (1) },
        { "curveFillBottom", &ThemeColours::curveFillBottom, sd (2), sl (2) },
        { "subBandCurve", &ThemeColours::subBandCurve, at (white, 0.15f), at (black, 0.08f) },
        { "controlText", &ThemeColours::controlText, at (white, 0.85f), at (black, 0.85f) },
        { "controlTextDim", &ThemeColours::controlTextDim, at (white, 0.35f), at (black, 0.35f) },
        { "controlTextMid", &ThemeColours::controlTextMid, at (white, 0.5f), at (black, 0.5f) },
        { "segmentFill", &ThemeColours::segmentFill, at (white, 0.08f), at (black, 0.08f) },
        { "segmentHoverFill", &ThemeColours::segmentHoverFill, at (white, 0.15f), at (black, 0.15f) },
        { "segmentOutline", &ThemeColours::segmentOutline, at (white, 0.5f), at (black, 0.5f) },
        { "sliderTickDim", &ThemeColours::sliderTickDim, at (white, 0.04f), at (black, 0.04f) },
        { "sliderGhost", &ThemeColours::sliderGhost, argb (0xFF3F4450), argb (0xFFC6CAD2) },
        { "plotGuide", &ThemeColours::plotGuide, argb (0xFF3F4450), argb (black) },
        { "valueTextMuted", &ThemeColours::valueTextMuted, argb (0xFF72808D), argb (0xFFA4B0B6) },
        { "controlSurface", &ThemeColours::controlSurface, argb (0xFF2E2E2E), argb (0xFFE8E8E8) },
        { "tooltipBackground", &ThemeColours::tooltipBackground, argb (black), argb (white) },
        { "tooltipText", &ThemeColours::tooltipText, argb (white), argb (0xFF202427) },
        { "tooltipRule", &ThemeColours::tooltipRule, sd (51), sl (51) },
        { "spectrumBackground", &ThemeColours::spectrumBackground, argb (0xFF1A1A1A), argb (0xFFD5DBDC) },
        { "gridLine", &ThemeColours::gridLine, sd (50), sl (50) },
        { "frequencyGridLine", &ThemeColours::frequencyGridLine, sd (47), sl (47) },
        { "spectrumAccent", &ThemeColours::spectrumAccent, sd (5), sl (5) },
        { "spectrumFillBase", &ThemeColours::spectrumFillBase, sd (48).withAlpha (0.42f), sl (48).withAlpha (0.35f) },
        { "spectrumLine", &ThemeColours::spectrumLine, sd (4), sl (4) },
        { "spectrumGradientTop", &ThemeColours::spectrumGradientTop, sd (0), sl (4) },
        { "spectrumGradientMid", &ThemeColours::spectrumGradientMid, sd (1), sl (4) },
        { "spectrumGradientBottom", &ThemeColours::spectrumGradientBottom, sd (2), sl (4) },
        { "pitchLineColour", &ThemeColours::pitchLineColour, sd (8).withAlpha (0.62f), sl (8).withAlpha (0.62f) },
        { "zoomIconActive", &ThemeColours::zoomIconActive, argb (0xFF48B8C8), argb (0xFF2A8FA0) },
        { "spectrumLabel", &ThemeColours::spectrumLabel, sd (38), sl (38) },
        { "spectrumLabelDim", &ThemeColours::spectrumLabelDim, argb (0xFF35465E), argb (0xFFA4B0B6) },
        { "signalFlowBackground", &ThemeColours::signalFlowBackground, argb (0xFF161616), argb (white) },
        { "signalFlowDetail", &ThemeColours::signalFlowDetail, argb (0xFF1C3238), argb (0xFFE2E4E5) },
        { "signalFlowClose", &ThemeColours::signalFlowClose, argb (0xFFD9D9D9), argb (0xFF526067) },
        { "rowLabel", &ThemeColours::rowLabel, argb (0xFFBBC4C8), argb (0xFF4C5A61) },
        { "rowLabelDisabled", &ThemeColours::rowLabelDisabled, argb (0xFF383838), argb (0xFFD0D0D0) },
        { "overlayBackground", &ThemeColours::overlayBackground, argb (0xFF252528), argb (0xFFF5F5F5) },
        { "overlayGlow", &ThemeColours::overlayGlow, sd (10).withAlpha (0.5f), sl (10) },
        { "overlayGlowEnd", &ThemeColours::overlayGlowEnd, sd (10).withAlpha (0.0f), sl (10).withAlpha (0.0f) },
        { "overlayHeaderText", &ThemeColours::overlayHeaderText, sd (44), sl (44) },
        { "overlayHeaderClose", &ThemeColours::overlayHeaderClose, argb (0xFFD9D9D9), argb (white) },
        { "overlayHeaderIcon", &ThemeColours::overlayHeaderIcon, sd (42), at (0xFFD5DADD, 0.6f) },
        { "overlayHeaderIconHover", &ThemeColours::overlayHeaderIconHover, sd (43), argb (0xFFD4F1F7) },
        { "sectionRule", &ThemeColours::sectionRule, argb (0xFF383838), argb (0xFFA4B0B6) },
        { "scrollTrack", &ThemeColours::scrollTrack, argb (0xFF313135), argb (0xFFDCDDE1) },
        { "scrollThumb", &ThemeColours::scrollThumb, argb (0xFF434956), argb (0xFFACB2BD) },
    };
}

// Compares two built records with each other: of each table row only the member pointer is used,
// and the expected colours are ignored. The floats are compared exactly, which suits records that
// should come from the same calculation.
bool sameRecord (const ThemeColours& a, const ThemeColours& b)
{
    for (const auto& c : roleTable())
        if (a.*(c.member) != b.*(c.member))
            return false;

    return a.signature == b.signature && a.ghostAlphas == b.ghostAlphas && a.curveFillTopAlpha == b.curveFillTopAlpha
           && a.curveFillOpacity == b.curveFillOpacity;
}

// Hue as a fraction of a full turn, the same unit as the shift.
float hueOf (Colour c) { return c.getHue(); }
} // namespace

TEST (ThemeColours, everyRoleOfBothThemesFollowsItsTableAtTheDefaultSignature)
{
    // A shift of zero leaves the accents unturned, so the comparisons below can be exact.
    const auto dark = ThemeColours::build (Theme::dark, 0.0f);
    const auto light = ThemeColours::build (Theme::light, 0.0f);

    for (const auto& c : roleTable())
    {
        EXPECT_EQ (dark.*(c.member), c.dark) << c.role << " (dark)";
        EXPECT_EQ (light.*(c.member), c.light) << c.role << " (light)";
    }

    // The alphas for the three stops of the curve fill and its overall opacity. Dark has a full
    // top and a reduced opacity; light has it the other way round, with 0.45 at the top and 1.0
    // overall.
    struct Floats { float topAlpha, midAlpha, bottomAlpha, opacity; };
    const Floats darkFloats { 1.0f, 0.6f, 0.0f, 0.75f }, lightFloats { 0.45f, 0.6f, 0.0f, 1.0f };
    for (const auto& [record, expected] : { std::pair (dark, darkFloats), std::pair (light, lightFloats) })
    {
        EXPECT_EQ (record.curveFillTopAlpha, expected.topAlpha);
        EXPECT_EQ (record.curveFillMidAlpha, expected.midAlpha);
        EXPECT_EQ (record.curveFillBottomAlpha, expected.bottomAlpha);
        EXPECT_EQ (record.curveFillOpacity, expected.opacity);
    }

    // Samples from the per-index alphas, which differ between the themes: index 1 is 0.3 in dark
    // and 0.1 in light.
    EXPECT_EQ (dark.ghostAlphas[1], 0.3f);
    EXPECT_EQ (dark.ghostAlphas[29], 1.0f);
    EXPECT_EQ (light.ghostAlphas[1], 0.1f);
    EXPECT_EQ (light.ghostAlphas[22], 0.04f);

    // The signature block holds the literals; the named entries point into it.
    EXPECT_EQ (dark.signature[0], argb (0xFF96EFFF));
    // Fully transparent, yet the comparison still covers the colour channels, so transparent black
    // would not pass.
    EXPECT_EQ (dark.signature[56], argb (0x00FFFFFF));
    EXPECT_EQ (light.signature[25], argb (0x800B7A92));
    // These accessors read from the signature block, so they should return its literals while
    // nothing is turned.
    EXPECT_EQ (dark.sliderFillTop(), argb (0xFF93D0CF));
    EXPECT_EQ (light.chipAccent(), argb (0x400A7A92));
    EXPECT_EQ (dark.navIconHover(), argb (0xFFB3E0EC));
}

TEST (ThemeColours, theHueShiftIsTheSignaturesHueAgainstTheDefaultWrappedAndNoneForGreys)
{
    const auto defaultHue = hueOf (argb (0xFFB3E0EC));
    EXPECT_NEAR (defaultHue, 0.535f, 0.001f);

    // The shift is the signature's hue minus the default's, taken the short way round. Adding 0.6
    // to 0.535 gives 1.135, which is the hue 0.135, and 0.135 - 0.535 = -0.4. Greys have no
    // meaningful hue, so they give 0; a saturation of 0.04 still counts as grey, even with a hue
    // of 0.9 set. The hue of -0.015 in the last case is wrapped to 0.985 by fromHSV.
    struct Case { const char* name; Colour signature; float shift; };
    const Case cases[] = {
        { "default", argb (0xFFB3E0EC), 0.0f },
        { "white", argb (white), 0.0f },
        { "black", argb (black), 0.0f },
        { "mid grey", argb (0xFF808080), 0.0f },
        { "near grey (saturation 0.04)", Colour::fromHSV (0.9f, 0.04f, 0.8f, 1.0f), 0.0f },
        { "hue + 0.2", Colour::fromHSV (defaultHue + 0.2f, 0.6f, 0.8f, 1.0f), 0.2f },
        { "hue + 0.6 wraps to -0.4", Colour::fromHSV (defaultHue + 0.6f - 1.0f, 0.6f, 0.8f, 1.0f), -0.4f },
        { "hue - 0.45", Colour::fromHSV (defaultHue - 0.45f, 0.6f, 0.8f, 1.0f), -0.45f },
        { "hue + 0.45", Colour::fromHSV (defaultHue + 0.45f - 1.0f, 0.6f, 0.8f, 1.0f), 0.45f },
    };

    for (const auto& c : cases)
    {
        const auto shift = ThemeColours::signatureHueShift (c.signature.getARGB());
        // The signature is stored with 8 bits per channel, so its hue comes back slightly rounded.
        EXPECT_NEAR (shift, c.shift, 0.004f) << c.name;
        EXPECT_GE (shift, -0.5f) << c.name;
        EXPECT_LE (shift, 0.5f) << c.name;
    }
}

TEST (ThemeColours, aShiftTurnsTheRotatedAccentsAndLeavesFixedOnesAndThePaletteAlone)
{
    for (const auto theme : { Theme::dark, Theme::light })
    {
        // The unturned record supplies the literals that the turned ones are compared with.
        const auto designed = ThemeColours::build (theme, 0.0f);

        // Both directions and the half turn at the end of the range, where the saturation raise
        // reaches its maximum.
        for (const auto shift : { 0.25f, -0.4f, 0.5f })
        {
            const auto turned = ThemeColours::build (theme, shift);

            for (int k = 0; k < ThemeColours::numSignatureEntries; ++k)
            {
                const auto literal = designed.signature[(size_t) k];
                const auto now = turned.signature[(size_t) k];
                // The rule for each entry comes from ThemeColours itself. The loop therefore
                // checks that build() follows that rule for each number, not that a given number
                // has a particular rule.
                switch (ThemeColours::signatureShiftRule (k))
                {
                    case ThemeColours::ShiftRule::fixed:
                        EXPECT_EQ (now, literal) << "fixed entry " << k;
                        break;
                    case ThemeColours::ShiftRule::rotated:
                        // Exact equality holds because the expectation turns the same literal by
                        // the same amount with the same call; turning an already turned colour
                        // would add rounding.
                        EXPECT_EQ (now, literal.withRotatedHue (shift)) << "entry " << k;
                        break;
                    case ThemeColours::ShiftRule::rotatedWithRaisedSaturation:
                    {
                        // The raise is 0.22 scaled by twice the size of the shift, at most 1: a
                        // shift of -0.4 adds 0.22 x 0.8 = 0.176. The sum is capped at full
                        // saturation.
                        const auto raised = std::min (literal.getSaturation() + 0.22f * std::min (2.0f * std::abs (shift), 1.0f), 1.0f);
                        EXPECT_NEAR (now.getSaturation(), raised, 0.01f) << "entry " << k;
                        // Holds only for literals below full saturation, since the cap leaves no
                        // room above 1. Keep that in mind when giving this rule to another entry.
                        EXPECT_GT (now.getSaturation(), literal.getSaturation()) << "entry " << k;
                        break;
                    }
                }
            }

            EXPECT_EQ (turned.textPrimary, designed.textPrimary);
            EXPECT_EQ (turned.windowBackground, designed.windowBackground);
            // Not a signature entry, but it turns too: it is derived from the palette's accent,
            // which it equals at a shift of zero.
            EXPECT_EQ (turned.zoomIconActive, designed.accent.withRotatedHue (shift));
            // The role has to take the turned entry, not the literal, and the entry number depends
            // on the theme.
            EXPECT_EQ (turned.controlAccent, theme == Theme::dark ? turned.signature[53] : turned.signature[4]);
        }
    }

    // A value that is neither dark nor light must build the dark record. The shift of 0.1 makes
    // the comparison cover turned accents as well.
    const Theme anythingElse = static_cast<Theme> (2);
    EXPECT_TRUE (sameRecord (ThemeColours::build (anythingElse, 0.1f), ThemeColours::build (Theme::dark, 0.1f)));

    // Below 1e-5 nothing turns: the designed palette comes back bit for bit.
    EXPECT_TRUE (sameRecord (ThemeColours::build (Theme::light, 5.0e-6f), ThemeColours::build (Theme::light, 0.0f)));
}

TEST (ThemeColours, theSaturationRaiseGrowsWithTheShiftAndIsFullFromHalfATurn)
{
    // Entry 24 is one whose saturation is raised. Its own saturation is the starting point to
    // which each case adds its raise.
    const auto literal = signatureLiteral (Theme::dark, 24);
    const auto s = literal.getSaturation();
    // The raise is 0.44 per unit of shift and ignores the sign: 0.1 gives 0.044, -0.25 gives 0.11,
    // and 0.5 gives the full 0.22.
    struct Case { float shift; float raise; };
    for (const auto& c : { Case { 0.1f, 0.044f }, Case { -0.25f, 0.11f }, Case { 0.5f, 0.22f } })
        EXPECT_NEAR (ThemeColours::build (Theme::dark, c.shift).signature[24].getSaturation(), std::min (s + c.raise, 1.0f), 0.01f)
            << c.shift;
}
