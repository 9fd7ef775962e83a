/*
 * Turns a page's row definitions into controls, places them in columns and paints the labels
 * beside them. rebuild() creates the controls and fills three parallel lists, in which one index
 * means the same row as in the definitions. Layout and painting both start from currentGeometry(),
 * which reads the definitions afresh, so text and controls agree on their positions. Changed
 * labels show at the next paint, but a change in the number, order or kind of rows needs another
 * rebuild(). Positions are kept in page units and become pixels only through toPixels().
 */
#include "gui/toolkit/SliderPage.h"

#include "gui/toolkit/EditableSliderValueLabel.h"
#include "gui/toolkit/HorizontalSlider.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/MirroredRangeSlider.h"
#include "gui/toolkit/ModelGrid.h"
#include "gui/toolkit/Tokens.h"
#include "processor/ParameterStruct.h"

#include <cmath>

namespace vandrelith
{
namespace
{
    constexpr auto& metrics = Tokens::Tweak::RowProfile::StandardFineTune;
    // Used when neither the inset nor the metrics give a positive start; the first item then
    // begins slightly above the page's top edge.
    constexpr float firstRowWithoutInset = -1.50475f;
    constexpr float pagePillWidth = 26.0f / 0.67f; // page units per option pill
    constexpr float pillGap = 4.0f;
    // Page units by which a mirrored row's value label reaches left over the slider column.
    constexpr float mirroredLabelShift = 14.0f;
    // Equals the slider column's width in page units, 314.94 - 90.
    constexpr float segmentedGridWidthForMany = 224.94f;

    juce::String descriptionOf (const ParameterStruct& record)
    {
        return record.description != nullptr ? juce::String (record.description) : juce::String();
    }

    // rebuild() and resized() both count pills through this, so an empty list is two options in
    // both places.
    juce::StringArray optionsOf (const SliderDef& def)
    {
        return def.options.isEmpty() ? juce::StringArray { "OFF", "ON" } : def.options;
    }

    // Gaps lie only between pills: two need about 81.6 units, three about 124.4. The count must be
    // at least 1, since 0 would give a negative width.
    float naturalPillRowWidth (int count)
    {
        return (float) count * pagePillWidth + (float) (count - 1) * pillGap;
    }
}

// No controls are built here: rebuild() calls getSliderDefs(), which is still pure virtual while
// this constructor runs, so the concrete page has to exist first.
SliderPage::SliderPage (Context& c)
    : Component (c)
{
}

SliderPage::~SliderPage()
{
    // Value labels read their sliders: they go first.
    valueLabels.clear();
}

std::optional<GridDef> SliderPage::getGridDef() const { return std::nullopt; }

void SliderPage::defineLayout() {}

juce::AudioProcessorValueTreeState& SliderPage::treeFor (bool hidden) const
{
    return hidden ? hiddenParameters : parameters;
}

int SliderPage::toPixels (float pageLength, int pageWidth)
{
    return (int) std::nearbyint (pageLength * (float) pageWidth / pageUnits);
}

// Follows the definition, not the built grid. Without a grid the result is 36, which
// computeColumnLayout() then ignores.
float SliderPage::gridHeight() const
{
    const auto def = getGridDef();
    return def.has_value() && def->segmented ? 18.0f : 36.0f;
}

// Walks a single y downwards, adding each item's height and gap. The result holds exactly one row
// per definition in the same order, which the index-based loops in resized() and paint() depend
// on.
SliderPage::ColumnLayout SliderPage::computeColumnLayout (float topInset, bool hasGrid, bool gridAfterRows, float gridHeight,
                                                          const std::vector<SliderDef>& defs)
{
    ColumnLayout result;
    // A positive inset wins over the metrics' own start offset. An inset of 0 counts as none.
    auto y = topInset > 0.0f ? topInset : (metrics.startOffset > 0.0f ? metrics.startOffset : firstRowWithoutInset);
    result.startY = y;

    if (hasGrid && ! gridAfterRows)
    {
        result.gridY = y;
        result.hasGrid = true;
        y += gridHeight + metrics.rowGap;
    }

    for (const auto& def : defs)
    {
        RowLayout row;
        // The heading pushes its own row down, so rowY is always the control's position and never
        // the heading's.
        if (def.section.isNotEmpty())
        {
            row.headingY = y;
            row.hasHeading = true;
            y += metrics.headingHeight + metrics.headingGap;
        }

        row.rowY = y;
        y += metrics.rowHeight + metrics.rowGap;
        result.rows.push_back (row);
    }

    // y already includes the gap after the last row, so the grid needs no extra spacing.
    if (hasGrid && gridAfterRows)
    {
        result.gridY = y;
        result.hasGrid = true;
    }

    return result;
}

// Widths are differences between rounded edges, so neighbouring columns meet without a gap or
// overlap. At 780 pixels the edges fall at 36, 180 and 630, which gives a label width of 144, a
// slider width of 450 and a value width of 102 after the 48-pixel right margin.
TweakRowLayout SliderPage::columnGeometry (int pageWidth)
{
    const auto px = [pageWidth] (float units) { return toPixels (units, pageWidth); };

    TweakRowLayout layout;
    layout.labelX = px (18.0f);
    layout.labelWidth = juce::jmax (0, px (90.0f) - px (18.0f));
    layout.sliderX = px (90.0f);
    layout.sliderWidth = juce::jmax (0, px (314.94f) - px (90.0f));
    layout.valueX = px (314.94f);
    layout.valueAreaWidth = juce::jmax (0, pageWidth - px (314.94f));
    layout.valueWidth = juce::jmax (0, layout.valueAreaWidth - px (24.0f));
    layout.labelColumnX = (float) layout.labelX;
    layout.labelColumnWidth = (float) layout.labelWidth;
    layout.valueColumnX = (float) layout.valueX;
    layout.valueColumnWidth = (float) layout.valueWidth;
    return layout;
}

void SliderPage::styleSlider (HorizontalSliderBase& slider, bool on)
{
    slider.rowLabelStyle = on;
    slider.columnStyle = on;
    slider.getSlider().setColour (LookAndFeel::insetColourId, on ? juce::Colours::white : juce::Colours::transparentBlack);
    // Only flags and a colour have changed, not the bounds, so the new layout has to be asked for
    // directly.
    slider.resized();
    slider.repaint();

    // Switching the style off leaves the callbacks below in place; they only cause a repaint.
    if (! on)
        return;

    // The page paints the slider rows itself, so a value change must repaint the page as well.
    // This takes over the slider's change callback: code that assigns its own later loses the
    // repaint.
    if (auto* single = dynamic_cast<HorizontalSlider*> (&slider))
        single->onValueChange = [this] (float) { repaint(); };
    else if (auto* mirrored = dynamic_cast<MirroredRangeSlider*> (&slider))
        mirrored->onRangeChange = [this] (float, float) { repaint(); };
}

// Appends to all three row lists at once, so they stay the same length. Call it once per slider
// row, in definition order.
void SliderPage::addValueLabel (HorizontalSliderBase& slider)
{
    auto* valueLabel = valueLabels.add (new EditableSliderValueLabel (lookAndFeel, slider));
    valueLabel->updateColours (lookAndFeel.getColours());
    addAndMakeVisible (valueLabel);
    rowComponents.push_back (&slider);
    rowSliders.push_back (&slider);
    rowValueLabels.push_back (valueLabel);
}

// Deletes the old controls first, value labels before the sliders they read, and empties the lists
// of raw pointers to them. Because of this it must not run from a callback of one of those
// controls.
void SliderPage::rebuild()
{
    valueLabels.clear();
    sliders.clear();
    mirroredSliders.clear();
    optionRows.clear();
    grid.reset();
    rowComponents.clear();
    rowSliders.clear();
    rowValueLabels.clear();

    const auto& colours = lookAndFeel.getColours();
    const auto styled = isColumnStyled();

    if (const auto gridDef = getGridDef())
    {
        grid = std::make_unique<ModelGrid> (lookAndFeel);
        grid->setOptions (gridDef->options);
        grid->columns = gridDef->columns;
        addAndMakeVisible (*grid);

        if (gridDef->param != nullptr)
        {
            grid->attachToParameter (treeFor (gridDef->useHiddenTree), gridDef->param->id.getParamID());
            setChildTooltip (*grid, descriptionOf (*gridDef->param));
        }

        grid->applyThemeColours (colours);
        grid->columnStyle = styled;
        grid->segmented = gridDef->segmented;
    }

    for (const auto& def : getSliderDefs())
    {
        if (def.isOptionRow)
        {
            auto* row = optionRows.add (new ModelGrid (lookAndFeel));
            const auto options = optionsOf (def);
            row->setOptions (options);
            // One or two options use two columns; from three on, each option gets its own column
            // in a single line.
            row->columns = options.size() >= 3 ? options.size() : 2;
            row->segmented = def.fullWidthOptions || options.size() < 3;
            row->columnStyle = styled;

            if (def.param != nullptr)
            {
                row->attachToParameter (treeFor (def.useHiddenTree), def.param->id.getParamID());
                setChildTooltip (*row, descriptionOf (*def.param));
            }

            row->applyThemeColours (colours);
            addAndMakeVisible (row);
            rowComponents.push_back (row);
            // The nulls keep the lists aligned and mark the row as an option row for resized() and
            // paint().
            rowSliders.push_back (nullptr);
            rowValueLabels.push_back (nullptr);
            continue;
        }

        // Both parameters are needed for a mirrored row. It takes its tooltip from the first one,
        // and snap points and autoToggle have no effect on it.
        if (def.param != nullptr && def.secondParam != nullptr)
        {
            auto* slider = mirroredSliders.add (new MirroredRangeSlider (lookAndFeel, def.label));
            slider->highlighted = def.highlighted;
            if (styled)
                styleSlider (*slider, true);

            slider->attachToParameters (treeFor (def.useHiddenTree), def.param->id.getParamID(), def.secondParam->id.getParamID());
            setChildTooltip (*slider, descriptionOf (*def.param));
            slider->updateColours (colours);
            addAndMakeVisible (slider);
            addValueLabel (*slider);
            continue;
        }

        auto* slider = sliders.add (new HorizontalSlider (lookAndFeel, def.label));
        slider->highlighted = def.highlighted;
        if (! def.snapPoints.empty())
            slider->setSnapPoints (def.snapPoints);

        // The toggle starts switched off. These are plain fields, so the slider is told to sync
        // and repaint by hand.
        if (def.autoToggle)
        {
            slider->hasAutoToggle = true;
            slider->autoEnabled = false;
            slider->autoLabel = "Auto";
            slider->syncSliderInteractionState();
            slider->repaint();
        }

        if (styled)
            styleSlider (*slider, true);

        // Without a parameter the slider stays unbound, and the concrete page has to drive it.
        if (def.param != nullptr)
        {
            slider->attachToParameter (treeFor (def.useHiddenTree), def.param->id.getParamID());
            setChildTooltip (*slider, descriptionOf (*def.param));
        }

        slider->updateColours (colours);
        addAndMakeVisible (slider);
        addValueLabel (*slider);
    }

    // The new controls have no bounds yet. If the page itself has no width so far, they stay empty
    // until it is sized.
    resized();
    repaint();
}

// Restyles the existing controls but leaves the columnStyle field alone, so a later rebuild() goes
// by isColumnStyled() again. Row positions don't depend on the style, so the page isn't laid out
// anew.
void SliderPage::applyColumnSliderStyle (bool on)
{
    if (grid != nullptr)
    {
        grid->columnStyle = on;
        if (const auto gridDef = getGridDef(); gridDef.has_value() && gridDef->segmented)
            grid->segmented = on;
        grid->repaint();
    }

    for (auto* slider : sliders)
        styleSlider (*slider, on);
    for (auto* slider : mirroredSliders)
        styleSlider (*slider, on);

    for (auto* row : optionRows)
    {
        row->columnStyle = on;
        row->segmented = true;
        row->repaint();
    }
}

void SliderPage::themeChanged (Theme)
{
    // The colours come from the look-and-feel, not from the argument, so it must already hold the
    // new theme when this is called.
    const auto& colours = lookAndFeel.getColours();

    for (auto* slider : sliders)
        slider->updateColours (colours);
    for (auto* slider : mirroredSliders)
        slider->updateColours (colours);
    for (auto* valueLabel : valueLabels)
        valueLabel->updateColours (colours);
    for (auto* row : optionRows)
        row->applyThemeColours (colours);
    if (grid != nullptr)
        grid->applyThemeColours (colours);

    // Row labels and headings are painted by the page, not by the controls recoloured above.
    repaint();
}

SliderPage::Geometry SliderPage::currentGeometry() const
{
    Geometry geometry { getSliderDefs(), getGridDef(), false, {}, columnGeometry (getWidth()) };
    // A grid counts only when it is both defined and built, so callers may use gridDef and grid
    // without further checks once hasGrid is true.
    geometry.hasGrid = geometry.gridDef.has_value() && grid != nullptr;
    geometry.rows = computeColumnLayout (topInset, geometry.hasGrid, geometry.hasGrid && geometry.gridDef->placeAfterRows,
                                         gridHeight(), geometry.defs);
    return geometry;
}

void SliderPage::resized()
{
    const auto width = getWidth();
    const auto px = [width] (float units) { return toPixels (units, width); };
    const auto current = currentGeometry();
    const auto& [defs, gridDef, hasGrid, rows, columns] = current;

    if (hasGrid && rows.hasGrid)
    {
        auto gridWidth = columns.sliderWidth;
        if (gridDef->segmented)
        {
            const auto count = gridDef->options.size();
            // At 780 pixels two options at scale 1 get 163 pixels and three or more get 450. An
            // empty grid gets no width.
            gridWidth = count < 1 ? 0
                      : count > 2 ? px (segmentedGridWidthForMany)
                                  : px (gridDef->segmentedWidthScale * naturalPillRowWidth (count));
        }

        grid->setBounds (columns.sliderX, px (rows.gridY), gridWidth, px (gridHeight()));
    }

    const auto rowHeight = px (metrics.rowHeight);
    // The definitions may have changed since the last rebuild(), so the loop stops at the shorter
    // of the two lists.
    for (size_t i = 0; i < rowComponents.size() && i < rows.rows.size(); ++i)
    {
        const auto y = px (rows.rows[i].rowY);

        if (auto* slider = rowSliders[i])
        {
            slider->setBounds (columns.sliderX, y, columns.sliderWidth, rowHeight);

            if (auto* valueLabel = rowValueLabels[i])
            {
                auto bounds = juce::Rectangle<int> (columns.valueX, y, columns.valueWidth, rowHeight);
                if (dynamic_cast<MirroredRangeSlider*> (slider) != nullptr)
                {
                    const auto shift = px (mirroredLabelShift);
                    // Moves the left edge only: at 780 pixels x goes from 630 to 602 and the width
                    // from 102 to 130, so the right edge stays at 732.
                    bounds = bounds.withX (bounds.getX() - shift).withWidth (bounds.getWidth() + shift);
                }
                valueLabel->setBounds (bounds);
                // A mirrored row's label overlaps the end of its slider, so it must lie on top;
                // false keeps the keyboard focus where it is.
                valueLabel->toFront (false);
            }
            continue;
        }

        auto* row = rowComponents[i];
        if (i < defs.size() && defs[i].fullWidthOptions)
        {
            // Full-width pills start at the top of the row, while the other option rows below are
            // centred in it.
            row->setBounds (columns.sliderX, y, columns.sliderWidth, px (metrics.compactRowHeight));
            continue;
        }

        // At least two, to match the two columns that rebuild() gives short option lists.
        const auto count = juce::jmax (2, i < defs.size() ? optionsOf (defs[i]).size() : 2);
        auto height = px (metrics.compactRowHeight);
        // On a very narrow page the compact height can round to 0; the full row height is used
        // instead.
        if (height < 1)
            height = rowHeight;
        // Up to five pills fit at their natural width (about 210 of 224.94 units); from six on,
        // the row is held to the slider column.
        row->setBounds (columns.sliderX, y + (rowHeight - height) / 2,
                        juce::jmin (columns.sliderWidth, px (naturalPillRowWidth (count))), height);
    }

    Component::resized();
}

void SliderPage::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto px = [width] (float units) { return toPixels (units, width); };
    const auto current = currentGeometry();
    const auto& [defs, gridDef, hasGrid, rows, columns] = current;
    const auto labelFont = lookAndFeel.cachedFontForSpec (Tokens::Tweak::RowLabel::kLabel);
    const auto rowLabel = lookAndFeel.getColours().rowLabel;

    if (hasGrid && rows.hasGrid && gridDef->title.isNotEmpty())
    {
        g.setFont (labelFont);
        g.setColour (rowLabel.withAlpha (1.0f));
        g.drawText (gridDef->title.toUpperCase(),
                    juce::Rectangle<int> (columns.labelX, px (rows.gridY), columns.labelWidth, px (gridHeight())),
                    juce::Justification::centredLeft, true);
    }

    const auto rowHeight = (float) px (metrics.rowHeight);
    // The last bound also covers rowSliders and rowValueLabels, which have the same length as
    // rowComponents.
    for (size_t i = 0; i < defs.size() && i < rows.rows.size() && i < rowComponents.size(); ++i)
    {
        const auto& row = rows.rows[i];
        // The heading runs across all columns, leaving the label margin free on both sides: 708 of
        // 780 pixels.
        if (row.hasHeading)
            paintSectionHeading (g, lookAndFeel, defs[i].section,
                                 { (float) columns.labelX, (float) px (row.headingY), (float) (width - 2 * columns.labelX),
                                   (float) px (metrics.headingHeight) });

        const auto* slider = rowSliders[i];
        // Only a disabled slider dims its row text; option rows are always painted at full
        // strength.
        const auto alpha = slider != nullptr && ! slider->isEnabled() ? 0.4f : 1.0f;
        const auto y = (float) px (row.rowY);

        if (slider != nullptr)
        {
            // The last argument is true only for a slider without a value label. addValueLabel()
            // stores both together, so it is false for rows made by rebuild().
            paintTweakSliderRow (g, lookAndFeel, *slider, defs[i].label, y, rowHeight, columns, alpha, rowValueLabels[i] == nullptr);
            continue;
        }

        g.setFont (labelFont);
        g.setColour (rowLabel.withAlpha (alpha));
        g.drawText (defs[i].label.toUpperCase(), juce::Rectangle<float> (columns.labelColumnX, y, columns.labelColumnWidth, rowHeight),
                    juce::Justification::centredLeft, false);
    }
}
} // namespace vandrelith
