/*
 * Checks that four mixer colour tokens from the saturation, compression and mix groups equal the
 * opaque border colour 0xFF343842.
 */
#include "gui/toolkit/Tokens.h"

#include <gtest/gtest.h>

using namespace vandrelith::Tokens;

TEST (Tokens, theCellBorderAliasesAreConstantsOfTheBorderColour)
{
    const juce::Colour border (0xFF343842);
    for (const auto& alias : { Mixer::Saturation::crosshairColour, Mixer::Saturation::diagonalColour,
                               Mixer::Compression::identityColour, Mixer::Mix::meterTickColour })
        EXPECT_EQ (alias, border);
}
