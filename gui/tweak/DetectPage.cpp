/*
 * Builds a settings page of sliders and option grids bound to analysis parameters, with a scale
 * selector whose dropdown opens over the page. One table of row offsets feeds both the layout of
 * the controls and the painting of headings and labels, so text and controls share the same rows.
 * Most controls are attached to their parameters directly; picks in the scale dropdown are written
 * by the page, which also refreshes the selector and dropdown when parameters change. The scrim,
 * the dropdown and the selector's open flag change together, whether toggled or closed.
 */
#include "gui/tweak/DetectPage.h"

#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Painting.h"
#include "gui/toolkit/SliderPage.h"
#include "gui/toolkit/Tokens.h"
#include "gui/tweak/TweakPageSupport.h"
#include "processor/PluginParameters.h"

#include <cmath>

namespace vandrelith
{
namespace
{
    namespace Analysis = PluginParameters::Analysis;

    // Sizes are in design units; SliderPage::toPixels turns them into pixels for the page's
    // current width.
    constexpr float rowHeight = 20.0f, gridWidth = 81.61194f, dropdownHeight = 35.0f;
    constexpr float inlineLabelIndent = 6.0f;

    // Row indices of the table.
    enum Row
    {
        // These values index both the row offsets and rowLabels, so a new row needs an entry at
        // the same place in each. The last one is no row: it marks where the content ends.
        detectHeading = 0, rangeRow, confidenceRow, noiseGateRow, transientRow, lpfRow, fallbackRow, scaleRow,
        smoothHeading, movingAvgRow, pitchCountRow, freqSmoothRow, octaveRow, contentEnd
    };

    // The null entries are the two headings, which paint() draws in another style, and the end
    // mark.
    constexpr std::array<const char*, 14> rowLabels { nullptr, "Range", "Confidence", "Noise Gate", "Transient", "LPF",
                                                      "FALLBACK", "Scale", nullptr, "Moving Avg", "Pitch Count",
                                                      "Freq Smooth", "Octave Lock", nullptr };

    // Entry i is the row of value label i, so the order must be that in which the constructor
    // creates the labels. The fallback, scale and octave rows have none.
    constexpr Row valueLabelRows[] { rangeRow, confidenceRow, noiseGateRow, transientRow, lpfRow,
                                     movingAvgRow, pitchCountRow, freqSmoothRow };

    void styleGrid (ModelGrid& grid, const juce::StringArray& options, int columns)
    {
        grid.setOptions (options);
        grid.columns = columns;
        grid.columnStyle = true;
        grid.segmented = true;
        grid.repaint();
    }
}

DetectPage::Scrim::Scrim() = default;
DetectPage::Scrim::~Scrim() = default;

void DetectPage::Scrim::mouseDown (const juce::MouseEvent&)
{
    if (onClick != nullptr)
        onClick();
}

//==============================================================================
const std::array<float, 14>& DetectPage::buildDetectRowYs()
{
    // Offsets from the page's top in design units. They do not rise throughout: the fallback row
    // comes before the scale row in the index but lies below it, at 153.5 against 133.5.
    // Neighbouring slider rows are 22 apart and 20 high, which leaves a gap of 2.
    static const std::array<float, 14> ys { -2.50475f, 23.49525f, 45.49525f, 67.495255f, 89.495255f, 111.495255f,
                                            153.49525f, 133.49525f, 176.49525f, 202.49525f, 224.49525f, 246.49525f,
                                            268.49524f, 291.49524f };
    return ys;
}

float DetectPage::contentHeight()
{
    // In design units, not pixels: the end mark at 291.49524 plus a margin of 12 gives 303.49524.
    return buildDetectRowYs().back() + 12.0f;
}

DetectPage::DetectPage (Context& c)
    : Component (c),
      rangeSlider (c.lookAndFeel, "Range"),
      confidenceSlider (c.lookAndFeel, "Confidence"),
      noiseGateSlider (c.lookAndFeel, "Noise Gate"),
      transientSlider (c.lookAndFeel, "Transient"),
      lpfSlider (c.lookAndFeel, "LPF"),
      fallbackGrid (c.lookAndFeel),
      scaleSelector (c.lookAndFeel),
      movingAvgSlider (c.lookAndFeel, "Moving Avg"),
      pitchCountSlider (c.lookAndFeel, "Pitch Count"),
      freqSmoothSlider (c.lookAndFeel, "Freq Smooth"),
      octaveGuardGrid (c.lookAndFeel),
      viterbiGrid (c.lookAndFeel),
      scaleDropdown (c.lookAndFeel)
{
    const auto typeId = Analysis::SCALE_TYPE.id.getParamID();
    const auto rootId = Analysis::SCALE_ROOT.id.getParamID();

    // The last non-zero scale type. It starts at 1 for the case that the parameter stands at 0
    // now; a stored type of 3 replaces it with 3 further down.
    scaleSelector.lastType = 1;
    scaleSelector.hoveredZone = -1;
    scaleSelector.dropdownOpen = false;
    scaleSelector.setAccent (lookAndFeel.getColours().controlAccent);

    const auto repaintPage = [this] { repaint(); };
    for (auto* slider : std::initializer_list<HorizontalSliderBase*> { &rangeSlider, &confidenceSlider, &noiseGateSlider,
                                                                       &transientSlider, &lpfSlider })
        styleTweakColumnSlider (*slider, repaintPage);

    rangeSlider.attachToParameters (parameters, Analysis::PITCH_MIN.id.getParamID(), Analysis::PITCH_MAX.id.getParamID());
    confidenceSlider.attachToParameter (parameters, Analysis::CONFIDENCE.id.getParamID());
    noiseGateSlider.attachToParameter (parameters, Analysis::NOISE_GATE.id.getParamID());
    noiseGateSlider.setUiSkewFactor (3.0, false);
    transientSlider.attachToParameter (parameters, Analysis::TRAN_SHAPER.id.getParamID());
    transientSlider.setShowCentreMark (true);
    lpfSlider.attachToParameter (parameters, Analysis::TRAN_LOWPASS.id.getParamID());

    // Grid names say which row they are (accessibility, tests).
    fallbackGrid.setName ("Fallback");
    octaveGuardGrid.setName ("Octave Lock");
    viterbiGrid.setName ("VT Smooth");
    scaleSelector.setName ("Scale");

    styleGrid (fallbackGrid, { "MANUAL", "HOLD", "HYBRID" }, 3);
    fallbackGrid.attachToParameter (parameters, Analysis::PITCH_FALLBACK_MODE.id.getParamID());

    // The selector gets no attachment: it is handed the parameter and pointers to the live values,
    // so the parameter tree must outlive it. A pointer is null when its id is unknown, hence the
    // checks before each load.
    scaleSelector.typeParameter = parameters.getParameter (typeId);
    scaleSelector.undoManager = parameters.undoManager;
    scaleSelector.typeValue = parameters.getRawParameterValue (typeId);
    scaleSelector.rootValue = parameters.getRawParameterValue (rootId);
    if (scaleSelector.typeValue != nullptr && (int) scaleSelector.typeValue->load() != 0)
        scaleSelector.lastType = (int) scaleSelector.typeValue->load();
    scaleSelector.onOpenDropdown = [this] { toggleDropdown(); };

    movingAvgSlider.valueToText = [] (float value)
    {
        // Rounded first, then compared, so 1.4 becomes 1 and reads "Off", while 1.6 becomes 2 and
        // reads "2".
        const auto n = (int) std::lround (value);
        return n > 1 ? juce::String (n) : juce::String ("Off");
    };
    pitchCountSlider.valueToText = [] (float value) { return juce::String ((int) std::lround (value)); };

    for (auto* slider : { &movingAvgSlider, &pitchCountSlider, &freqSmoothSlider })
        styleTweakColumnSlider (*slider, repaintPage);
    movingAvgSlider.attachToParameter (parameters, Analysis::MOVING_AVERAGE_SMOOTHING.id.getParamID());
    pitchCountSlider.attachToParameter (parameters, Analysis::CONFIRMATION_COUNT.id.getParamID());
    freqSmoothSlider.attachToParameter (parameters, Analysis::FREQ_SMOOTH.id.getParamID());

    styleGrid (octaveGuardGrid, { "OFF", "ON" }, 2);
    octaveGuardGrid.attachToParameter (parameters, Analysis::OCTAVE_JUMP_PREVENTION.id.getParamID());
    styleGrid (viterbiGrid, { "OFF", "ON" }, 2);
    viterbiGrid.attachToParameter (parameters, Analysis::VITERBI_SMOOTHING.id.getParamID());

    // The dropdown reads the same live values as the selector, so the two cannot disagree. The
    // pointers are copied here, which is why the selector's must be set by now.
    scaleDropdown.scaleTypeValue = scaleSelector.typeValue;
    scaleDropdown.scaleRootValue = scaleSelector.rootValue;
    // The ids are captured by value, since the local strings are gone by the time something is
    // picked.
    scaleDropdown.onRootChosen = [this, rootId] (int pitchClass) { writeScaleParameter (rootId, pitchClass); };
    scaleDropdown.onTypeChosen = [this, typeId] (int type) { writeScaleParameter (typeId, type); };
    scrim.onClick = [this] { closeDropdown(); };

    registerParameter (typeId);
    registerParameter (rootId);

    // This slider covers two parameters, so it gets a text of its own instead of one parameter's
    // description.
    setChildTooltip (rangeSlider, "Set the lowest and highest detectable frequency");
    const std::pair<juce::Component*, const ParameterStruct*> described[] {
        { &confidenceSlider, &Analysis::CONFIDENCE }, { &noiseGateSlider, &Analysis::NOISE_GATE },
        { &transientSlider, &Analysis::TRAN_SHAPER }, { &lpfSlider, &Analysis::TRAN_LOWPASS },
        { &fallbackGrid, &Analysis::PITCH_FALLBACK_MODE }, { &scaleSelector, &Analysis::SCALE_TYPE },
        { &movingAvgSlider, &Analysis::MOVING_AVERAGE_SMOOTHING }, { &pitchCountSlider, &Analysis::CONFIRMATION_COUNT },
        { &freqSmoothSlider, &Analysis::FREQ_SMOOTH }, { &octaveGuardGrid, &Analysis::OCTAVE_JUMP_PREVENTION },
        { &viterbiGrid, &Analysis::VITERBI_SMOOTHING },
    };
    for (const auto& [control, record] : described)
        setChildTooltip (*control, parameterDescription (*record));

    for (auto* control : std::initializer_list<juce::Component*> { &rangeSlider, &confidenceSlider, &noiseGateSlider,
                                                                   &transientSlider, &lpfSlider, &fallbackGrid, &scaleSelector,
                                                                   &movingAvgSlider, &pitchCountSlider, &freqSmoothSlider,
                                                                   &octaveGuardGrid, &viterbiGrid })
        addAndMakeVisible (control);

    // The list order gives the labels their indices 0 to 7, which resized() looks up in
    // valueLabelRows: a slider added here needs its row there at the same position.
    for (auto* slider : std::initializer_list<HorizontalSliderBase*> { &rangeSlider, &confidenceSlider, &noiseGateSlider,
                                                                       &transientSlider, &lpfSlider, &movingAvgSlider,
                                                                       &pitchCountSlider, &freqSmoothSlider })
        addAndMakeVisible (valueLabels.add (new EditableSliderValueLabel (lookAndFeel, *slider)));

    // Both start hidden; toggleDropdown() shows them.
    addChildComponent (scrim);
    addChildComponent (scaleDropdown);
    setDropdownFlag (false);
    applyColours();
}

DetectPage::~DetectPage()
{
    // Each label was built on a reference to one of the sliders, so the labels go first, whatever
    // the order in which the members are declared.
    valueLabels.clear();
}

// Takes the value in the parameter's own units and converts it to the 0 to 1 scale that the host
// is given; on a linear range of 0 to 11, for instance, 3 becomes about 0.27. An unknown id is
// ignored, before an undo step is begun. The dropdown is not closed here.
void DetectPage::writeScaleParameter (const juce::String& id, int plainValue)
{
    auto* parameter = parameters.getParameter (id);
    if (parameter == nullptr)
        return;

    // Each pick is an edit of its own: it must not join the previous edit's undo step.
    if (parameters.undoManager != nullptr)
        parameters.undoManager->beginNewTransaction();

    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, parameter->convertTo0to1 ((float) plainValue)));
}

// Returns early when nothing changes, so that the routine closing on layout and on showing costs
// no repaint of the selector.
void DetectPage::setDropdownFlag (bool open)
{
    if (scaleSelector.dropdownOpen == open)
        return;

    scaleSelector.dropdownOpen = open;
    scaleSelector.repaint();
}

// The dropdown's visibility decides which way to switch, and the selector's flag is derived from
// it at the end, so the flag cannot drift from what is on screen.
void DetectPage::toggleDropdown()
{
    if (scaleDropdown.isVisible())
    {
        scrim.setVisible (false);
        scaleDropdown.setVisible (false);
    }
    else
    {
        scaleDropdown.repaint();
        scrim.setVisible (true);
        // Raised at each opening, because resized() brings the value labels to the front. The
        // scrim goes first so that the dropdown ends up above it and gets its own clicks, while a
        // click elsewhere on the page lands on the scrim and closes both.
        scrim.toFront (false);
        scaleDropdown.setVisible (true);
        scaleDropdown.toFront (false);
    }

    setDropdownFlag (scaleDropdown.isVisible());
}

void DetectPage::closeDropdown()
{
    scrim.setVisible (false);
    scaleDropdown.setVisible (false);
    setDropdownFlag (false);
}

void DetectPage::defineLayout()
{
    closeDropdown();
}

void DetectPage::visibilityChanged()
{
    // Closing on the way in is enough: a page hidden with its dropdown open comes back with it
    // closed.
    if (isVisible())
        closeDropdown();
}

void DetectPage::resized()
{
    const auto width = getWidth();
    // The scale follows the width alone, so a change of height moves no row.
    const auto r = [width] (float units) { return SliderPage::toPixels (units, width); };
    const auto c = SliderPage::columnGeometry (width);
    const auto& ys = buildDetectRowYs();
    const auto y = [&] (Row row) { return r (ys[(size_t) row]); };
    const auto height = r (rowHeight);

    // The octave row is left out because it holds two grids, placed separately below.
    const std::pair<juce::Component*, Row> rows[] {
        { &rangeSlider, rangeRow }, { &confidenceSlider, confidenceRow }, { &noiseGateSlider, noiseGateRow },
        { &transientSlider, transientRow }, { &lpfSlider, lpfRow }, { &fallbackGrid, fallbackRow },
        { &scaleSelector, scaleRow }, { &movingAvgSlider, movingAvgRow }, { &pitchCountSlider, pitchCountRow },
        { &freqSmoothSlider, freqSmoothRow },
    };
    for (const auto& [control, row] : rows)
        control->setBounds (c.sliderX, y (row), c.sliderWidth, height);

    // The two grids sit at opposite ends of the slider column, and paint() puts the second label
    // in the gap. With a column at 100, 200 wide, and grids of 80, they cover 100 to 180 and 220
    // to 300.
    const auto gw = r (gridWidth);
    octaveGuardGrid.setBounds (c.sliderX, y (octaveRow), gw, height);
    viterbiGrid.setBounds (c.sliderX + c.sliderWidth - gw, y (octaveRow), gw, height);

    for (int i = 0; i < valueLabels.size(); ++i)
    {
        valueLabels[i]->setBounds (c.valueX, y (valueLabelRows[i]), c.valueWidth, height);
        valueLabels[i]->toFront (false);
    }

    scrim.setBounds (getLocalBounds());

    const auto selector = scaleSelector.getBounds();
    // The dropdown is inset on both sides by half the selector's height, at most 12 pixels: a
    // height of 20 gives 10, a height of 30 gives 12. It depends on the selector's bounds, so it
    // must come after the rows are placed.
    const auto p = (int) std::nearbyint (juce::jmin ((float) selector.getHeight() * 0.5f, 12.0f));
    scaleDropdown.setBounds (selector.getX() + p, selector.getBottom(), selector.getWidth() - 2 * p, r (dropdownHeight));
}

void DetectPage::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto r = [width] (float units) { return SliderPage::toPixels (units, width); };
    const auto c = SliderPage::columnGeometry (width);
    const auto& ys = buildDetectRowYs();

    // Headings span the page between equal margins of labelX, not just the label column.
    for (const auto& [row, text] : { std::pair<Row, const char*> { detectHeading, "Detect" }, { smoothHeading, "Smooth" } })
        paintSectionHeading (g, lookAndFeel, text,
                             { (float) c.labelX, (float) r (ys[(size_t) row]), (float) (width - 2 * c.labelX), (float) r (24.0f) });

    for (size_t i = 0; i < rowLabels.size(); ++i)
        if (rowLabels[i] != nullptr)
            paintTweakSliderRow (g, lookAndFeel, {}, rowLabels[i], (float) r (ys[i]), (float) r (rowHeight), c, 1.0f, false);

    // Placed by the grids' actual bounds, so it follows whatever resized() last gave them.
    paintInlineControlLabel (g, lookAndFeel, "VT Smooth", (float) r (ys[octaveRow]), (float) r (rowHeight),
                             octaveGuardGrid.getRight(), r (inlineLabelIndent), viterbiGrid.getX());
}

void DetectPage::parametersChanged()
{
    // A type of 0 leaves the remembered one alone: going from 3 to 0 keeps 3 in lastType.
    if (scaleSelector.typeValue != nullptr)
        if (const auto type = (int) scaleSelector.typeValue->load(); type != 0)
            scaleSelector.lastType = type;

    scaleSelector.repaint();
    scaleDropdown.repaint();
}

// The constructor calls this last, as it needs the value labels to exist; after that it runs on
// each theme change.
void DetectPage::applyColours()
{
    const auto& colours = lookAndFeel.getColours();

    for (auto* slider : std::initializer_list<HorizontalSliderBase*> { &rangeSlider, &confidenceSlider, &noiseGateSlider,
                                                                       &transientSlider, &lpfSlider, &movingAvgSlider,
                                                                       &pitchCountSlider, &freqSmoothSlider })
        slider->updateColours (colours);
    for (auto* grid : { &fallbackGrid, &octaveGuardGrid, &viterbiGrid })
        grid->applyThemeColours (colours);

    scaleSelector.setAccent (colours.controlAccent);
    scaleDropdown.accentColour = colours.controlAccent;
    scaleDropdown.borderColour = colours.controlAccent;
    // Made fully opaque, since the dropdown lies over other rows, which would otherwise show
    // through.
    scaleDropdown.fillColour = colours.overlayBackground.withAlpha (1.0f);
    scaleDropdown.separatorColour = colours.rowLabelDisabled;
    scaleDropdown.repaint();

    for (auto* label : valueLabels)
        label->updateColours (colours);
}

void DetectPage::themeChanged (Theme)
{
    applyColours();
    // The headings and row labels are painted by the page itself, so recolouring the child
    // controls does not refresh them.
    repaint();
}
} // namespace vandrelith
