/*
 * Shows a long list through a small set of row components, kept in a map by row index. setRows
 * only stores the count, the headers and the factory; updateContentSize must follow, as it gives
 * the content its height and leads to applyRowBounds. Scrolling and resizing end in applyRowBounds
 * too, which compares the rows wanted at the current view position with those built, deletes the
 * leftovers and builds what is new. The content's own resized() calls back into it as well, so it
 * has to give the same result when run twice in a row.
 */
#include "presets/browser/ScrollableList.h"

#include "presets/browser/BrowserGeometry.h"
#include "presets/browser/BrowserLook.h"

#include <algorithm>

namespace plain_preset_manager::gui::presets
{
ScrollableList::ScrollableList (int rowHeightToUse, bool headersStick)
    : rowHeight (rowHeightToUse), stickyHeaders (headersStick)
{
    setLookAndFeel (&lookAndFeel);
    setScrollBarsShown (true, false);
    setScrollBarThickness (12);
    setViewedComponent (&content, false);
}

ScrollableList::~ScrollableList()
{
    // The rows, the content and the look-and-feel are members, destroyed before the Viewport base,
    // so the base must let go of them here first.
    clearRows();
    setViewedComponent (nullptr, false);
    setLookAndFeel (nullptr);
}

void ScrollableList::setRows (int count, std::vector<int> headers, RowFactory makeRow)
{
    clearRows();
    rowCount = juce::jmax (0, count);
    headerRows = std::move (headers);
    rowFactory = std::move (makeRow);
}

void ScrollableList::deleteBuiltRows()
{
    // Points at one of the rows deleted below, so it is reset before it can dangle.
    stickyHeader = nullptr;
    // Out of the content first: a row's destructor may still look at its parent.
    for (auto& [index, row] : built)
        content.removeChildComponent (row.get());
    built.clear();
}

void ScrollableList::clearRows()
{
    deleteBuiltRows();
    headerRows.clear();
    rowFactory = nullptr;
    rowCount = 0;
}

juce::Component* ScrollableList::getRow (int index) const
{
    const auto found = built.find (index);
    return found != built.end() ? found->second.get() : nullptr;
}

juce::Component* ScrollableList::showRow (int index)
{
    if (! juce::isPositiveAndBelow (index, rowCount))
        return nullptr;

    scrollToPresetRow (index);
    return getRow (index);
}

bool ScrollableList::isHeaderRow (int index) const
{
    // Works only because setRows requires ascending headers; an unsorted list would miss some of
    // them.
    return std::binary_search (headerRows.begin(), headerRows.end(), index);
}

void ScrollableList::updateContentSize()
{
    const auto width = geometry::listContentWidth (getWidth());
    // The content is at least as tall as the view: 3 rows of 40 in a view of 300 give 300, not
    // 120.
    const auto height = juce::jmax (getHeight(), rowCount * rowHeight);
    // setSize does nothing for an unchanged size, so when ten rows are replaced by ten others they
    // have to be placed directly.
    if (content.getWidth() != width || content.getHeight() != height)
        content.setSize (width, height); // places the rows through the content's resized()
    else
        applyRowBounds();
}

void ScrollableList::applyRowBounds()
{
    const auto width = content.getWidth();
    if (width < 1 || rowCount == 0 || rowFactory == nullptr)
    {
        deleteBuiltRows();
        return;
    }

    const auto viewTop = getViewPositionY();
    const auto span = geometry::rowsInView (viewTop, getViewHeight(), rowHeight, rowCount);

    auto pinnedRow = -1, pinnedY = 0;
    if (stickyHeaders)
    {
        if (const auto pin = geometry::stickyHeaderPin (headerRows, rowHeight, viewTop))
        {
            pinnedRow = headerRows[pin->header];
            pinnedY = pin->y;
        }
    }

    // The pinned header's own position may lie above the view, so it is kept although the span
    // leaves it out.
    const auto isWanted = [&] (int row) { return (row >= span.first && row < span.end) || row == pinnedRow; };
    for (auto it = built.begin(); it != built.end();)
    {
        if (isWanted (it->first))
        {
            ++it;
            continue;
        }
        if (stickyHeader == it->second.get())
            stickyHeader = nullptr;
        content.removeChildComponent (it->second.get());
        it = built.erase (it);
    }

    const auto place = [&] (int row, int y) -> juce::Component*
    {
        // The lookup adds an empty slot for a new row. When the factory returns nothing the slot
        // is erased again, so the map holds no null rows and the next pass asks the factory once
        // more.
        auto& slot = built[row];
        if (slot == nullptr)
        {
            slot = rowFactory (row);
            if (slot == nullptr)
            {
                built.erase (row);
                return nullptr;
            }
            slot->setBounds (0, y, width, rowHeight); // before it shows: no move of a showing row
            content.addAndMakeVisible (*slot);
        }
        else
        {
            slot->setBounds (0, y, width, rowHeight); // nothing happens when it is already there
        }
        return slot.get();
    };

    // The pinned row is left to the call below; placing it here as well would move it twice in
    // each pass.
    for (auto row = span.first; row < span.end; ++row)
        if (row != pinnedRow)
            place (row, row * rowHeight);

    stickyHeader = pinnedRow >= 0 ? place (pinnedRow, pinnedY) : nullptr;
    // Later children are drawn over earlier ones, so the header has to be last to cover the rows
    // sliding under it. Rows built in this pass were added after an existing header.
    if (stickyHeader != nullptr && content.getChildren().getLast() != stickyHeader)
        stickyHeader->toFront (false);
}

void ScrollableList::scrollToPresetRow (int row)
{
    const auto top = geometry::scrollTopToShowRow (row, isHeaderRow (row), rowHeight, stickyHeaders,
                                                   getViewPositionY(), getViewHeight());
    if (! top.has_value())
        return;

    setViewPosition (getViewPositionX(), *top);
    // Places the rows before returning, so that showRow finds the component it asks for.
    applyRowBounds();
}

void ScrollableList::resized()
{
    juce::Viewport::resized();
    updateContentSize();
}

void ScrollableList::visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea)
{
    juce::Viewport::visibleAreaChanged (newVisibleArea);
    applyRowBounds();
}

void ScrollableList::ViewportLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                                         bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                                         bool, bool)
{
    g.setColour (juce::Colours::black);
    g.fillRect (x, y, width, height);

    if (thumbSize <= 0)
        return;

    // The thumb is inset by 3 on both sides: a bar 12 thick leaves 6, which the corner radius of 3
    // rounds into half circles.
    const auto thumb = isScrollbarVertical
                           ? juce::Rectangle<int> (x + 3, thumbStartPosition, width - 6, thumbSize)
                           : juce::Rectangle<int> (thumbStartPosition, y + 3, thumbSize, height - 6);
    g.setColour (juce::Colour (colours::rule));
    g.fillRoundedRectangle (thumb.toFloat(), 3.0f);
}
} // namespace plain_preset_manager::gui::presets
