/*
 * Drives a ScrollableList with probe rows that report which index they show and count how often
 * they are moved or resized. The first test scrolls one list through a sequence of positions and
 * compares the rows present, their places and the building done with what each position needs. The
 * cases run in order on the same list, since each is measured against the rows the one before it
 * left. The second test swaps the rows for a shorter set, scrolls to single rows and finally
 * clears the list.
 */
#include "presets/browser/ScrollableList.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace ui = plain_preset_manager::gui::presets;

namespace
{
constexpr int rowHeight = 44;

/** A row that knows its index and counts how often it was moved or resized. */
struct ProbeRow : juce::Component
{
    explicit ProbeRow (int indexShown, int& movesSeen) : index (indexShown), moves (movesSeen) {}
    void moved() override { ++moves; }
    void resized() override { ++moves; }
    const int index;
    // Refers to the counter of the probe that built the row, so all rows of one list add to one
    // total. A change of bounds that alters both place and size counts twice.
    int& moves;
};

/** A list of 10,000 rows with a header every 100 rows, 10 rows high, that counts what it builds. */
struct ProbeList
{
    ProbeList()
    {
        std::vector<int> headers;
        for (int row = 0; row < rowCount; row += 100)
            headers.push_back (row);
        // The builder keeps a pointer to this probe, so a ProbeList has to stay where it was
        // constructed.
        list.setRows (rowCount, headers, [this] (int row) -> std::unique_ptr<juce::Component>
                      {
                          ++built;
                          return std::make_unique<ProbeRow> (row, moves);
                      });
        list.setBounds (0, 0, 318, 10 * rowHeight);
    }

    /** The index each row component shows and where it sits, in the content's order (back to front). */
    std::vector<std::pair<int, int>> rowsAndPlaces()
    {
        std::vector<std::pair<int, int>> rows;
        for (auto* child : list.getContent().getChildren())
            if (auto* row = dynamic_cast<ProbeRow*> (child))
                rows.emplace_back (row->index, row->getY());
        return rows;
    }

    static constexpr int rowCount = 10000;
    ui::ScrollableList list { rowHeight, true };
    int built = 0, moves = 0;
};
} // namespace

TEST (ScrollableList, onlyTheRowsInViewAndThePinnedHeaderExistAndScrollingBuildsOnlyTheNewOnes)
{
    ProbeList probe;
    ASSERT_EQ (probe.list.getNumRows(), ProbeList::rowCount);
    EXPECT_EQ (probe.list.getContent().getHeight(), ProbeList::rowCount * rowHeight);
    EXPECT_EQ (probe.list.getNumRowComponents(), 10);
    // Row 0 is a header and also the first row in view, so one component serves as both: 10, not
    // 11.
    EXPECT_EQ (probe.built, 10);

    struct Case
    {
        const char* name;
        int viewTop;
        int first, end;                // the rows in view
        std::optional<int> pinnedRow;  // the header pinned at the top
        int pinnedY;
    };
    // With the view 440 pixels high, the first case spans 222,220 to 222,660. That cuts row 5050
    // at the top and row 5060 at the bottom, so 11 rows show, and header 5000 makes 12 components.
    const Case cases[] = {
        { "far down, in part rows", 5050 * rowHeight + 20, 5050, 5061, 5000, 5050 * rowHeight + 20 },
        { "one row further", 5051 * rowHeight + 20, 5051, 5062, 5000, 5051 * rowHeight + 20 },
        { "the next header pushes the pinned one up", 5099 * rowHeight + 4, 5099, 5110, 5000, 5099 * rowHeight },
        { "a header's own slot", 5100 * rowHeight, 5100, 5110, 5100, 5100 * rowHeight },
        { "the end", (ProbeList::rowCount - 10) * rowHeight, ProbeList::rowCount - 10, ProbeList::rowCount, 9900,
          (ProbeList::rowCount - 10) * rowHeight },
        { "back to the top", 0, 0, 10, 0, 0 },
    };

    for (const auto& c : cases)
    {
        const auto builtBefore = probe.built;
        const auto before = probe.rowsAndPlaces();
        probe.moves = 0;
        probe.list.setViewPosition (0, c.viewTop);
        ASSERT_EQ (probe.list.getViewPositionY(), c.viewTop) << c.name;

        const auto rows = probe.rowsAndPlaces();
        auto expected = (size_t) (c.end - c.first);
        // A pinned header that is itself among the rows in view is not counted twice.
        if (c.pinnedRow.has_value() && (*c.pinnedRow < c.first || *c.pinnedRow >= c.end))
            ++expected;
        EXPECT_EQ (rows.size(), expected) << c.name;
        EXPECT_EQ ((size_t) probe.list.getNumRowComponents(), expected) << c.name;

        for (const auto& [index, y] : rows)
        {
            const auto isPinned = c.pinnedRow == index;
            EXPECT_TRUE (isPinned || (index >= c.first && index < c.end)) << c.name << ": row " << index;
            EXPECT_EQ (y, isPinned ? c.pinnedY : index * rowHeight) << c.name << ": row " << index;
            EXPECT_EQ (probe.list.getRow (index)->getWidth(), probe.list.getContent().getWidth()) << c.name;
        }

        // Only rows that were not there are built, and only they and the pinned header move.
        auto kept = 0;
        for (const auto& row : rows)
            kept += std::find_if (before.begin(), before.end(), [&row] (auto& b) { return b.first == row.first; }) != before.end() ? 1 : 0;
        // From the first case to the second, rows 5051 to 5060 and header 5000 stay, 11 of 12, so
        // just row 5061 may be built.
        EXPECT_EQ (probe.built - builtBefore, (int) rows.size() - kept) << c.name;
        // Up to two calls for each new row, one for its place and one for its size, and two for
        // the pinned header. Moving the kept rows as well would exceed this.
        EXPECT_LE (probe.moves, 2 * (probe.built - builtBefore) + 2) << c.name;

        ASSERT_NE (probe.list.getStickyHeader(), nullptr) << c.name;
        EXPECT_EQ (dynamic_cast<ProbeRow*> (probe.list.getStickyHeader())->index, *c.pinnedRow) << c.name;
        // The children run back to front, so the last one is drawn on top.
        EXPECT_EQ (rows.back().first, *c.pinnedRow) << c.name << ": the pinned header lies over the rows";
        // The row just above the view must be gone. If that row is the pinned header, which does
        // exist, the row just below the view is asked for instead. At the top the index is -1,
        // which has to give null too.
        EXPECT_EQ (probe.list.getRow (c.first - 1 == *c.pinnedRow ? c.end : c.first - 1), nullptr) << c.name;
    }
}

TEST (ScrollableList, newRowsReplaceTheBuiltOnesAndShowRowScrollsARowIntoView)
{
    ProbeList probe;
    probe.list.setViewPosition (0, 9000 * rowHeight);

    // Fewer rows than the view went down to: the view comes back up, the rows are rebuilt.
    probe.list.setRows (30, { 0 }, [&probe] (int row) -> std::unique_ptr<juce::Component>
                        { return std::make_unique<ProbeRow> (row, probe.moves); });
    // setRows drops the old components at once, and the new ones are not there until
    // updateContentSize has run.
    EXPECT_EQ (probe.list.getNumRowComponents(), 0);
    probe.list.updateContentSize();
    // 30 rows are 1,320 pixels high, and less the 440 of the view that leaves 880 as the lowest
    // top, which is row 20.
    EXPECT_EQ (probe.list.getViewPositionY(), 20 * rowHeight);
    EXPECT_EQ (probe.list.getNumRowComponents(), 11) << "rows 20 to 29 and the pinned header";

    auto* row = probe.list.showRow (2);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (dynamic_cast<ProbeRow*> (row)->index, 2);
    // Row 2 starts at 88. With the view's top at 44, the pinned header covers 44 to 88 and the row
    // follows directly.
    EXPECT_EQ (probe.list.getViewPositionY(), 1 * rowHeight) << "just below the pinned header";
    // The valid indices end at 29, so one past the last gives null.
    EXPECT_EQ (probe.list.showRow (30), nullptr);

    probe.list.clearRows();
    probe.list.updateContentSize();
    EXPECT_EQ (probe.list.getNumRowComponents(), 0);
    EXPECT_EQ (probe.list.getStickyHeader(), nullptr);
}
