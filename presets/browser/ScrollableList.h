#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace plain_preset_manager::gui::presets
{
/** A vertical list of equally tall rows in a viewport, with a thin dark scroll bar. With sticky
    headers, the header row of the topmost visible group stays pinned at the top until the next
    header pushes it up. Only the rows in view (and the pinned header) exist as components: a row is
    built when it scrolls into view and deleted when it leaves, so a list of any length costs what
    its view shows. The list owns its rows; its content is a child it does not let go of. */
class ScrollableList : public juce::Viewport
{
public:
    /** Builds the component of a row as it comes into view. */
    using RowFactory = std::function<std::unique_ptr<juce::Component> (int row)>;

    ScrollableList (int rowHeight, bool stickyHeaders);
    ~ScrollableList() override;

    /** Replaces every row: `count` rows, of which those in the ascending `headers` are headers, built
        by makeRow while in view. Call updateContentSize afterwards. */
    void setRows (int count, std::vector<int> headers, RowFactory makeRow);

    /** Deletes every row and forgets the pinned header. */
    void clearRows();

    /** Sizes the content for the rows (call after setting them) and places the rows in view. */
    void updateContentSize();

    /** Builds, places and deletes rows so that exactly the rows in view exist, and pins the current header. */
    void applyRowBounds();

    /** Scrolls so that the row is fully visible (below the pinned header); nothing when it already is. */
    void scrollToPresetRow (int row);

    int getRowHeight() const noexcept { return rowHeight; }
    bool hasStickyHeaders() const noexcept { return stickyHeaders; }
    int getNumRows() const noexcept { return rowCount; }
    /** The row's component while it is in view; nullptr for a row out of view. */
    juce::Component* getRow (int index) const;
    /** The row's component after scrolling it fully into view (when it was not); nullptr for no row. */
    juce::Component* showRow (int index);
    /** How many row components exist now. */
    int getNumRowComponents() const noexcept { return (int) built.size(); }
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

    void deleteBuiltRows();

    ViewportLookAndFeel lookAndFeel;
    const int rowHeight;
    const bool stickyHeaders;
    Content content { *this };
    int rowCount = 0;
    std::vector<int> headerRows;
    RowFactory rowFactory;
    std::map<int, std::unique_ptr<juce::Component>> built; // by row index
    juce::Component* stickyHeader = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrollableList)
};
} // namespace plain_preset_manager::gui::presets
