/*
 * Checks how a tooltip bar shortens, measures and paints its text, and what its two icons do with
 * clicks and colours. Each test builds a rig of its own, writes the text and the open page into
 * the UI state, and has the bar bring its metrics up to date before it reads them. The text checks
 * use the resulting string, line count and heights; the others paint the bar into an image and
 * count pixels near an expected colour. Bounds are in pixels, so the scaled rigs multiply unit
 * sizes by their scale.
 */
#include "gui/shell/TooltipBar.h"
#include "gui/support/EditorHarness.h"
#include "gui/support/ImageProbe.h"
#include "gui/support/Pointer.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Tokens.h"
#include "processor/UIState.h"

#include <gtest/gtest.h>

using namespace vandrelith;
using vandrelith::test::EditorHarness;

namespace
{
const juce::String ellipsis = juce::String::charToString (0x2026);

const juce::String longText = "Set the minimum detectable frequency for the auto pitch engine, so that the tracker ignores "
                              "rumble below it; lower values follow deeper notes but react more slowly to every change "
                              "of pitch, and very low values may lock onto noise instead of the played note itself. "
                              "Raise it for instruments that never go that deep, so that the tracker settles sooner and "
                              "stays on the note, and lower it again for the deepest five-string basses and synth sub lines.";

// The harness is declared before the bar because the bar is built from its context and must be
// destroyed before it.
struct BarTest
{
    // Only the width follows the scale: 1000 pixels at 1.0 and 1500 at 1.5, while the height stays
    // 28.
    explicit BarTest (float scale = 1.0f) : h (scale) { bar.setBounds (0, 0, (int) std::lround (1000 * scale), 28); }

    // Sets the page before the text, as it decides whether the wide or the narrow layout applies.
    // Asking for the metrics here lets a test read them without painting first.
    void show (const juce::String& text, int page = 0)
    {
        h.getUiState().set (UIState::ACTIVE_SETTINGS_SOURCE, page);
        h.getUiState().set (UIState::TOOLTIP_TEXT, text);
        bar.ensureTooltipMetrics();
    }

    /** Every laid-out line of the shown text, as the bar would draw it, fits the text area. */
    bool everyLineFits (float textWidth) const
    {
        juce::AttributedString attributed;
        attributed.setJustification (juce::Justification::centred);
        attributed.append (bar.displayText, h.lookAndFeel.cachedFontForSpec (Tokens::TooltipBar::kTooltip));
        juce::TextLayout layout;
        layout.createLayout (attributed, textWidth);
        // The hundredth of a pixel absorbs float rounding in the line widths.
        for (const auto& line : layout)
            if (line.getLineBoundsX().getLength() > textWidth + 0.01f)
                return false;
        // A fresh layout must also break into as many lines as the bar counted, or its height
        // would belong to a different wrapping.
        return layout.getNumLines() == bar.lineCount;
    }

    EditorHarness h;
    TooltipBar bar { h.context };
};
} // namespace

TEST (TooltipBar, aLongTextEndsInAnEllipsisWithinTheLinesTheBarHolds)
{
    for (const auto scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        BarTest t (scale);

        t.show ("Open preset browser");
        EXPECT_EQ (t.bar.displayText, "Open preset browser");
        EXPECT_EQ (t.bar.lineCount, 1);
        EXPECT_FLOAT_EQ (t.bar.heightInUnits(), 28.0f);

        // Full width: two lines at most, the last ending in the ellipsis.
        t.show (longText);
        // Without its last character, the ellipsis, the shown text must be an unchanged beginning
        // of the source.
        EXPECT_TRUE (t.bar.displayText.endsWith (ellipsis));
        EXPECT_TRUE (longText.startsWith (t.bar.displayText.dropLastCharacters (1).trimEnd()));
        EXPECT_EQ (t.bar.lineCount, 2);
        // The text area is the width less two 40-unit margins: 1000 - 80 = 920 pixels at scale 1.0
        // and 1380 at 1.5.
        EXPECT_TRUE (t.everyLineFits (920.0f * scale));
        // The text height is in pixels and the bar's height in units, hence the division; 4 units
        // must remain around the text.
        EXPECT_GE (t.bar.heightInUnits(), t.bar.textHeight / scale + 4.0f - 0.01f);

        // A page open: the narrow bar's fixed height takes the lines that fit it.
        t.show (longText, 2);
        EXPECT_TRUE (t.bar.displayText.endsWith (ellipsis));
        // The narrow width is rounded to whole pixels before the margins come off: 616 - 80 = 536
        // at scale 1.0, and 924 - 120 = 804 at 1.5.
        EXPECT_TRUE (t.everyLineFits ((float) std::lround (616.1359f * scale) - 80.0f * scale));
        // Text centred one unit too high loses that unit above and leaves it below, so it stays
        // inside only if it is at least 2 units lower than the bar.
        EXPECT_LE (t.bar.textHeight, (TooltipBar::narrowHeight - 2.0f) * scale) << "drawn one unit above the centre, unclipped";
        EXPECT_GE (t.bar.lineCount, 1);
        EXPECT_FLOAT_EQ (t.bar.heightInUnits(), 28.7f);
    }
}

TEST (TooltipBar, aWordLongerThanTheBarIsShortenedUntilItFits)
{
    BarTest t;
    // 330 characters without a blank, so there is no word boundary to cut at and the word itself
    // must be split.
    const auto word = juce::String::repeatedString ("Subharmonic", 30);
    t.show (word);
    EXPECT_TRUE (t.bar.displayText.endsWith (ellipsis));
    EXPECT_LT (t.bar.displayText.length(), word.length());
    EXPECT_TRUE (t.everyLineFits (920.0f));

    // Blanks before the cut are dropped before the ellipsis.
    t.show (juce::String::repeatedString ("a ", 1000));
    EXPECT_FALSE (t.bar.displayText.dropLastCharacters (1).endsWithChar (' '));
}

TEST (TooltipBar, withoutTextOnlyTheBackgroundAndTheRuleArePainted)
{
    BarTest t;
    t.show ({});
    EXPECT_TRUE (t.bar.displayText.isEmpty());
    EXPECT_EQ (t.bar.lineCount, 0);

    const auto& colours = t.h.lookAndFeel.getColours();
    const auto image = vandrelith::test::paintToImage (t.bar);
    // Leaves out the side margins with the icons and the bottom two rows, so all 920 x 26 = 23920
    // pixels must be plain background.
    const auto textArea = juce::Rectangle<int> (40, 0, 920, 26);
    EXPECT_EQ (vandrelith::test::countPixelsNear (image, colours.tooltipBackground, 2, textArea), textArea.getWidth() * textArea.getHeight());

    t.show ("Open preset browser");
    const auto withText = vandrelith::test::paintToImage (t.bar);
    // The wide tolerance of 40 also catches the softened edges of the letters.
    EXPECT_GT (vandrelith::test::countPixelsNear (withText, colours.tooltipText, 40, textArea), 20);

    // A bar narrower than its two 40-unit margins shows no text.
    t.bar.setSize (70, 28);
    const auto narrow = vandrelith::test::paintToImage (t.bar);
    // At 70 pixels the margins overlap by 10: the text would start at 40 and end at 30. The probe
    // covers just that strip.
    EXPECT_EQ (vandrelith::test::countPixelsNear (narrow, colours.tooltipText, 40, { 30, 0, 10, 26 }), 0);
}

TEST (TooltipBar, theCloseIconSwitchesTooltipsOffAndTheInfoIconTakesNoClicks)
{
    BarTest t;
    // Starts switched on, so that the false read at the end can only come from the click.
    t.h.getUiState().set (UIState::SHOW_TOOLTIPS, true);

    EXPECT_EQ (t.bar.infoButton.getBounds(), juce::Rectangle<int> (0, 7, 32, 14));
    EXPECT_EQ (t.bar.closeButton.getBounds(), juce::Rectangle<int> (968, 10, 32, 8));
    // (16, 14) is the middle of the info icon's bounds, as (984, 14) below is the middle of the
    // close icon's.
    EXPECT_EQ (t.bar.getComponentAt (16, 14), nullptr) << "the bar and its info icon let clicks through";

    vandrelith::test::DesktopPointer pointer (t.bar);
    pointer.click ({ 984, 14 });
    EXPECT_FALSE (static_cast<bool> (t.h.getUiState().get (UIState::SHOW_TOOLTIPS)));
}

TEST (TooltipBar, aThemeChangeRecoloursBothIcons)
{
    BarTest t;
    // The icon is drawn at the button's idle alpha over the bar.
    const auto infoPixels = [&] (juce::Colour colour)
    {
        // Takes the background anew at each call, so after the theme change the old icon colour is
        // sought as it would look on the new bar.
        const auto shown = t.h.lookAndFeel.getColours().tooltipBackground.overlaidWith (colour.withAlpha (0.85f));
        return vandrelith::test::countPixelsNear (vandrelith::test::paintToImage (t.bar), shown, 12, t.bar.infoButton.getBounds());
    };

    const auto darkInfo = t.h.lookAndFeel.getColours().infoIcon();
    EXPECT_GT (infoPixels (darkInfo), 5);

    t.h.lookAndFeel.applyPrefs ({ 1, 0xFFB3E0EC });
    t.bar.setTheme (Theme::light);
    const auto lightInfo = t.h.lookAndFeel.getColours().infoIcon();
    // The themes' icon colours must lie well apart, or the tolerance of 12 could take one for the
    // other and the zero count below would mean little.
    ASSERT_GT (vandrelith::test::channelDistance (darkInfo, lightInfo), 30);
    EXPECT_GT (infoPixels (lightInfo), 5);
    EXPECT_EQ (infoPixels (darkInfo), 0);
}
