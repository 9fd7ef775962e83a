#pragma once

#include "gui/toolkit/Component.h"
#include "gui/toolkit/Painting.h"

#include <optional>
#include <vector>

struct ParameterStruct;

namespace vandrelith
{
class EditableSliderValueLabel;
class HorizontalSlider;
class HorizontalSliderBase;
class MirroredRangeSlider;
class ModelGrid;

/** One row of a slider page (copied by value). A row is a slider on `param`, a mirrored range
    slider when `secondParam` is set too, or a row of option pills when `isOptionRow` is set. */
struct SliderDef
{
    juce::String label;                      // row label and slider name
    const ParameterStruct* param = nullptr;  // may be null: a control without a parameter
    bool highlighted = false;
    bool autoToggle = false;                 // the slider shows the AUTO pill
    std::vector<float> snapPoints;
    const ParameterStruct* secondParam = nullptr; // the high parameter of a mirrored range row
    juce::String section;                    // a heading above the row when not empty
    bool isOptionRow = false;
    juce::StringArray options;               // of an option row; empty means "OFF", "ON"
    bool useHiddenTree = false;
    bool fullWidthOptions = false;           // the option row spans the whole slider column
};

/** The page's one option grid. */
struct GridDef
{
    juce::StringArray options;
    int columns = 2;
    const ParameterStruct* param = nullptr;
    bool segmented = false;
    juce::String title;                      // drawn in the label column beside the grid
    bool placeAfterRows = false;
    float segmentedWidthScale = 1.0f;        // scales the natural width of a one- or two-option segmented grid
    bool useHiddenTree = false;
};

/** A calibration page of parameter rows: a concrete page only lists its rows (getSliderDefs) and
    an optional option grid (getGridDef); the page builds the controls (rebuild), lays them out in
    a column scheme in page units (389.94 across its width), paints the row labels and section
    headings, and recolours its controls with the theme. The definitions are read again at every
    layout and paint, so a label may follow the page's state. */
class SliderPage : public Component
{
public:
    static constexpr float pageUnits = 389.94f;

    explicit SliderPage (Context& context);
    ~SliderPage() override;

    virtual std::vector<SliderDef> getSliderDefs() const = 0;
    virtual std::optional<GridDef> getGridDef() const;

    /** Builds every control from the definitions (replacing the previous ones). Call once after
        constructing the concrete page, and again when topInset or columnStyle change before the
        controls exist. */
    void rebuild();

    /** Switches every control between the column style and the normal style. */
    void applyColumnSliderStyle (bool on);

    /** topInset > 0 or columnStyle. */
    bool isColumnStyled() const noexcept { return topInset > 0.0f || columnStyle; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void themeChanged (Theme) override;
    void defineLayout() override;

    /** Where each row lies, in page units. */
    struct RowLayout
    {
        float headingY = 0.0f;
        bool hasHeading = false;
        float rowY = 0.0f;
    };

    struct ColumnLayout
    {
        float startY = 0.0f;
        float gridY = 0.0f;
        bool hasGrid = false;
        std::vector<RowLayout> rows;
    };

    /** The rows and the grid stacked from the top inset (page units). */
    static ColumnLayout computeColumnLayout (float topInset, bool hasGrid, bool gridAfterRows, float gridHeight,
                                            const std::vector<SliderDef>& defs);

    /** The label, slider and value columns of a page this many pixels wide. */
    static TweakRowLayout columnGeometry (int pageWidth);

    /** A length in page units as pixels at a page width (rounded, halves to even). */
    static int toPixels (float pageLength, int pageWidth);

    /** Height of the page grid in page units: 18 segmented, else 36. */
    float gridHeight() const;

    juce::OwnedArray<HorizontalSlider> sliders;
    juce::OwnedArray<MirroredRangeSlider> mirroredSliders;
    juce::OwnedArray<ModelGrid> optionRows;
    juce::OwnedArray<EditableSliderValueLabel> valueLabels;
    std::unique_ptr<ModelGrid> grid;
    float topInset = 0.0f;   // page units
    bool columnStyle = false;
    std::vector<juce::Component*> rowComponents;        // the slider or the option row of each row
    std::vector<HorizontalSliderBase*> rowSliders;      // null for option rows
    std::vector<EditableSliderValueLabel*> rowValueLabels; // null for option rows

private:
    /** The definitions as they are now and where they go at the current width. */
    struct Geometry
    {
        std::vector<SliderDef> defs;
        std::optional<GridDef> gridDef;
        bool hasGrid;
        ColumnLayout rows;
        TweakRowLayout columns;
    };

    Geometry currentGeometry() const;
    juce::AudioProcessorValueTreeState& treeFor (bool hidden) const;
    void addValueLabel (HorizontalSliderBase& slider);
    void styleSlider (HorizontalSliderBase& slider, bool on);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderPage)
};
} // namespace vandrelith
