/*
 * Tests how LookAndFeel turns font specs into typefaces and scaled fonts, preferences into
 * colours, and a slider into ticks. Family and weight choose a slot, the slot chooses an embedded
 * face, and the UI scale sets the height. The faces are shared across the process, with a default
 * standing in for one that cannot be loaded. The slider test renders to an image and counts pixels
 * near the theme's colours in chosen regions.
 */
#include "gui/toolkit/EmbeddedTypefaces.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Tokens.h"
#include "gui/support/ImageProbe.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vandrelith;

TEST (LookAndFeelTypefaces, eachFamilyAndWeightMapsToItsFaceAndUnknownOnesThrow)
{
    struct Case { int family, weight, slot; };
    // Family 1 starts at slot 5, so weight 2 gives 5 + 2 = 7. Family 2 has two faces: weights 3
    // and 4 take slot 11, the others here slot 10. Family 3 has one face, whatever the weight.
    const Case cases[] = {
        { 0, 0, 0 }, { 0, 1, 1 }, { 0, 2, 2 }, { 0, 3, 3 }, { 0, 4, 4 },
        { 7, 2, 2 },                                         // any other family is Inter
        { 1, 0, 5 }, { 1, 2, 7 }, { 1, 4, 9 },
        { 2, 0, 10 }, { 2, 1, 10 }, { 2, 2, 10 }, { 2, 3, 11 }, { 2, 4, 11 }, { 2, 9, 10 },
        { 3, 0, 12 }, { 3, 2, 12 }, { 3, 7, 12 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (LookAndFeel::typefaceSlotForSpec ({ c.family, c.weight, 10.0f, 0.0f }), c.slot)
            << "family " << c.family << " weight " << c.weight;

    LookAndFeel lnf;
    // Simply adding these weights to the family's first slot would go wrong: family 1 with weight
    // 5 gives slot 10, which belongs to family 2, and family 0 with weight -1 gives no slot. They
    // must throw instead of picking a wrong face.
    for (const auto& [family, weight] : { std::pair (1, 5), std::pair (0, -1), std::pair (0, 5), std::pair (9, 7) })
    {
        try
        {
            lnf.cachedFontForSpec ({ family, weight, 10.0f, 0.0f });
            ADD_FAILURE() << "family " << family << " weight " << weight << " did not throw";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ (e.what(), "vandrelith::Fonts: requested typeface not loaded");
        }
    }
}

TEST (LookAndFeelTypefaces, everyEmbeddedFaceLoadsIntoItsSlot)
{
    struct Case { const char* family; const char* style; };
    // The order is the slot numbering that typefaceSlotForSpec returns, so moving a face means
    // changing both tables.
    const Case slots[LookAndFeel::numTypefaces] = {
        { "Inter", "Regular" }, { "Inter", "Medium" }, { "Inter", "SemiBold" }, { "Inter", "Bold" }, { "Inter", "ExtraBold" },
        { "JetBrains Mono", "Regular" }, { "JetBrains Mono", "Medium" }, { "JetBrains Mono", "SemiBold" },
        { "JetBrains Mono", "Bold" }, { "JetBrains Mono", "ExtraBold" },
        { "Cousine", "Regular" }, { "Cousine", "Bold" },
        { "Bricolage Grotesque", "SemiBold" },
    };

    LookAndFeel lnf;
    for (int slot = 0; slot < LookAndFeel::numTypefaces; ++slot)
    {
        const auto typeface = lnf.getTypeface (slot);
        ASSERT_NE (typeface, nullptr) << slot;
        EXPECT_TRUE (typeface->getName().startsWith (slots[slot].family)) << slot << ": " << typeface->getName();
        // Blanks are removed so that "Semi Bold" and "SemiBold" count as the same style.
        EXPECT_EQ (typeface->getStyle().removeCharacters (" "), slots[slot].style) << slot;
    }
}

TEST (LookAndFeelTypefaces, aFaceThatCannotBeLoadedIsReplacedByTheDefaultAndLoggedOnce)
{
    struct CountingLogger : juce::Logger
    {
        void logMessage (const juce::String& message) override { lines.add (message); }
        juce::StringArray lines;
    } logger;
    // The current logger is global, so the one in place is remembered and put back.
    auto* previous = juce::Logger::getCurrentLogger();
    juce::Logger::setCurrentLogger (&logger);

    const char garbage[] = "this is not a font file at all";
    const EmbeddedTypefaces::Face damaged { "Damaged-Test.ttf", garbage, sizeof (garbage) };
    const auto first = EmbeddedTypefaces::load (damaged);
    const auto second = EmbeddedTypefaces::load (damaged);
    const auto missing = EmbeddedTypefaces::load ({ "Missing-Test.ttf", nullptr, 0 });
    // Restored before the first ASSERT, which could leave the test early while the global pointer
    // still referred to this local logger.
    juce::Logger::setCurrentLogger (previous);

    for (const auto& typeface : { first, second, missing })
        ASSERT_NE (typeface, nullptr);

    // Three loads give two lines: the second try of the damaged face is silent, while the missing
    // one has a name of its own and is reported.
    ASSERT_EQ (logger.lines.size(), 2);
    EXPECT_TRUE (logger.lines[0].contains ("Damaged-Test.ttf"));
    EXPECT_TRUE (logger.lines[1].contains ("Missing-Test.ttf"));

    // A font made from the stand-in lays out text like any other (the system's fonts decide its glyphs).
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (first).withHeight (12.0f), "Sub", 0.0f, 0.0f);
    EXPECT_GE (glyphs.getBoundingBox (0, -1, true).getWidth(), 0.0f);
}

TEST (LookAndFeelTypefaces, theFacesLoadOnceForTheProcessOnAThreadOfTheirOwnAndEveryEditorSharesThem)
{
    // The host's first editor call waits for nothing the plug-in could load as it loaded: every
    // look-and-feel takes the faces loaded in the background, the same objects, however many editors.
    EmbeddedTypefaces::loadInBackground();
    EmbeddedTypefaces::loadInBackground(); // once a process
    const auto& loaded = EmbeddedTypefaces::shared();
    LookAndFeel first, second;
    for (int slot = 0; slot < LookAndFeel::numTypefaces; ++slot)
    {
        ASSERT_NE (loaded[(size_t) slot], nullptr) << slot;
        EXPECT_EQ (first.getTypeface (slot), loaded[(size_t) slot]) << slot;
        EXPECT_EQ (second.getTypeface (slot), loaded[(size_t) slot]) << slot;
    }
}

TEST (LookAndFeelFonts, aStyleBecomesAFontAtTheScaleWithTrackingAsAFractionOfItsSize)
{
    LookAndFeel lnf;
    // At scale 2 the preset name's 14.75 becomes 29.5 and the button label's 11 becomes 22.
    // Tracking is a fraction of the height, 0.9 / 14.75, and so does not change with the scale.
    lnf.setUiScale (2.0f);

    const auto presetName = lnf.cachedFontForSpec (Tokens::Header::kPresetName);
    EXPECT_FLOAT_EQ (presetName.getHeight(), 29.5f);
    EXPECT_FLOAT_EQ (presetName.getExtraKerningFactor(), 0.9f / 14.75f);
    // Slot 8 is the bold JetBrains Mono in the slot table above.
    EXPECT_EQ (presetName.getTypefacePtr(), lnf.getTypeface (8));

    const auto button = lnf.cachedFontForSpec (Tokens::Typography::kButtonLabel);
    EXPECT_FLOAT_EQ (button.getHeight(), 22.0f);
    EXPECT_EQ (button.getExtraKerningFactor(), 0.0f);

    EXPECT_EQ (lnf.cachedFontForSpec (Tokens::Header::kPresetName), presetName);

    lnf.setUiScale (1.5f);
    // The same spec was cached at scale 2, so a cache that ignored the scale would return 29.5
    // here and not 22.125.
    const auto rescaled = lnf.cachedFontForSpec (Tokens::Header::kPresetName);
    EXPECT_FLOAT_EQ (rescaled.getHeight(), 14.75f * 1.5f);
}

TEST (LookAndFeelFonts, theButtonFontShrinksToSixTenthsOfASmallButton)
{
    LookAndFeel lnf;
    juce::TextButton button;
    // Height 10 gives 0.6 x 10 = 6. Height 30 would give 18 but stops at the normal 11.
    EXPECT_FLOAT_EQ (lnf.getTextButtonFont (button, 10).getHeight(), 6.0f);
    EXPECT_FLOAT_EQ (lnf.getTextButtonFont (button, 30).getHeight(), 11.0f);

    juce::Label label;
    label.setFont (juce::Font (17.0f));
    EXPECT_FLOAT_EQ (lnf.getLabelFont (label).getHeight(), 17.0f);
}

TEST (LookAndFeelPrefs, preferencesRebuildTheColoursOnlyWhenTheyChange)
{
    LookAndFeel lnf;
    EXPECT_EQ (lnf.getTheme(), 0);
    EXPECT_EQ (lnf.getColours().controlAccent, ThemeColours::build (Theme::dark, 0.0f).controlAccent);
    EXPECT_EQ (lnf.findColour (juce::ResizableWindow::backgroundColourId), juce::Colour (0xFF252528));

    // The same preferences again touch nothing, not even a colour set since.
    lnf.setColour (juce::ResizableWindow::backgroundColourId, juce::Colours::red);
    // These values equal what a new LookAndFeel starts with, so the call is no change and the red
    // set above survives.
    lnf.applyPrefs ({ 0, 0xFFB3E0EC });
    EXPECT_EQ (lnf.findColour (juce::ResizableWindow::backgroundColourId), juce::Colours::red);

    const juce::uint32 orange = 0xFFFF8800;
    lnf.applyPrefs ({ 0, orange });
    EXPECT_EQ (lnf.getColours().controlAccent,
               ThemeColours::build (Theme::dark, ThemeColours::signatureHueShift (orange)).controlAccent);
    // The rebuild has overwritten the red. The dark background is the same as before, so the new
    // signature colour moved the accent and not this colour.
    EXPECT_EQ (lnf.findColour (juce::ResizableWindow::backgroundColourId), juce::Colour (0xFF252528));

    lnf.applyPrefs ({ 1, orange });
    EXPECT_EQ (lnf.getTheme(), 1);
    EXPECT_EQ (lnf.findColour (juce::ResizableWindow::backgroundColourId), juce::Colours::white);
    EXPECT_EQ (lnf.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::defaultText),
               lnf.getColours().textPrimary);
}

TEST (LookAndFeelSliders, theTickRowColourIdsReadOpaqueBlackUntilASliderSetsThem)
{
    LookAndFeel lnf;
    juce::Slider slider;
    slider.setLookAndFeel (&lnf);
    for (const auto id : { 0x2000013, 0x2000014, 0x2000015 })
    {
        // JUCE's findColour also falls back to black for an id that was never set, so this check
        // is what proves the colour is registered.
        EXPECT_TRUE (lnf.isColourSpecified (id));
        EXPECT_EQ (slider.findColour (id), juce::Colours::black);
    }
    for (const auto id : { juce::Slider::backgroundColourId, juce::Slider::trackColourId, juce::Slider::thumbColourId,
                           juce::Slider::textBoxOutlineColourId })
        EXPECT_TRUE (lnf.findColour (id).isTransparent());
    slider.setLookAndFeel (nullptr);
}

TEST (LookAndFeelSliders, aHorizontalSliderIsDrawnAsTicksWithTheThumbInTheAccentColour)
{
    LookAndFeel lnf;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&lnf);
    slider.setRange (0.0, 1.0);
    // Half of the range puts the thumb near x = 100 on a slider 200 wide; the regions counted
    // below are laid out around that point.
    slider.setValue (0.5);
    slider.setBounds (0, 0, 200, 20);

    const auto image = vandrelith::test::paintToImage (slider);
    const auto visibleIn = [] (juce::Colour wanted)
    {
        // Skips faint pixels, then compares the colour without its alpha. The margin of 24 leaves
        // room for blending at tick edges.
        return [wanted] (juce::Colour c) { return c.getAlpha() > 100 && vandrelith::test::channelDistance (c.withAlpha (1.0f), wanted) < 24; };
    };
    const auto& colours = lnf.getColours();
    // Regions are x, y, width and height: the thumb is sought from 97 to 103, the fill from 80 to
    // 97 and the unfilled ticks from 150 to 200.
    EXPECT_GT (vandrelith::test::countPixels (image, visibleIn (colours.sliderDefaultAccent()), { 97, 0, 6, 20 }), 10);
    EXPECT_GT (vandrelith::test::countPixels (image, visibleIn (colours.sliderFillTop()), { 80, 0, 17, 20 }), 10);
    EXPECT_GT (vandrelith::test::countPixels (image, visibleIn (colours.sliderGhost), { 150, 0, 50, 20 }), 10);
    // Starts at 110, clear of the thumb, to show that the fill does not continue past the value.
    EXPECT_EQ (vandrelith::test::countPixels (image, visibleIn (colours.sliderFillTop()), { 110, 0, 90, 20 }), 0);
    slider.setLookAndFeel (nullptr);
}
