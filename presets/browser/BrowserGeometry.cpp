/*
 * Works out where the preset browser's parts go, as plain arithmetic on pixel sizes. The functions
 * keep no state and take what they need as arguments, so they can be called in any order. Those
 * for panels, dialogs and cards cut up a given area or place parts at fixed distances in it. The
 * row functions near the end work in content coordinates, where row n starts at n * rowHeight and
 * viewTop is the scroll position.
 */
#include "presets/browser/BrowserGeometry.h"

namespace plain_preset_manager::gui::presets::geometry
{
PanelLayout layoutPanel (int w, int h)
{
    PanelLayout layout;
    layout.importButton = { 125, 21, 20, 20 };
    layout.createPackButton = { 160, 21, 20, 20 };
    layout.shopButton = { 145, h - 40, 20, 20 };

    // The top bar fills from its right end.
    juce::Rectangle<int> row (235, 18, w - 252, 25);
    constexpr int gap = 21;
    layout.deleteButton = row.removeFromRight (25);
    row.removeFromRight (gap);
    layout.saveButton = row.removeFromRight (25);
    row.removeFromRight (gap);
    layout.randomButton = row.removeFromRight (25);
    row.removeFromRight (gap);
    layout.closeFilterButton = row.removeFromRight (25);
    row.removeFromRight (gap);
    row.removeFromRight (12);
    layout.nextButton = row.removeFromRight (25).reduced (4);
    row.removeFromRight (gap);
    layout.previousButton = row.removeFromRight (25).reduced (4);
    row.removeFromRight (gap);

    // The two buttons share one slot, so showing both would put one over the other.
    layout.colourFilterButton = layout.closeFilterButton;
    layout.search = { 235, 2, row.getRight() - 223, 58 };
    layout.filterPanel = { layout.colourFilterButton.getX() - 180, 10, 175, 44 };
    layout.packList = { 4, 68, 204, h - 126 };
    layout.presetList = { 230, 70, w - 242, h - 82 };

    const auto between = [] (juce::Rectangle<int> left, juce::Rectangle<int> right, juce::Rectangle<int> span, int inset)
    {
        return VerticalRule { (left.getRight() + right.getX()) / 2, span.getY() + inset, span.getBottom() - inset };
    };

    layout.deleteRule = between (layout.saveButton, layout.deleteButton, layout.deleteButton, 5);
    layout.saveRule = between (layout.randomButton, layout.saveButton, layout.saveButton, 5);
    layout.randomRule = between (layout.colourFilterButton, layout.randomButton, layout.randomButton, 5);
    layout.previousNextRule = between (layout.previousButton, layout.nextButton, layout.nextButton, 2);
    // A float keeps the half pixel: at w = 1000 this is (783 + 820) * 0.5 = 801.5.
    layout.filterRuleX = (float) (layout.nextButton.getRight() + layout.colourFilterButton.getX()) * 0.5f;
    return layout;
}

juce::Rectangle<int> panelBoundsInShell (juce::Rectangle<int> shell)
{
    return shell.reduced (160, 90);
}

std::vector<juce::Rectangle<int>> colourPanelButtons (juce::Rectangle<int> panelLocalBounds, int count)
{
    auto area = panelLocalBounds.reduced (4, 8);
    std::vector<juce::Rectangle<int>> buttons;
    // Each button takes a 35 pixel strip, 5 of them gap. withSize keeps it at 30 by 30 even where
    // less is left: in a panel 175 wide the fifth finds 27 pixels and still spans 144 to 174.
    for (int i = 0; i < count; ++i)
        buttons.push_back (area.removeFromLeft (35).withSize (30, 30));
    return buttons;
}

SearchLayout layoutSearch (juce::Rectangle<int> local)
{
    const auto iconWidth = juce::jmin (25, local.getWidth());
    return { local.withWidth (iconWidth),
             { local.getX() + iconWidth + 5, local.getY() + 10,
               juce::jmax (0, local.getWidth() - iconWidth - 10), juce::jmax (0, local.getHeight() - 20) } };
}

DialogLayout layoutDialog (juce::Rectangle<int> local, bool withCancelButton)
{
    DialogLayout layout;
    const auto cardWidth = juce::jmax (0, local.getWidth() - 32);
    const auto cardHeight = juce::jmax (0, juce::jmin (local.getHeight(), 200) - 8);
    layout.card = { local.getX() + 4, local.getY() + 6, cardWidth, cardHeight };
    // Centred across the card, 18 pixels below its middle. The progress bar is centred on the same
    // height, so it takes the input's place and not a row of its own.
    layout.input = { layout.card.getX() + (cardWidth - 240) / 2, layout.card.getY() + (cardHeight - 36) / 2 + 18, 240, 36 };
    layout.progressBar = { layout.card.getX() + 48, layout.input.getCentreY() - 6, juce::jmax (0, cardWidth - 96), 12 };

    const auto centre = layout.card.getX() + cardWidth / 2;
    const auto buttonY = local.getY() + 142;
    if (withCancelButton)
    {
        layout.cancelButton = { centre - 94, buttonY, 84, 36 };
        layout.actionButton = { centre - 4, buttonY, 108, 36 };
    }
    else
    {
        layout.actionButton = { centre - 55, buttonY, 110, 36 };
    }
    return layout;
}

SaveOverlayLayout layoutSaveOverlay (juce::Rectangle<int> local)
{
    SaveOverlayLayout layout;
    auto inner = local.reduced (24, 20);
    layout.prompt = inner.removeFromTop (44);
    const auto buttonRow = inner.removeFromTop (44);
    const auto centre = inner.getX() + inner.getWidth() / 2;
    layout.cancelButton = { centre - 104, buttonRow.getY() + 7, 98, 30 };
    layout.saveButton = { centre + 6, buttonRow.getY() + 7, 98, 30 };
    inner.removeFromTop (8);
    layout.cardArea = inner;
    return layout;
}

juce::Rectangle<int> packChoiceCardBounds (int index, int cardAreaWidth)
{
    if (cardAreaWidth <= 0)
        return {};

    constexpr int columnStep = 194, rowStep = 208;
    // A step is a card of 186 plus a gap of 8; the added 8 makes up for the last column needing no
    // gap. A width of 600 gives 608 / 194 = 3 columns and an offset of 13, so index 4 lands at x
    // 207, y 208. At least one column keeps the divisions by columns valid.
    const auto columns = juce::jmax (1, (cardAreaWidth + 8) / columnStep);
    const auto offset = juce::jmax (0, (cardAreaWidth + 8 - columns * columnStep) / 2);
    return { offset + (index % columns) * columnStep, (index / columns) * rowStep, 186, 200 };
}

juce::Rectangle<int> presetColourPanelBounds (juce::Point<int> p, int w, int h)
{
    const auto width = juce::jmin (148, juce::jmax (0, w - 16));
    const auto height = juce::jmin (46, juce::jmax (0, h - 16));
    // The panel's right edge goes to p.x and its middle to p.y, unless that breaks the margin of 8
    // pixels to the view's edges. With w = 700 and p.x = 690, x stays 542; with p.x = 50 it
    // becomes 8. In a view too small for the full size the panel shrinks and starts at 8.
    const auto x = juce::jmax (8, juce::jmin (p.x - 148, juce::jmax (148, w - 16) - 140));
    const auto y = juce::jmax (8, juce::jmin (p.y - 23, juce::jmax (46, h - 16) - 38));
    return { x, y, width, height };
}

juce::Point<int> tooltipTopLeft (juce::Rectangle<int> target,
                                 juce::Point<int> size,
                                 TooltipPlacement placement,
                                 juce::Point<int> offset)
{
    const auto centredX = target.getX() + (target.getWidth() - size.x) / 2;
    switch (placement)
    {
        case TooltipPlacement::above: return { centredX, target.getY() - size.y - 15 };
        case TooltipPlacement::below: return { centredX, target.getBottom() + 18 };
        case TooltipPlacement::offset: break;
    }
    return target.getPosition() + offset;
}

std::optional<StickyPin> stickyHeaderPin (const std::vector<int>& headerRows, int rowHeight, int viewTop)
{
    std::optional<size_t> candidate;
    // headerRows has to be in ascending order, since the loop stops at the first header below the
    // top. With headers at rows 0 and 5, rowHeight 20 and viewTop 90, the second header at 100
    // pushes the first up to 80; at viewTop 100 it is pinned itself. The pin holds an index into
    // headerRows, not a row.
    for (size_t i = 0; i < headerRows.size(); ++i)
    {
        const auto y = headerRows[i] * rowHeight;
        if (y <= viewTop)
        {
            candidate = i;
            continue;
        }

        // The first header below the top: once it comes within a row, it pushes the pinned one up.
        if (candidate.has_value() && y < viewTop + rowHeight)
            return StickyPin { *candidate, y - rowHeight };
        break;
    }

    if (candidate.has_value())
        return StickyPin { *candidate, viewTop };
    return std::nullopt;
}

std::optional<int> scrollTopToShowRow (int row, bool rowIsHeader, int rowHeight, bool stickyHeaders, int viewTop, int viewHeight)
{
    if (row < 0)
        return std::nullopt;

    auto y = row * rowHeight;
    // A row under the pinned header counts as hidden. With rowHeight 20 and viewTop 100, row 5 at
    // 100 asks for a scroll to 80, while row 6 at 120 can stay. The row count isn't known here, so
    // the answer may lie beyond the last scroll position.
    if (y >= viewTop + (stickyHeaders ? rowHeight : 0) && viewTop + viewHeight >= y + rowHeight)
        return std::nullopt;

    // Keep the pinned header's space free above a preset row.
    if (stickyHeaders && ! rowIsHeader)
        y = juce::jmax (0, y - rowHeight);
    return y;
}

RowSpan rowsInView (int viewTop, int viewHeight, int rowHeight, int rowCount)
{
    if (rowHeight < 1 || rowCount < 1 || viewHeight < 1)
        return {};

    const auto first = juce::jlimit (0, rowCount, juce::jmax (0, viewTop) / rowHeight);
    const auto bottom = juce::jmax (0, viewTop + viewHeight);
    // Rounded up so that a row cut by the lower edge is included; end itself is not in the span. A
    // view from 30 to 80 with rowHeight 20 gives 1 to 4, that is rows 1, 2 and 3.
    const auto end = juce::jlimit (first, rowCount, (bottom + rowHeight - 1) / rowHeight);
    return { first, end };
}

int listContentWidth (int listWidth)
{
    return listWidth < 19 ? 0 : listWidth - 18;
}
} // namespace plain_preset_manager::gui::presets::geometry
