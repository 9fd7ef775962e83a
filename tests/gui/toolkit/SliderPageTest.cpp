/*
 * Tests a page that turns a list of row definitions, plus an optional grid, into sliders, option
 * rows and value labels. The layout is checked at two levels: the static functions that compute it
 * in page units and pixel columns, and the bounds of real controls on a TestPage built in an
 * EditorHarness. The controls exist only after rebuild(), which reads the definitions, and their
 * positions follow from the page size and topInset, so the tests set those up before reading
 * bounds. The last two tests follow style, theme and hover state from the page down to its
 * controls.
 */
#include "gui/support/EditorHarness.h"
#include "gui/support/Pointer.h"
#include "gui/toolkit/EditableSliderValueLabel.h"
#include "gui/toolkit/HorizontalSlider.h"
#include "gui/toolkit/MirroredRangeSlider.h"
#include "gui/toolkit/ModelGrid.h"
#include "gui/toolkit/SliderPage.h"
#include "processor/PluginParameters.h"

#include <gtest/gtest.h>

using namespace vandrelith;
using namespace vandrelith::test;

namespace
{
// Fills in the label and the parameter; the other fields keep their defaults until a test changes
// them. A null parameter is allowed and gives a slider that writes nowhere.
SliderDef row (const juce::String& label, const ParameterStruct* param)
{
    SliderDef def;
    def.label = label;
    def.param = param;
    return def;
}

/** Rows of every kind: a mirrored band, a plain slider, a slider without a parameter, an option
    row without options under a heading and a full-width option row; optionally a grid. */
class TestPage : public SliderPage
{
public:
    explicit TestPage (Context& c) : SliderPage (c) {}

    std::vector<SliderDef> getSliderDefs() const override
    {
        using namespace PluginParameters;
        std::vector<SliderDef> defs;
        defs.push_back (row ("Bandwidth", &SubLayer::WIDTH_LOW));
        defs.back().secondParam = &SubLayer::WIDTH_HIGH;
        defs.push_back (row ("Gate", &SubLayer::ENV_DEPTH));
        defs.push_back (row ("Free", nullptr));
        // Options are deliberately left empty, so the page has to supply its own two. The section
        // puts a heading above this row and pushes it and the next one down by 26 units.
        defs.push_back (row ("Percussive", &SubLayer::PERCUSSIVE));
        defs.back().isOptionRow = true;
        defs.back().section = "Timing";
        defs.push_back (row ("Mode", &Mix::AUTO_GAIN_WEIGHTING));
        defs.back().isOptionRow = defs.back().fullWidthOptions = true;
        defs.back().options = { "RMS", "LUFS", "LUFS+", "LOUD" };
        return defs;
    }

    std::optional<GridDef> getGridDef() const override { return gridDef; }

    // Public so that a test can swap the grid between rebuilds. While it is empty the page has no
    // grid.
    std::optional<GridDef> gridDef;
};

// Expected positions go through the page's own conversion, so they round exactly as the layout
// does at widths such as 585.
int px (float units, int width) { return SliderPage::toPixels (units, width); }
} // namespace

TEST (SliderPage, rowsStackFromTheTopInsetWithHeadingsAndTheGridInPageUnits)
{
    const std::vector<SliderDef> plain { row ("A", nullptr), row ("B", nullptr) };
    auto withHeading = plain;
    withHeading[1].section = "Section";

    // Rows are 22 units apart. A grid in front pushes the first row down by its height plus 2, so
    // 10 + 36 + 2 = 48, or 10 + 18 + 2 = 30 when segmented. A grid behind two rows starts at 10 +
    // 2 x 22 = 54. `gridY` is compared only in the cases that have a grid.
    struct Case { const char* what; float inset; bool grid; bool after; float gridHeight; std::vector<SliderDef> defs;
                  float gridY; std::vector<float> rowYs; };
    const Case cases[] = {
        { "no inset", 0.0f, false, false, 36.0f, plain, 0.0f, { -1.50475f, 20.49525f } },
        { "inset", 31.0f, false, false, 36.0f, plain, 0.0f, { 31.0f, 53.0f } },
        { "a heading adds 26", 31.0f, false, false, 36.0f, withHeading, 0.0f, { 31.0f, 79.0f } },
        { "grid before the rows", 10.0f, true, false, 36.0f, plain, 10.0f, { 48.0f, 70.0f } },
        { "segmented grid before", 10.0f, true, false, 18.0f, plain, 10.0f, { 30.0f, 52.0f } },
        { "grid after the rows", 10.0f, true, true, 18.0f, plain, 54.0f, { 10.0f, 32.0f } },
    };

    for (const auto& c : cases)
    {
        const auto layout = SliderPage::computeColumnLayout (c.inset, c.grid, c.after, c.gridHeight, c.defs);
        EXPECT_EQ (layout.hasGrid, c.grid) << c.what;
        if (c.grid)
        {
            EXPECT_FLOAT_EQ (layout.gridY, c.gridY) << c.what;
        }
        // Asserted, not just expected, because the loop below indexes both lists with the same
        // counter.
        ASSERT_EQ (layout.rows.size(), c.rowYs.size()) << c.what;
        for (size_t i = 0; i < c.rowYs.size(); ++i)
            EXPECT_NEAR (layout.rows[i].rowY, c.rowYs[i], 1.0e-4f) << c.what << " row " << i;
    }

    const auto headed = SliderPage::computeColumnLayout (31.0f, false, false, 36.0f, withHeading);
    EXPECT_TRUE (headed.rows[1].hasHeading);
    // The heading takes the place where the row would have started, 31 + 22 = 53, and the row
    // itself moves on to 53 + 26 = 79.
    EXPECT_FLOAT_EQ (headed.rows[1].headingY, 53.0f);
}

TEST (SliderPage, theColumnsScaleWithThePageWidth)
{
    // 585 is 1.5 times 390. The value column begins where the slider ends, 135 + 337 = 472, and
    // its area runs to the page edge, 585 - 472 = 113. Taking these as sums and remainders avoids
    // a one-pixel gap or overlap from rounding each on its own.
    struct Case { int width; TweakRowLayout expected; };
    const Case cases[] = {
        { 390, { 18, 72, 90, 225, 315, 75, 51 } },
        { 585, { 27, 108, 135, 337, 472, 113, 77 } },
    };

    for (const auto& c : cases)
    {
        const auto layout = SliderPage::columnGeometry (c.width);
        EXPECT_EQ (layout.labelX, c.expected.labelX) << c.width;
        EXPECT_EQ (layout.labelWidth, c.expected.labelWidth) << c.width;
        EXPECT_EQ (layout.sliderX, c.expected.sliderX) << c.width;
        EXPECT_EQ (layout.sliderWidth, c.expected.sliderWidth) << c.width;
        EXPECT_EQ (layout.valueX, c.expected.valueX) << c.width;
        EXPECT_EQ (layout.valueAreaWidth, c.expected.valueAreaWidth) << c.width;
        EXPECT_EQ (layout.valueWidth, c.expected.valueWidth) << c.width;
        EXPECT_EQ (layout.valueColumnX, (float) c.expected.valueX) << c.width;
        EXPECT_EQ (layout.labelColumnWidth, (float) c.expected.labelWidth) << c.width;
    }
}

TEST (SliderPage, rebuildMakesAControlAndAValueLabelPerRowAndPlacesThemAtTwoWidths)
{
    EditorHarness harness;
    TestPage page { harness.context };
    page.topInset = 31.0f;
    page.rebuild();

    // Asserted because the checks below index the rows directly.
    ASSERT_EQ (page.rowComponents.size(), 5u);
    EXPECT_EQ (page.mirroredSliders.size(), 1);
    EXPECT_EQ (page.sliders.size(), 2);
    EXPECT_EQ (page.optionRows.size(), 2);
    EXPECT_EQ (page.valueLabels.size(), 3);
    // This list has one entry per row, with null for an option row, which shows no value.
    // `valueLabels` holds just the three that exist.
    EXPECT_EQ (page.rowValueLabels[3], nullptr);
    // Five controls and three value labels; this page has no grid.
    EXPECT_EQ (page.getNumChildComponents(), 8);

    // A row without a parameter still gets its slider and label, but nothing to write.
    EXPECT_EQ (page.sliders[1]->getParameter(), nullptr);
    EXPECT_EQ (page.sliders[1]->attachment, nullptr);

    // An option row without options: "OFF" and "ON".
    EXPECT_EQ (page.optionRows[0]->options, juce::StringArray ({ "OFF", "ON" }));
    EXPECT_TRUE (page.optionRows[0]->segmented);

    for (const auto width : { 390, 585 })
    {
        page.setSize (width, px (250.0f, width));
        const auto columns = SliderPage::columnGeometry (width);
        const auto rowHeight = px (20.0f, width);

        // Rows at 31, 53, 75; a heading (26) before the fourth at 123; the fifth at 145.
        const auto y0 = px (31.0f, width), y1 = px (53.0f, width), y3 = px (123.0f, width), y4 = px (145.0f, width);
        EXPECT_EQ (page.rowComponents[0]->getBounds(), juce::Rectangle<int> (columns.sliderX, y0, columns.sliderWidth, rowHeight));
        EXPECT_EQ (page.rowComponents[1]->getBounds(), juce::Rectangle<int> (columns.sliderX, y1, columns.sliderWidth, rowHeight));

        // A mirrored slider's value label starts 14 units further left and is 14 units wider.
        const auto shift = px (14.0f, width);
        EXPECT_EQ (page.rowValueLabels[0]->getBounds(), juce::Rectangle<int> (columns.valueX - shift, y0, columns.valueWidth + shift, rowHeight));
        EXPECT_EQ (page.rowValueLabels[1]->getBounds(), juce::Rectangle<int> (columns.valueX, y1, columns.valueWidth, rowHeight));

        // Two pills: 2 x 26 / 0.67 + 4 units, centred in the row.
        const auto pillHeight = px (18.0f, width);
        EXPECT_EQ (page.rowComponents[3]->getBounds(),
                   juce::Rectangle<int> (columns.sliderX, y3 + (rowHeight - pillHeight) / 2, px (2.0f * 26.0f / 0.67f + 4.0f, width), pillHeight));
        // Unlike the pair of pills above, the full-width row starts at the top of its row and is
        // not centred in it.
        EXPECT_EQ (page.rowComponents[4]->getBounds(), juce::Rectangle<int> (columns.sliderX, y4, columns.sliderWidth, pillHeight));
    }

    page.rebuild();
    EXPECT_EQ (page.getNumChildComponents(), 8) << "a rebuild replaces the controls";
}

TEST (SliderPage, aGridSitsAboveOrBelowTheRowsAndSegmentedGridsTakeTheirNaturalWidth)
{
    EditorHarness harness;
    TestPage page { harness.context };

    GridDef grid;
    grid.options = { "12", "24" };
    grid.param = &PluginParameters::Resonance::SLOPE;
    grid.segmented = true;
    grid.title = "Slope";
    // Stored as a copy, so the later edits to `grid` have no effect until it is assigned again and
    // the page rebuilt.
    page.gridDef = grid;
    page.topInset = 31.0f;
    page.rebuild();
    ASSERT_NE (page.grid, nullptr);
    EXPECT_TRUE (page.grid->isAttached());

    const auto width = 390;
    page.setSize (width, 300);
    const auto columns = SliderPage::columnGeometry (width);
    EXPECT_EQ (page.grid->getBounds(),
               juce::Rectangle<int> (columns.sliderX, px (31.0f, width), px (2.0f * 26.0f / 0.67f + 4.0f, width), px (18.0f, width)));
    EXPECT_EQ (page.rowComponents[0]->getY(), px (51.0f, width)) << "after the grid (18) and a gap (2)";

    grid.placeAfterRows = true;
    grid.segmented = false;
    grid.options = { "RMS", "Combo", "Peak" };
    page.gridDef = grid;
    page.rebuild();
    // The page size has not changed, so setting it again would not cause a layout; it is requested
    // directly.
    page.resized();
    EXPECT_EQ (page.rowComponents[0]->getY(), px (31.0f, width));
    // Below five rows and one heading: 31 + 5 x 22 + 26 = 167. An unsegmented grid is 36 units
    // high and fills the slider column.
    EXPECT_EQ (page.grid->getBounds(), juce::Rectangle<int> (columns.sliderX, px (31.0f + 5 * 22.0f + 26.0f, width),
                                                             columns.sliderWidth, px (36.0f, width)));
}

TEST (SliderPage, theColumnStyleAndTheThemeReachEveryControl)
{
    EditorHarness harness;
    TestPage page { harness.context };
    page.rebuild();
    page.setSize (390, 260);

    EXPECT_FALSE (page.sliders[0]->columnStyle);
    // Applied after rebuild(), so it has to reach controls that already exist, including the
    // mirrored slider and the option rows.
    page.applyColumnSliderStyle (true);
    EXPECT_TRUE (page.sliders[0]->columnStyle);
    EXPECT_TRUE (page.sliders[0]->rowLabelStyle);
    EXPECT_TRUE (page.mirroredSliders[0]->columnStyle);
    EXPECT_EQ (page.sliders[0]->getSlider().findColour (LookAndFeel::insetColourId), juce::Colours::white);
    EXPECT_TRUE (page.optionRows[1]->columnStyle);

    // The look and feel takes the new preferences before the page is told about the theme. The
    // expected colours are then read back from it, so the checks are about the controls having
    // been refreshed and not about particular colour values.
    harness.lookAndFeel.applyPrefs ({ 1, 0xFFB3E0EC });
    page.setTheme (Theme::light);
    EXPECT_EQ (page.sliders[0]->labelColour, harness.lookAndFeel.getColours().rowLabel);
    EXPECT_EQ (page.optionRows[0]->accentColour, harness.lookAndFeel.getColours().controlAccent);
}

TEST (SliderPage, onACalibrationPageOnlyTheValueLabelHighlightsItsRow)
{
    EditorHarness harness;
    TestPage page { harness.context };
    page.topInset = 31.0f;
    page.rebuild();
    page.setSize (390, 260);
    page.applyColumnSliderStyle (true);
    // Lays the page out again with the column style on, so that the bounds used as pointer targets
    // below are the final ones.
    page.resized();

    // Collects the highlighted rows of the whole page. Comparing that complete list also catches a
    // highlight left on, or switched on in, another row. The null check is for rows that have no
    // slider.
    const auto highlightedRows = [&page]
    {
        std::vector<size_t> rows;
        for (size_t i = 0; i < page.rowSliders.size(); ++i)
            if (page.rowSliders[i] != nullptr && page.rowSliders[i]->highlighted)
                rows.push_back (i);
        return rows;
    };
    using Rows = std::vector<size_t>;

    DesktopPointer pointer (page);
    // Both rows have a slider and a value label, so the two dereferences below are valid; an
    // option row would have a null label.
    for (const size_t row : { 0u, 1u }) // the mirrored band and a plain slider
    {
        const auto& slider = *page.rowSliders[row];
        const auto& valueLabel = *page.rowValueLabels[row];

        pointer.moveTo (slider.getBounds().getCentre().toFloat());
        EXPECT_EQ (highlightedRows(), Rows {}) << "over the slider of row " << row;
        pointer.moveTo (valueLabel.getBounds().getCentre().toFloat());
        EXPECT_EQ (highlightedRows(), Rows { row }) << "over the value label of row " << row;
        // x = 40 falls in the label column, which spans 18 to 90 at this width. Coming straight
        // from the value label, the move must also clear the highlight set there.
        pointer.moveTo ({ 40.0f, (float) slider.getBounds().getCentreY() });
        EXPECT_EQ (highlightedRows(), Rows {}) << "over the label column of row " << row;
    }
}
