/*
 * Checks the conversion between packed ARGB colours and their hex text in both directions. Writing
 * drops the alpha byte and reading six digits fills it with FF, so the round trip feeds opaque
 * colours, which come back unchanged.
 */
#include "gui/toolkit/HueTransform.h"

#include <gtest/gtest.h>

using vandrelith::HueTransform;

TEST (HueTransform, writesTheLowTwentyFourBitsAsSixUpperCaseDigits)
{
    struct Case { juce::uint32 argb; const char* text; };
    const Case cases[] = {
        { 0xFFB3E0EC, "#B3E0EC" },
        { 0xFF00000A, "#00000A" },
        { 0x00FFFFFF, "#FFFFFF" }, // alpha dropped
        { 0x7F000000, "#000000" },
        { 0xFFABCDEF, "#ABCDEF" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (HueTransform::argbToHexString (c.argb), c.text) << std::hex << c.argb;
}

TEST (HueTransform, readsSixHexDigitsAndFallsBackToTheDefaultSignatureOtherwise)
{
    constexpr auto fallback = HueTransform::defaultSignatureArgb;
    struct Case { const char* text; juce::uint32 argb; };
    // Surrounding blanks and a missing # are accepted. What remains must be exactly six hex
    // digits: five, seven, a G, a second # or an inner blank gives the default signature.
    const Case cases[] = {
        { "  #a1b2c3 ", 0xFFA1B2C3 },
        { "A1B2C3", 0xFFA1B2C3 },
        { "#000000", 0xFF000000 },
        { "#A1B2C", fallback },
        { "#A1B2C3D", fallback },
        { "#A1B2G3", fallback },
        { "##A1B2C3", fallback },
        { "#A1 2C3", fallback },
        { "", fallback },
        { "#", fallback },
    };

    for (const auto& c : cases)
        EXPECT_EQ (HueTransform::parseHexToArgb (c.text), c.argb) << "'" << c.text << "'";
}

TEST (HueTransform, aColourSurvivesItsTextForm)
{
    for (const auto argb : { 0xFF000000u, 0xFF123456u, 0xFFB3E0ECu, 0xFFFFFFFFu })
        EXPECT_EQ (HueTransform::parseHexToArgb (HueTransform::argbToHexString (argb)), argb);
}
