/*
 * Builds the eight saturation rows and binds their controls to the parameters. Three parallel
 * orders have to agree: the row tops in rowYs, the names in tuneRowLabels and the control list in
 * resized(). The constructor attaches the controls first and then creates one value label per
 * slider; resized() places them from the page width, and paint() draws the heading and the row
 * names, which are not components.
 */
#include "gui/tweak/TunePage.h"

#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Painting.h"
#include "gui/toolkit/SliderPage.h"
#include "gui/toolkit/Tokens.h"
#include "gui/tweak/TweakPageSupport.h"
#include "processor/ParameterRanges.h"
#include "processor/PluginParameters.h"

namespace vandrelith
{
namespace
{
    namespace Saturation = PluginParameters::Saturation;

    // Quality is the tight row: it starts at 67.495255 and Odd at 87.495255, 20 units below, so a
    // taller row would overlap. The last row's top plus this height also gives contentHeight:
    // 178.49525 + 20 = 198.49525.
    constexpr float tuneRowHeight = 20.0f;
    constexpr std::array<const char*, 8> tuneRowLabels { "Drive", "Bias", "Quality", "Odd", "Even", "Shape", "Narrow", "Target" };
    // The row of each value label, in the order the constructor creates them. Rows 2 and 7 are
    // left out because they hold grids. Label 2, for example, belongs to the Odd slider and goes
    // to row 3.
    constexpr size_t tuneValueLabelRows[] { 0, 1, 3, 4, 5, 6 };

    void tuneStyleGrid (ModelGrid& grid)
    {
        grid.columns = 3;
        grid.columnStyle = true;
        grid.segmented = true;
        grid.repaint();
    }
}

TunePage::TunePage (Context& c)
    : Component (c),
      driveSlider (c.lookAndFeel, "Drive"),
      biasSlider (c.lookAndFeel, "Bias"),
      qualityGrid (c.lookAndFeel),
      oddSlider (c.lookAndFeel, "Odd"),
      evenSlider (c.lookAndFeel, "Even"),
      shapeSlider (c.lookAndFeel, "Shape"),
      narrowSlider (c.lookAndFeel, "Narrow"),
      targetGrid (c.lookAndFeel)
{
    const auto repaintPage = [this] { repaint(); };
    for (auto* slider : std::initializer_list<HorizontalSliderBase*> { &driveSlider, &biasSlider, &oddSlider, &evenSlider,
                                                                       &shapeSlider, &narrowSlider })
        styleTweakColumnSlider (*slider, repaintPage);

    driveSlider.attachToParameter (parameters, Saturation::DRIVE.id.getParamID());
    biasSlider.attachToParameter (parameters, Saturation::BIAS.id.getParamID());
    biasSlider.setShowCentreMark (true);

    // Grid names say which row they are (accessibility, tests).
    qualityGrid.setName ("Quality");
    targetGrid.setName ("Target");

    qualityGrid.setOptions (ParameterRanges::analogModelQualityChoices);
    tuneStyleGrid (qualityGrid);
    qualityGrid.attachToParameter (parameters, Saturation::QUALITY.id.getParamID());

    oddSlider.attachToParameter (parameters, Saturation::ODD_AMOUNT.id.getParamID());
    evenSlider.attachToParameter (parameters, Saturation::EVEN_MIX.id.getParamID());
    shapeSlider.attachToParameter (parameters, Saturation::SHAPE.id.getParamID());
    narrowSlider.attachToParameters (parameters, Saturation::NARROW_LOW.id.getParamID(), Saturation::NARROW_HIGH.id.getParamID());

    const std::pair<juce::Component*, const ParameterStruct*> described[] {
        { &driveSlider, &Saturation::DRIVE }, { &biasSlider, &Saturation::BIAS }, { &qualityGrid, &Saturation::QUALITY },
        { &oddSlider, &Saturation::ODD_AMOUNT }, { &evenSlider, &Saturation::EVEN_MIX }, { &shapeSlider, &Saturation::SHAPE },
    };
    for (const auto& [control, record] : described)
        setChildTooltip (*control, parameterDescription (*record));
    // This slider has two parameters and so no single record to take the description from, unlike
    // the six controls above.
    setChildTooltip (narrowSlider, "Preserve key frequencies by setting boundaries for the saturation effect's frequency range");

    // "sat_target" counts Dry, Sub, Both; the cells read Dry, Both, Sub.
    targetGrid.setOptions ({ "Dry", "Both", "Sub" });
    // The list swaps the last two places and is its own inverse: cell 1 pairs with value 2 and
    // cell 2 with value 1, whichever way it is read.
    targetGrid.setDisplayOrder ({ 0, 2, 1 });
    tuneStyleGrid (targetGrid);
    targetGrid.attachToParameter (parameters, Saturation::TARGET.id.getParamID());
    setChildTooltip (targetGrid, parameterDescription (Saturation::TARGET));

    for (auto* control : std::initializer_list<juce::Component*> { &driveSlider, &biasSlider, &qualityGrid, &oddSlider,
                                                                   &evenSlider, &shapeSlider, &narrowSlider, &targetGrid })
        addAndMakeVisible (control);

    // The order here fixes the index of each label and must match tuneValueLabelRows. The array
    // owns the labels; adding them as children does not hand them over.
    for (auto* slider : std::initializer_list<HorizontalSliderBase*> { &driveSlider, &biasSlider, &oddSlider, &evenSlider,
                                                                       &shapeSlider, &narrowSlider })
        addAndMakeVisible (valueLabels.add (new EditableSliderValueLabel (lookAndFeel, *slider)));
}

TunePage::~TunePage()
{
    // Each label was built on a slider of this page. Deleting them in the destructor body means
    // that those sliders still exist, since members are destroyed after it.
    while (! valueLabels.isEmpty())
        valueLabels.removeLast();
}

// resized() places all children itself, so there is nothing to register.
void TunePage::defineLayout() {}

void TunePage::resized()
{
    const auto width = getWidth();
    const auto r = [width] (float units) { return SliderPage::toPixels (units, width); };
    const auto c = SliderPage::columnGeometry (width);
    const auto height = r (tuneRowHeight);

    juce::Component* const controls[] { &driveSlider, &biasSlider, &qualityGrid, &oddSlider,
                                        &evenSlider, &shapeSlider, &narrowSlider, &targetGrid };
    for (size_t i = 0; i < rowYs.size(); ++i)
        controls[i]->setBounds (c.sliderX, r (rowYs[i]), c.sliderWidth, height);

    for (int i = 0; i < valueLabels.size(); ++i)
    {
        valueLabels[i]->setBounds (c.valueX, r (rowYs[tuneValueLabelRows[i]]), c.valueWidth, height);
        // Puts the label above its siblings without taking the keyboard focus.
        valueLabels[i]->toFront (false);
    }
}

void TunePage::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto r = [width] (float units) { return SliderPage::toPixels (units, width); };
    const auto c = SliderPage::columnGeometry (width);

    // The heading begins slightly above the page's top edge: 24 units from -2.50475 end at
    // 21.49525, 2 units above the Drive row.
    paintSectionHeading (g, lookAndFeel, "Sound",
                         { (float) c.labelX, (float) r (-2.50475f), (float) (width - 2 * c.labelX), (float) r (24.0f) });

    for (size_t i = 0; i < tuneRowLabels.size(); ++i)
        paintTweakSliderRow (g, lookAndFeel, {}, tuneRowLabels[i], (float) r (rowYs[i]), (float) r (tuneRowHeight), c, 1.0f, false);
}

void TunePage::themeChanged (Theme)
{
    const auto& colours = lookAndFeel.getColours();
    driveSlider.updateColours (colours);
    biasSlider.updateColours (colours);
    qualityGrid.applyThemeColours (colours);
    for (auto* slider : std::initializer_list<HorizontalSliderBase*> { &oddSlider, &evenSlider, &shapeSlider, &narrowSlider })
        slider->updateColours (colours);
    targetGrid.applyThemeColours (colours);
    for (auto* label : valueLabels)
        label->updateColours (colours);
    // The heading and the row names belong to the page's own painting, which the calls above do
    // not cover.
    repaint();
}
} // namespace vandrelith
