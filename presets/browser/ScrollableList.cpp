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
    clearRows();
    setViewedComponent (nullptr, false);
    setLookAndFeel (nullptr);
}

void ScrollableList::appendRow (std::unique_ptr<juce::Component> row, bool isHeader)
{
    if (isHeader)
        headerRows.push_back ((int) rows.size());
    content.addAndMakeVisible (*row);
    rows.push_back (std::move (row));
}

void ScrollableList::clearRows()
{
    stickyHeader = nullptr;
    headerRows.clear();
    content.removeAllChildren();
    rows.clear();
}

juce::Component* ScrollableList::getRow (int index) const
{
    return juce::isPositiveAndBelow (index, (int) rows.size()) ? rows[(size_t) index].get() : nullptr;
}

bool ScrollableList::isHeaderRow (int index) const
{
    return std::binary_search (headerRows.begin(), headerRows.end(), index);
}

void ScrollableList::updateContentSize()
{
    const auto width = geometry::listContentWidth (getWidth());
    const auto height = juce::jmax (getHeight(), (int) rows.size() * rowHeight);
    if (content.getWidth() != width || content.getHeight() != height)
        content.setSize (width, height); // places the rows through the content's resized()
    else
        applyRowBounds();
}

void ScrollableList::applyRowBounds()
{
    const auto width = content.getWidth();
    if (width < 1)
        return;

    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, (int) i * rowHeight, width, rowHeight);

    stickyHeader = nullptr;
    if (! stickyHeaders || rows.empty())
        return;

    if (const auto pin = geometry::stickyHeaderPin (headerRows, rowHeight, getViewPositionY()))
    {
        stickyHeader = rows[(size_t) headerRows[pin->header]].get();
        stickyHeader->toFront (false);
        stickyHeader->setTopLeftPosition (stickyHeader->getX(), pin->y);
    }
}

void ScrollableList::scrollToPresetRow (int row)
{
    const auto top = geometry::scrollTopToShowRow (row, isHeaderRow (row), rowHeight, stickyHeaders,
                                                   getViewPositionY(), getViewHeight());
    if (! top.has_value())
        return;

    setViewPosition (getViewPositionX(), *top);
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

    const auto thumb = isScrollbarVertical
                           ? juce::Rectangle<int> (x + 3, thumbStartPosition, width - 6, thumbSize)
                           : juce::Rectangle<int> (thumbStartPosition, y + 3, thumbSize, height - 6);
    g.setColour (juce::Colour (colours::rule));
    g.fillRoundedRectangle (thumb.toFloat(), 3.0f);
}
} // namespace plain_preset_manager::gui::presets
