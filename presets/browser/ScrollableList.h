#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace plain_preset_manager::gui::presets
{
/** A vertical list of equally tall rows in a viewport, with a thin dark scroll bar. With sticky
    headers, the header row of the topmost visible group stays pinned at the top until the next
    header pushes it up. The list owns its rows; its content is a child it does not let go of. */
class ScrollableList : public juce::Viewport
{
public:
    ScrollableList (int rowHeight, bool stickyHeaders);
    ~ScrollableList() override;

    /** Appends a row, visible inside the content, and returns it. */
    template <typename Row>
    Row& addRow (std::unique_ptr<Row> row, bool isHeader = false)
    {
        auto& added = *row;
        appendRow (std::move (row), isHeader);
        return added;
    }

    /** Deletes every row and forgets the pinned header. */
    void clearRows();

    /** Sizes the content for the rows (call after adding them) and places the rows. */
    void updateContentSize();

    /** Puts every row in its slot and pins the current header. */
    void applyRowBounds();

    /** Scrolls so that the row is fully visible (below the pinned header); nothing when it already is. */
    void scrollToPresetRow (int row);

    int getRowHeight() const noexcept { return rowHeight; }
    bool hasStickyHeaders() const noexcept { return stickyHeaders; }
    int getNumRows() const noexcept { return (int) rows.size(); }
    juce::Component* getRow (int index) const;
    bool isHeaderRow (int index) const;
    juce::Component* getStickyHeader() const noexcept { return stickyHeader; }
    juce::Component& getContent() noexcept { return content; }

    void resized() override;
    void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;

    /** Scroll bar: a black track and a rounded grey thumb that hovering does not change. */
    struct ViewportLookAndFeel : juce::LookAndFeel_V4
    {
        void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                            bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                            bool isMouseOver, bool isMouseDown) override;
    };

private:
    struct Content : juce::Component
    {
        explicit Content (ScrollableList& l) : list (l) {}
        void resized() override { list.applyRowBounds(); }
        ScrollableList& list;
    };

    void appendRow (std::unique_ptr<juce::Component> row, bool isHeader);

    ViewportLookAndFeel lookAndFeel;
    const int rowHeight;
    const bool stickyHeaders;
    Content content { *this };
    std::vector<std::unique_ptr<juce::Component>> rows;
    std::vector<int> headerRows;
    juce::Component* stickyHeader = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrollableList)
};
} // namespace plain_preset_manager::gui::presets
