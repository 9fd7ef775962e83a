/*
 * Pins the positions of the preset browser's parts, computed by free functions from sizes alone,
 * without creating a component. The shell of 1274 by 1066 yields a panel of 954 by 886, that
 * panel's layout yields a preset list of 712 by 804, and later tests take these sizes as their
 * input. Areas too small for their margins are tried as well, where sizes have to stop at zero.
 * The last two tests turn from rectangles to scroll positions in a list with rows of 44.
 */
#include "presets/browser/BrowserGeometry.h"

#include <gtest/gtest.h>

namespace geometry = plain_preset_manager::gui::presets::geometry;
using juce::Rectangle;

TEST (BrowserGeometry, thePanelAtTheHostsSizeHasTheTopBarListsAndRulesInTheirPlaces)
{
    // The margins come off both sides: 1274 - 2 * 160 = 954 and 1066 - 2 * 90 = 886.
    EXPECT_EQ (geometry::panelBoundsInShell ({ 0, 0, 1274, 1066 }), Rectangle<int> (160, 90, 954, 886));
    // 200 is less than the two side margins of 160, so the width stops at 0 instead of going to
    // -120, while the corner stays put.
    EXPECT_EQ (geometry::panelBoundsInShell ({ 0, 0, 200, 100 }), Rectangle<int> (160, 90, 0, 0));

    const auto layout = geometry::layoutPanel (954, 886);
    struct Case
    {
        const char* name;
        Rectangle<int> actual, expected;
    };
    // Positions are relative to the panel, not the shell. The close-filter and colour-filter
    // buttons share one rectangle, so a change to one place has to be made to both.
    const Case cases[] = {
        { "import", layout.importButton, { 125, 21, 20, 20 } },
        { "create pack", layout.createPackButton, { 160, 21, 20, 20 } },
        { "shop", layout.shopButton, { 145, 846, 20, 20 } },
        { "delete", layout.deleteButton, { 912, 18, 25, 25 } },
        { "save", layout.saveButton, { 866, 18, 25, 25 } },
        { "random", layout.randomButton, { 820, 18, 25, 25 } },
        { "close filter", layout.closeFilterButton, { 774, 18, 25, 25 } },
        { "colour filter", layout.colourFilterButton, { 774, 18, 25, 25 } },
        { "next", layout.nextButton, { 720, 22, 17, 17 } },
        { "previous", layout.previousButton, { 674, 22, 17, 17 } },
        { "search", layout.search, { 235, 2, 426, 58 } },
        { "filter panel", layout.filterPanel, { 594, 10, 175, 44 } },
        { "pack list", layout.packList, { 4, 68, 204, 760 } },
        { "preset list", layout.presetList, { 230, 70, 712, 804 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.actual, c.expected) << c.name;

    struct RuleCase
    {
        const char* name;
        geometry::VerticalRule rule;
        int x, top, bottom;
    };
    // Each rule stands in the middle of the gap between its neighbours, rounded down: save ends at
    // 866 + 25 = 891 and delete starts at 912, so the middle 901.5 becomes 901.
    const RuleCase rules[] = {
        { "A: save | delete", layout.deleteRule, 901, 23, 38 },
        { "B: random | save", layout.saveRule, 855, 23, 38 },
        { "C: filter | random", layout.randomRule, 809, 23, 38 },
        { "D: previous | next", layout.previousNextRule, 705, 24, 37 },
    };
    for (const auto& r : rules)
    {
        EXPECT_EQ (r.rule.x, r.x) << r.name;
        EXPECT_EQ (r.rule.top, r.top) << r.name;
        EXPECT_EQ (r.rule.bottom, r.bottom) << r.name;
    }
    // This one keeps its half: the next button ends at 737 and the filter button starts at 774,
    // with 755.5 between them.
    EXPECT_FLOAT_EQ (layout.filterRuleX, 755.5f);
}

TEST (BrowserGeometry, smallPartsFollowTheirOwnBounds)
{
    const auto swatches = geometry::colourPanelButtons ({ 0, 0, 175, 44 }, 5);
    // Checked first because the loop runs over the returned swatches and would pass with too few.
    // Five of them, 30 wide and 35 apart, end at 174 of 175.
    ASSERT_EQ (swatches.size(), 5u);
    for (size_t i = 0; i < swatches.size(); ++i)
        EXPECT_EQ (swatches[i], Rectangle<int> (4 + 35 * (int) i, 8, 30, 30));

    const auto search = geometry::layoutSearch ({ 0, 0, 426, 58 });
    EXPECT_EQ (search.icon, Rectangle<int> (0, 0, 25, 58));
    // The editor starts 5 after the icon and stops 5 before the right edge: 426 - 5 - 30 = 391.
    EXPECT_EQ (search.editor, Rectangle<int> (30, 10, 391, 38));
    // The icon shrinks to the 8 available; the editor still starts 5 after it, at 13, but has no
    // size left.
    const auto narrow = geometry::layoutSearch ({ 0, 0, 8, 10 });
    EXPECT_EQ (narrow.icon, Rectangle<int> (0, 0, 8, 10));
    EXPECT_EQ (narrow.editor, Rectangle<int> (13, 10, 0, 0));

    // 18 units come off the list's width; 204 is the width of the pack list in the panel layout.
    EXPECT_EQ (geometry::listContentWidth (204), 186);
    EXPECT_EQ (geometry::listContentWidth (19), 1);
    EXPECT_EQ (geometry::listContentWidth (18), 0);
}

TEST (BrowserGeometry, theDialogCardCentresItsInputAndButtons)
{
    const Rectangle<int> overList (0, 0, 712, 804);
    const auto question = geometry::layoutDialog (overList, true);
    EXPECT_EQ (question.card, Rectangle<int> (4, 6, 680, 192));
    // Centred in the card, not in the list: 4 + (680 - 240) / 2 = 224.
    EXPECT_EQ (question.input, Rectangle<int> (224, 102, 240, 36));
    EXPECT_EQ (question.cancelButton, Rectangle<int> (250, 142, 84, 36));
    EXPECT_EQ (question.actionButton, Rectangle<int> (340, 142, 108, 36));

    // Without a question there is a single button, 110 wide and centred alone: 4 + (680 - 110) / 2
    // = 289.
    const auto info = geometry::layoutDialog (overList, false);
    EXPECT_EQ (info.actionButton, Rectangle<int> (289, 142, 110, 36));

    // A short panel: the card never grows past it.
    EXPECT_EQ (geometry::layoutDialog ({ 0, 0, 20, 100 }, true).card, Rectangle<int> (4, 6, 0, 92));
}

TEST (BrowserGeometry, theSaveOverlayHasThreeColumnsOfCardsAtTheHostsSize)
{
    const auto layout = geometry::layoutSaveOverlay ({ 0, 0, 712, 804 });
    EXPECT_EQ (layout.prompt, Rectangle<int> (24, 20, 664, 44));
    // The two buttons and the 12 between them take 208, centred in 712: (712 - 208) / 2 = 252.
    EXPECT_EQ (layout.cancelButton, Rectangle<int> (252, 71, 98, 30));
    EXPECT_EQ (layout.saveButton, Rectangle<int> (362, 71, 98, 30));
    EXPECT_EQ (layout.cardArea, Rectangle<int> (24, 116, 664, 668));

    struct Case
    {
        int index, width;
        Rectangle<int> card;
    };
    // Positions are relative to the card area. Three cards of 186 with gaps of 8 take 574, which
    // leaves (664 - 574) / 2 = 45 on each side; rows are 200 + 8 apart. In a width of 100 the
    // single column starts at 0 rather than at a negative x, and no width at all gives an empty
    // rectangle.
    const Case cases[] = {
        { 0, 664, { 45, 0, 186, 200 } },
        { 2, 664, { 433, 0, 186, 200 } },
        { 3, 664, { 45, 208, 186, 200 } },
        { 9, 664, { 45, 624, 186, 200 } }, // the fourth row starts at 624 of 668: cut off
        { 1, 100, { 0, 208, 186, 200 } },  // narrower than a card: one column
        { 0, 0, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (geometry::packChoiceCardBounds (c.index, c.width), c.card) << c.index << " in " << c.width;
}

TEST (BrowserGeometry, thePresetColourPanelSitsLeftOfTheDotAndKeepsEightUnitsInside)
{
    struct Case
    {
        const char* name;
        juce::Point<int> dot;
        int w, h;
        Rectangle<int> panel;
    };
    // Unhindered, the panel ends at the dot's x and is centred on its y: 600 - 148 = 452 and 300 -
    // 23 = 277. Near the right edge 950 - 148 = 802 is held back to 954 - 8 - 148 = 798. A panel
    // too small for 148 by 46 shrinks the result to what the two margins leave, 100 - 16 = 84 by
    // 40 - 16 = 24.
    const Case cases[] = {
        { "middle", { 600, 300 }, 954, 886, { 452, 277, 148, 46 } },
        { "near the left edge", { 100, 300 }, 954, 886, { 8, 277, 148, 46 } },
        { "near the right edge", { 950, 300 }, 954, 886, { 798, 277, 148, 46 } },
        { "near the top", { 600, 10 }, 954, 886, { 452, 8, 148, 46 } },
        { "near the bottom", { 600, 884 }, 954, 886, { 452, 832, 148, 46 } },
        { "tiny panel", { 50, 50 }, 100, 40, { 8, 8, 84, 24 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (geometry::presetColourPanelBounds (c.dot, c.w, c.h), c.panel) << c.name;
}

TEST (BrowserGeometry, tooltipsGoAboveBelowOrAtAnOffset)
{
    using geometry::TooltipPlacement;
    const Rectangle<int> target (834, 112, 17, 17); // the previous button inside the shell
    // Centred across the target with integer division: 834 + (17 - 220) / 2 = 834 - 101 = 733.
    // Below leaves 18 under the target, above leaves 15 over it.
    EXPECT_EQ (geometry::tooltipTopLeft (target, { 220, 40 }, TooltipPlacement::below), juce::Point<int> (733, 147));
    EXPECT_EQ (geometry::tooltipTopLeft (target, { 220, 40 }, TooltipPlacement::above), juce::Point<int> (733, 57));
    // The offset counts from the target's top left corner, and the tooltip's own size plays no
    // part.
    EXPECT_EQ (geometry::tooltipTopLeft (target, { 100, 40 }, TooltipPlacement::offset, { 80, -15 }), juce::Point<int> (914, 97));
    // Halves round toward zero, also when the tooltip is wider by an odd amount.
    EXPECT_EQ (geometry::tooltipTopLeft ({ 0, 0, 20, 20 }, { 101, 40 }, TooltipPlacement::below), juce::Point<int> (-40, 38));
}

TEST (BrowserGeometry, theLastHeaderAboveTheTopStaysPinnedUntilTheNextPushesItUp)
{
    // These are row indices, so the headers lie at 0, 220 and 396.
    const std::vector<int> headers { 0, 5, 9 }; // rows of 44
    struct Case
    {
        int top;
        std::optional<size_t> header;
        int y;
    };
    // The pinned y is the smaller of the scroll top and the next header's position less one row:
    // at 177 that is min (177, 220 - 44) = 176. The last header has no successor and simply
    // follows the top.
    const Case cases[] = {
        { 0, 0u, 0 },       // at the top: the first header in its own slot
        { 100, 0u, 100 },   // scrolled into the first group: pinned at the top
        { 177, 0u, 176 },   // the next header (at 220) is within a row: pushes it up
        { 219, 0u, 176 },
        { 220, 1u, 220 },   // the next header reached the top: it takes over
        { 300, 1u, 300 },
        { 396, 2u, 396 },
    };
    for (const auto& c : cases)
    {
        const auto pin = geometry::stickyHeaderPin (headers, 44, c.top);
        ASSERT_TRUE (pin.has_value()) << c.top;
        EXPECT_EQ (pin->header, *c.header) << c.top;
        EXPECT_EQ (pin->y, c.y) << c.top;
    }

    // The first header lies at 2 * 44 = 88, still below the top at 40, so there is nothing to pin.
    EXPECT_FALSE (geometry::stickyHeaderPin ({ 2, 6 }, 44, 40).has_value()); // presets above the first header
    EXPECT_FALSE (geometry::stickyHeaderPin ({}, 44, 100).has_value());
}

TEST (BrowserGeometry, scrollingToARowKeepsItBelowThePinnedHeader)
{
    struct Case
    {
        const char* name;
        int row;
        bool header;
        bool sticky;
        int top, visible;
        std::optional<int> newTop;
    };
    // No value means that the view stays where it is. Row 5 lies at 220; with the top also at 220
    // the pinned header covers it, so the view goes back one row to 176. Row 20 lies at 880 and
    // lands under the header at 836, whereas a header row needs no such room.
    const Case cases[] = {
        { "fully visible below the header", 5, false, true, 0, 440, std::nullopt },
        { "hidden under the pinned header", 5, false, true, 220, 440, 176 },
        { "below the view", 20, false, true, 0, 440, 836 },
        { "a header goes to the very top", 20, true, true, 0, 440, 880 },
        { "the first preset row never scrolls above 0", 0, false, true, 100, 440, 0 },
        { "without sticky headers the top row counts", 5, false, false, 220, 440, std::nullopt },
        { "without sticky headers a row goes to the top", 20, false, false, 0, 440, 880 },
        { "no row", -1, false, true, 0, 440, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (geometry::scrollTopToShowRow (c.row, c.header, 44, c.sticky, c.top, c.visible), c.newTop) << c.name;
}
