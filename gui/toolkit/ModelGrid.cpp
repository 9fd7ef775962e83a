/*
 * Shows a set of choices as cells and keeps the selected one in step with a hidden combo box. Two
 * numberings meet here: labels and hit tests go by cell, while selectedIndex, the combo box items
 * and the callbacks go by choice, and choiceOfCell leads from the first to the second. A click
 * runs from cellAt through choiceOfCell to setSelected. With an attachment it then goes through
 * the combo box and comes back in followComboBox, which also takes changes that start at the
 * parameter; without one, setSelected stores the choice itself.
 */
#include "gui/toolkit/ModelGrid.h"

#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Painting.h"
#include "gui/toolkit/Tokens.h"

#include <algorithm>

namespace vandrelith
{
namespace
{
    constexpr float gap = 4.0f;                  // design units between cells
    constexpr float gridPillHeight = 10.0f / 0.67f;
    constexpr float pillStroke = 0.6f / 0.67f;
}

ModelGrid::ModelGrid (LookAndFeel& lnf)
    : lookAndFeel (lnf)
{
    // Added without being made visible: the box only holds the items and the selection, and the
    // cells are what the user sees and clicks.
    addChildComponent (comboBox);
    comboBox.onChange = [this] { followComboBox(); };
    applyThemeColours (lookAndFeel.getColours());
}

ModelGrid::~ModelGrid()
{
    // Unbinds while the combo box, the labels and the callbacks are all still alive, so nothing
    // the attachment does on its way out can reach a destroyed member.
    attachment.reset();
}

void ModelGrid::applyThemeColours (const ThemeColours& colours)
{
    accentColour = colours.controlAccent;
    dimAccentColour = colours.controlAccent.withMultipliedAlpha (0.4f);
    textColour = colours.rowLabel;
    cellColour = colours.controlSurface;
    repaint();
}

void ModelGrid::setOptions (const juce::StringArray& labels)
{
    const auto count = labels.size();

    // With an unchanged count the items are renamed in place, because refilling the box would
    // clear its selection. The check on the box's own item count sends a box not yet filled to
    // match down the rebuilding path.
    if (count > 0 && count == options.size() && comboBox.getNumItems() == count)
    {
        // The combo box only counts an item as selected while its shown text matches the item's.
        const auto selectedId = comboBox.getSelectedId();
        options = labels;
        // Item ids follow choices and labels follow cells, so each choice looks for the cell that
        // shows it. With displayOrder {2, 0, 1}, choice 2 is found in cell 0 and item 3 gets
        // options[0].
        for (int choice = 0; choice < count; ++choice)
            for (int cell = 0; cell < count; ++cell)
                if (choiceOfCell (cell) == choice)
                    comboBox.changeItemText (choice + 1, options[cell]);
        if (selectedId != 0)
            comboBox.setSelectedId (selectedId, juce::dontSendNotification);
        repaint();
        return;
    }

    options = labels;
    rebuildComboBox();

    // Refilling left the box without a selection. It is put back silently, since new labels are
    // not a new choice, and only if the new list still reaches that far.
    if (juce::isPositiveAndBelow (selectedIndex, count) && comboBox.getSelectedItemIndex() != selectedIndex)
        comboBox.setSelectedItemIndex (selectedIndex, juce::dontSendNotification);
    repaint();
}

int ModelGrid::choiceOfCell (int cell) const
{
    // Without an order the cell number comes back unchecked; with one, a cell beyond its end gives
    // -1, which setSelected ignores.
    if (displayOrder.empty())
        return cell;
    return juce::isPositiveAndBelow (cell, (int) displayOrder.size()) ? displayOrder[(size_t) cell] : -1;
}

void ModelGrid::rebuildComboBox()
{
    comboBox.clear (juce::dontSendNotification);

    // Items are added in choice order, so an item's index equals its choice; the rest of the class
    // relies on that. Ids start at 1 because a combo box keeps 0 for "nothing selected".
    for (int choice = 0; choice < options.size(); ++choice)
    {
        auto cell = choice;
        if (! displayOrder.empty())
        {
            // The inverse of choiceOfCell: with displayOrder {2, 0, 1}, choice 0 is found at
            // position 1 and takes options[1]. A choice missing from the order takes the label at
            // its own number.
            const auto found = std::find (displayOrder.begin(), displayOrder.end(), choice);
            cell = found != displayOrder.end() ? (int) std::distance (displayOrder.begin(), found) : choice;
        }

        comboBox.addItem (options[cell], choice + 1);
    }
}

void ModelGrid::attachToParameter (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    setComponentID (id);
    comboBox.setComponentID (id);

    // The old binding goes first, so two attachments never drive the box at once. An id the tree
    // does not know leaves the grid unattached, and it then works as a plain selector.
    attachment.reset();
    if (tree.getParameter (id) != nullptr)
        attachment = std::make_unique<vandrelith::FrameComboBoxAttachment> (tree, id, comboBox);

    // A box with nothing selected reports -1, which becomes choice 0 here.
    selectedIndex = juce::jmax (0, comboBox.getSelectedItemIndex());
    repaint();
}

void ModelGrid::setSelected (int choice, bool notify)
{
    if (! juce::isPositiveAndBelow (choice, options.size()))
        return;

    if (choice == selectedIndex)
    {
        // The grid already shows this choice, but the box may have lost its selection; it is
        // realigned without telling anyone.
        if (isAttached() && comboBox.getSelectedItemIndex() != choice)
            comboBox.setSelectedItemIndex (choice, juce::dontSendNotification);
        return;
    }

    if (! isAttached())
    {
        // Both the index and the box are moved before the callback runs, so a callback that reads
        // them sees the new choice.
        selectedIndex = choice;
        comboBox.setSelectedItemIndex (choice, juce::dontSendNotification);
        if (notify && onSelectionChanged != nullptr)
            onSelectionChanged (choice);
        repaint();
        return;
    }

    // selectedIndex must stay as it is on this path: if it were set first, followComboBox would
    // find nothing changed and skip both the callback and the repaint. The synchronous
    // notification means the selection has moved by the time this returns.
    if (notify)
    {
        // The attachment writes the parameter; followComboBox then takes the selection.
        comboBox.setSelectedItemIndex (choice, juce::sendNotificationSync);
        return;
    }

    // No notification means followComboBox does not run, so the index and the repaint are handled
    // here.
    comboBox.setSelectedItemIndex (choice, juce::dontSendNotification);
    selectedIndex = choice;
    repaint();
}

void ModelGrid::setDisplayOrder (std::vector<int> order)
{
    // Labels stay with their cells; what changes is the choice each cell stands for. selectedIndex
    // counts choices, so it remains valid and only has to be set again in the refilled box.
    displayOrder = std::move (order);
    rebuildComboBox();
    if (juce::isPositiveAndBelow (selectedIndex, comboBox.getNumItems()))
        comboBox.setSelectedItemIndex (selectedIndex, juce::dontSendNotification);
    repaint();
}

void ModelGrid::followComboBox()
{
    const auto index = comboBox.getSelectedItemIndex();
    // A negative index means the box has no selection, and the grid then keeps its last one. An
    // equal index stops a repeated notification from running the callback again.
    if (index < 0 || index == selectedIndex)
        return;

    selectedIndex = index;
    if (onSelectionChanged != nullptr)
        onSelectionChanged (index);
    repaint();
}

juce::Rectangle<float> ModelGrid::getSegmentedCellBounds (int cell) const
{
    const auto count = options.size();
    if (count < 1)
        return {};

    const auto s = lookAndFeel.getUiScale();
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto ph = gridPillHeight * s;
    const auto margin = outerMargin ? juce::jmin (h * 0.5f, 12.0f) : 0.0f;
    // What is left after margins and gaps is shared equally, and never falls below zero in a
    // narrow component. At scale 1, three options in 200 by 18 pixels with the outer margin get a
    // margin of 9 and pills of (200 - 18 - 8) / 3 = 58, so cell 1 starts at 71.
    const auto pw = juce::jmax (0.0f, (w - 2.0f * margin - (float) (count - 1) * gap * s) / (float) count);
    return { margin + (float) cell * (pw + gap * s), (h - ph) * 0.5f, pw, ph };
}

juce::Rectangle<float> ModelGrid::getCellBounds (int cell) const
{
    const auto count = options.size();
    if (! juce::isPositiveAndBelow (cell, count))
        return {};

    if (usesSegmentedLook())
        return getSegmentedCellBounds (cell);

    if (columns < 1)
        return {};

    const auto s = lookAndFeel.getUiScale();
    // Rounds up, so a part-filled last row counts: 7 options in 4 columns give (7 + 3) / 4 = 2
    // rows. Cell 5 then sits in column 1, row 1.
    const auto rows = (count + columns - 1) / columns;
    const auto cw = ((float) getWidth() - (float) (columns - 1) * gap * s) / (float) columns;
    const auto ch = ((float) getHeight() - (float) (rows - 1) * gap * s) / (float) rows;
    const auto column = cell % columns, row = cell / columns;
    return { (float) column * (cw + gap * s), (float) row * (ch + gap * s), cw, ch };
}

int ModelGrid::cellAt (juce::Point<float> position) const
{
    for (int cell = 0; cell < options.size(); ++cell)
    {
        const auto r = getCellBounds (cell);
        // Right and bottom edges are excluded, so an empty rectangle is never hit. A point in the
        // gap between cells belongs to none.
        if (position.x >= r.getX() && position.x < r.getRight() && position.y >= r.getY() && position.y < r.getBottom())
            return cell;
    }
    return -1;
}

void ModelGrid::setHoveredCell (int cell)
{
    setMouseCursor (cell >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    // Mouse moves arrive far more often than the hovered cell changes, so only a change repaints.
    if (cell == hoveredCell)
        return;

    hoveredCell = cell;
    repaint();
}

void ModelGrid::mouseMove (const juce::MouseEvent& e)
{
    setHoveredCell (isEnabled() ? cellAt (e.position) : -1);
}

void ModelGrid::mouseExit (const juce::MouseEvent&)
{
    setHoveredCell (-1);
}

void ModelGrid::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    const auto cell = cellAt (e.position);
    if (cell < 0)
        return;

    const auto choice = choiceOfCell (cell);
    // The selection moves before onOptionClicked runs. That callback also fires for a click on the
    // cell already selected, for which onSelectionChanged stays silent.
    setSelected (choice, true);
    if (onOptionClicked != nullptr)
        onOptionClicked (choice);
}

void ModelGrid::enablementChanged()
{
    // A pointer at rest sends no mouse move, so the highlight has to be cleared here.
    if (! isEnabled())
        setHoveredCell (-1);
    repaint();
}

// Nothing to lay out: cell rectangles are computed from the current size whenever they are needed.
void ModelGrid::resized() {}

void ModelGrid::paint (juce::Graphics& g)
{
    if (usesSegmentedLook())
        paintSegmented (g);
    else
        paintGrid (g);
}

void ModelGrid::paintSegmented (juce::Graphics& g)
{
    const auto s = lookAndFeel.getUiScale();
    const auto font = lookAndFeel.cachedFontForSpec (columnStyle ? Tokens::Tweak::RowLabel::kLabel
                                                                 : Tokens::Mixer::Mix::kEqButtonAutoLabel);
    const auto alpha = isEnabled() ? 1.0f : 0.35f;
    const auto last = options.size() - 1;

    for (int cell = 0; cell <= last; ++cell)
    {
        const auto selected = choiceOfCell (cell) == selectedIndex;
        const auto hovered = hoveredCell == cell;

        auto line = selected ? accentColour : dimAccentColour;
        if (hovered)
            line = line.brighter (0.12f);
        // Only a hovered pill is filled, more strongly when it is also selected. When disabled,
        // the factor below scales this too: 0.22 becomes 0.077.
        auto fill = hovered ? accentColour.withAlpha (selected ? 0.22f : 0.15f) : juce::Colours::transparentBlack;

        line = line.withMultipliedAlpha (alpha);
        fill = fill.withMultipliedAlpha (alpha);

        const auto pill = getSegmentedCellBounds (cell);
        // The two flags mark the row's outer ends, and outline and text share one colour.
        SegmentedPairPainter::paintFlipFlopSegment (g, pill, pill.getHeight() * 0.5f, pillStroke * s, cell == 0, cell == last,
                                                    { line, line, fill }, options[cell].toUpperCase(), font);
    }
}

void ModelGrid::paintGrid (juce::Graphics& g)
{
    const auto s = lookAndFeel.getUiScale();
    const auto& colours = lookAndFeel.getColours();
    const auto alpha = isEnabled() ? 1.0f : 0.35f;
    g.setFont (lookAndFeel.cachedFontForSpec (columnStyle ? Tokens::Tweak::RowLabel::kLabel : Tokens::Controls::ChipPill::kLabel));

    for (int cell = 0; cell < options.size(); ++cell)
    {
        const auto bounds = getCellBounds (cell);
        // Cells have no area when the component is too small for its gaps or columns is below 1.
        if (bounds.isEmpty())
            continue;

        const auto selected = choiceOfCell (cell) == selectedIndex;
        const auto hovered = hoveredCell == cell;

        // Selection wins over hover, so the selected cell does not react to the pointer.
        const auto fill = selected ? colours.segmentActive() : (hovered ? cellColour.brighter (0.25f) : cellColour);
        g.setColour (fill.withMultipliedAlpha (alpha));
        g.fillRoundedRectangle (bounds, 2.0f * s);

        juce::Colour text;
        if (selected)
            text = juce::Colours::white;
        else if (columnStyle)
            text = hovered ? textColour.brighter (0.35f) : textColour;
        else
            text = juce::Colours::white.withAlpha (hovered ? 0.6f : 0.36f);

        g.setColour (text.withMultipliedAlpha (alpha));
        g.drawText (options[cell].toUpperCase(), bounds, juce::Justification::centred, true);
    }
}
} // namespace vandrelith
