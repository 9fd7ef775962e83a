/*
 * Checks that the font files compiled into the program can be used. Each one is loaded from memory
 * as a JUCE typeface, its family and style are compared with a table, and one letter is laid out
 * to see that it has an outline. A swapped or truncated resource would then fail here under its
 * own name.
 */
#include "gui/toolkit/FontData.h"

#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

namespace FontData = vandrelith::FontData;

TEST (FontData, everyEmbeddedFontLoadsAsTheFaceItsResourceNames)
{
    // The resource name is kept as text only for the failure trace; data and size are the embedded
    // bytes themselves.
    struct Case { const char* resource; const char* data; int size; const char* family; const char* style; };
    const Case cases[] = {
        { "InterRegular_otf", FontData::InterRegular_otf, FontData::InterRegular_otfSize, "Inter", "Regular" },
        { "Inter_18ptMedium_ttf", FontData::Inter_18ptMedium_ttf, FontData::Inter_18ptMedium_ttfSize, "Inter", "Medium" },
        { "InterSemiBold_otf", FontData::InterSemiBold_otf, FontData::InterSemiBold_otfSize, "Inter", "SemiBold" },
        { "InterBold_otf", FontData::InterBold_otf, FontData::InterBold_otfSize, "Inter", "Bold" },
        { "InterExtraBold_otf", FontData::InterExtraBold_otf, FontData::InterExtraBold_otfSize, "Inter", "ExtraBold" },
        { "JetBrainsMonoRegular_ttf", FontData::JetBrainsMonoRegular_ttf, FontData::JetBrainsMonoRegular_ttfSize, "JetBrains Mono", "Regular" },
        { "JetBrainsMonoMedium_ttf", FontData::JetBrainsMonoMedium_ttf, FontData::JetBrainsMonoMedium_ttfSize, "JetBrains Mono", "Medium" },
        { "JetBrainsMonoSemiBold_ttf", FontData::JetBrainsMonoSemiBold_ttf, FontData::JetBrainsMonoSemiBold_ttfSize, "JetBrains Mono", "SemiBold" },
        { "JetBrainsMonoBold_ttf", FontData::JetBrainsMonoBold_ttf, FontData::JetBrainsMonoBold_ttfSize, "JetBrains Mono", "Bold" },
        { "JetBrainsMonoExtraBold_ttf", FontData::JetBrainsMonoExtraBold_ttf, FontData::JetBrainsMonoExtraBold_ttfSize, "JetBrains Mono", "ExtraBold" },
        { "CousineRegular_ttf", FontData::CousineRegular_ttf, FontData::CousineRegular_ttfSize, "Cousine", "Regular" },
        { "CousineBold_ttf", FontData::CousineBold_ttf, FontData::CousineBold_ttfSize, "Cousine", "Bold" },
        { "BricolageGrotesqueSemiBold_ttf", FontData::BricolageGrotesqueSemiBold_ttf, FontData::BricolageGrotesqueSemiBold_ttfSize, "Bricolage Grotesque", "SemiBold" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.resource);
        // An assert ends the whole test, so fonts further down the table are not looked at after
        // such a failure. It has to stop here, as the lines below use the data and then the
        // typeface pointer.
        ASSERT_GT (c.size, 0);

        const auto typeface = juce::Typeface::createSystemTypefaceFor (c.data, (size_t) c.size);
        ASSERT_NE (typeface, nullptr);
        // The web font's static instance carries extra words after its family name.
        EXPECT_TRUE (typeface->getName().startsWith (c.family)) << typeface->getName();
        // Spaces are removed first, so a face that calls itself "Semi Bold" matches "SemiBold"
        // too.
        EXPECT_EQ (typeface->getStyle().removeCharacters (" "), c.style);

        // A face that loads but holds no outlines would draw nothing: the letter must have a shape.
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (juce::Font (typeface).withHeight (20.0f), "A", 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        // An empty path has a height of 0, so a letter set at 20 needs only to clear a low bar of
        // 5.
        EXPECT_GT (outline.getBounds().getHeight(), 5.0f);
    }
}
