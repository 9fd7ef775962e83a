#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

/** The preset browser's geometry as plain functions of numbers, in the browser's own units (the host
    scales the whole browser). The components and the tests use the same functions. */
namespace plain_preset_manager::gui::presets::geometry
{
/** A vertical rule between two top-bar buttons. */
struct VerticalRule
{
    int x = 0;
    int top = 0;
    int bottom = 0;
};

/** Where everything of the inner panel goes, for a panel of the given size. */
struct PanelLayout
{
    juce::Rectangle<int> importButton, createPackButton, shopButton;
    juce::Rectangle<int> deleteButton, saveButton, randomButton, closeFilterButton, nextButton, previousButton;
    juce::Rectangle<int> colourFilterButton, search, filterPanel, packList, presetList;
    VerticalRule deleteRule, saveRule, randomRule, previousNextRule; // A, B, C, D
    float filterRuleX = 0.0f;                                         // E, from y 0 to 60
};

PanelLayout layoutPanel (int width, int height);

/** The inner panel inside the shell: 160 in from the sides, 90 from the top and bottom. */
juce::Rectangle<int> panelBoundsInShell (juce::Rectangle<int> shell);

/** The buttons of a colour panel, in slots of 35 from the left. */
std::vector<juce::Rectangle<int>> colourPanelButtons (juce::Rectangle<int> panelLocalBounds, int count);

/** The search field: icon (and the clear button in the same place) and the text editor. */
struct SearchLayout
{
    juce::Rectangle<int> icon, editor;
};

SearchLayout layoutSearch (juce::Rectangle<int> local);

/** The dialog panel's card, its text input and its buttons; while work runs, its bar lies where
    the input would, and its one button (Cancel) where a lone action button would. */
struct DialogLayout
{
    juce::Rectangle<int> card, input, cancelButton, actionButton, progressBar;
};

DialogLayout layoutDialog (juce::Rectangle<int> local, bool withCancelButton);

/** The save overlay's prompt, its two buttons and the area the pack cards share. */
struct SaveOverlayLayout
{
    juce::Rectangle<int> prompt, cancelButton, saveButton, cardArea;
};

SaveOverlayLayout layoutSaveOverlay (juce::Rectangle<int> local);

/** Card i of the save overlay inside a card area of the given width (columns of 194, rows of 208). */
juce::Rectangle<int> packChoiceCardBounds (int index, int cardAreaWidth);

/** The preset colour panel next to a row's colour button at p (in panel coordinates), kept 8 units
    inside a panel of size W by H. */
juce::Rectangle<int> presetColourPanelBounds (juce::Point<int> p, int panelWidth, int panelHeight);

/** Where a floating tooltip of the given size goes for a target rectangle. */
enum class TooltipPlacement
{
    above,
    below,
    offset
};

juce::Point<int> tooltipTopLeft (juce::Rectangle<int> target,
                                 juce::Point<int> tooltipSize,
                                 TooltipPlacement placement,
                                 juce::Point<int> offset = {});

/** The header pinned at the top of a scrolled list and where it goes. */
struct StickyPin
{
    size_t header = 0; // index into the header list
    int y = 0;
};

/** headerRows: the row indices of the header rows, in order. The last header at or above the view's
    top stays pinned to it until the next header comes within one row and pushes it up. */
std::optional<StickyPin> stickyHeaderPin (const std::vector<int>& headerRows, int rowHeight, int viewTop);

/** The view position that shows the row fully (below the pinned header when headers stick), or none
    when it is already fully visible. */
std::optional<int> scrollTopToShowRow (int row,
                                       bool rowIsHeader,
                                       int rowHeight,
                                       bool stickyHeaders,
                                       int viewTop,
                                       int viewHeight);

/** The rows of a list that a view shows, at least in part: from `first` up to, not including, `end`. */
struct RowSpan
{
    int first = 0;
    int end = 0;
};

RowSpan rowsInView (int viewTop, int viewHeight, int rowHeight, int rowCount);

/** The list's content width for a list of the given width: 18 narrower, never negative. */
int listContentWidth (int listWidth);
} // namespace plain_preset_manager::gui::presets::geometry
