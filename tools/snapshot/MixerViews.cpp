// Snapshot views of the mixer's cells: the sub layer, resonance and root boost plots with their
// steppers, and a curve pager cell with its amount slider, each on the mixer's background.

#include "SnapshotViews.h"

#include "gui/mixer/BellCurveCell.h"
#include "gui/mixer/CurvePagerCell.h"
#include "gui/mixer/CurvePainters.h"
#include "gui/mixer/PlotCellBindings.h"
#include "gui/mixer/ResonanceCell.h"
#include "gui/mixer/SubLayerCell.h"
#include "gui/toolkit/LookAndFeel.h"
#include "processor/ParameterRanges.h"
#include "processor/PluginParameters.h"

#include <cmath>

namespace vandrelith::snapshot
{
namespace
{
// Free space round a cell shown alone, in design units like the other sizes here; env.pixels()
// turns the row's total into pixels.
constexpr float margin = 8.0f;
constexpr float cellHeight = 345.95816f;

/** A curve pager cell on the saturation model and mix with a stand-in curve (a soft clip whose
    knee follows the drive), showing the pager, the amount slider and the two curve painters. */
class DemoCurveCell : public CurvePagerCell
{
public:
    explicit DemoCurveCell (Context& c)
        : CurvePagerCell (c, "Saturation", c.parameters.getParameter ("sat_mix"), c.parameters.getParameter ("sat_model"),
                          SourceId::Saturation)
    {
        // The poller writes the raw values into the two members, and the painting and pager
        // methods read those instead of the tree.
        poller.watch (c.parameters.getRawParameterValue ("sat_model"), &model);
        poller.watch (c.parameters.getRawParameterValue ("sat_drive"), &drive);
        choiceInfo = &PluginParameters::Saturation::MODEL;
        amountInfo = &PluginParameters::Saturation::MIX;
        setChildTooltip (slider, PluginParameters::Saturation::MIX.description);
    }

    void paintCurve (juce::Graphics& g) const override
    {
        // The curve takes the left 70% of the width, and the rest stays free of it. At a width of
        // 200 and a scale of 1, left is 140, the centre 70 and the half width 60, which leaves 10
        // on either side.
        const auto s = lookAndFeel.getUiScale();
        const auto left = static_cast<float> (std::round (0.7f * static_cast<float> (getWidth())));
        const auto top = 32.416504f * s, bottom = static_cast<float> (getHeight()) - 36.0f * s;
        const auto cx = left * 0.5f, cy = (top + bottom) * 0.5f;
        const auto hw = (left - 20.0f * s) * 0.5f, hh = (bottom - top - 8.0f * s) * 0.5f;
        // Grows with the drive: 0 gives 1, 50 gives 3 and 100 gives 5. It stays above zero even at
        // the starting drive of -1 (0.96), which the division by tanh (knee) relies on.
        const auto knee = 1.0f + 4.0f * drive / 100.0f;

        // 97 points make 96 equal steps from -1 to 1, so index 48 falls exactly on the middle.
        std::array<float, 97> xs {}, curve {}, identity {}, weights {};
        for (size_t i = 0; i < xs.size(); ++i)
        {
            const auto x = 2.0f * static_cast<float> (i) / 96.0f - 1.0f;
            xs[i] = cx + 0.9f * hw * x;
            identity[i] = cy - 0.9f * 0.85f * hh * x;
            // Dividing by tanh (knee) brings the ends to -1 and 1 at any drive, where the curve
            // meets the identity line. With a knee of 3, x = 0.5 gives about 0.91. The value is
            // subtracted because y grows downwards on screen.
            curve[i] = cy - 0.9f * 0.85f * hh * std::tanh (knee * x) / std::tanh (knee);
            // The ribbon tapers from weight 1 in the middle to 0 at the ends. The ends are set
            // outright because the sine of a rounded pi can fall just below zero, and a negative
            // number to the power 1.25 is not a number.
            weights[i] = i == 0 || i == 96 ? 0.0f : std::pow (std::sin (juce::MathConstants<float>::pi * static_cast<float> (i) / 96.0f), 1.25f);
        }

        paintCurveIdentityFill (g, lookAndFeel, xs, curve, identity);
        paintPerpLensRibbon (g, lookAndFeel, xs, curve, weights, 1.2f, 1.2f, lookAndFeel.getColours().curveStroke());
    }

    int pagerCount() const override { return ParameterRanges::analogModelChoices.size(); }
    // The raw value is a float, so it is rounded before it serves as an index. The clamp turns the
    // starting -1 into 0 and keeps pagerLabelText() inside the list.
    int pagerActiveIdx() const override { return juce::jlimit (0, pagerCount() - 1, static_cast<int> (std::round (model))); }
    juce::String pagerLabelText() const override { return ParameterRanges::analogModelChoices[pagerActiveIdx()].toUpperCase(); }
    juce::String readoutText() const override { return formatParamValue (parameters.getParameter ("sat_mix")); }

    void themeChanged (Theme newTheme) override
    {
        CurvePagerCell::themeChanged (newTheme);
        slider.gradientEnabled = true;
        // Read again at each change of theme, or the slider would keep the colours of the theme
        // before.
        slider.gradientBottom = lookAndFeel.getColours().sliderFillBottom();
        slider.gradientTop = lookAndFeel.getColours().sliderFillTop();
        slider.repaint();
    }

private:
    // Both stay at -1 until the poller first writes to them; the methods above cope with that
    // value.
    float model = -1.0f, drive = -1.0f;
};

/** Cells on the mixer's background, each at its design rectangle. */
class CellRow : public vandrelith::Component
{
public:
    // Takes the design size without applying it. Add the cells next and call sizeToDesign() last,
    // so that the resize finds them in the layout.
    CellRow (Environment& env, float designWidth, float designHeight) : vandrelith::Component (env.context), width (designWidth), height (designHeight) {}

    void add (std::unique_ptr<juce::Component> cell, float x, float y, float w, float h)
    {
        // The layout takes the cell by reference, so this comes before the move, which empties the
        // pointer. The cell itself stays at its address when the vector grows.
        layout.add (*cell, x, y, w, h);
        cells.push_back (std::move (cell));
    }

    void paint (juce::Graphics& g) override { g.fillAll (lookAndFeel.getColours().mixerBackground); }

    void sizeToDesign (const Environment& env) { setSize (env.pixels (width), env.pixels (height)); }

private:
    float width, height;
    std::vector<std::unique_ptr<juce::Component>> cells;
};

std::unique_ptr<juce::Component> makeSubLayer (Context& context)
{
    auto cell = std::make_unique<SubLayerCell> (context);
    bindSubLayerCell (*cell, context);
    return cell;
}

std::unique_ptr<juce::Component> makeResonance (Context& context)
{
    auto cell = std::make_unique<ResonanceCell> (context);
    bindResonanceCell (*cell, context);
    return cell;
}

std::unique_ptr<juce::Component> makeRootBoost (Context& context)
{
    auto cell = std::make_unique<BellCurveCell> (context);
    bindRootBoostCell (*cell, context);
    return cell;
}

Builder single (std::unique_ptr<juce::Component> (*make) (Context&), float designWidth, float designHeight)
{
    // Captures by value, since the builder runs long after single() has returned; no cell exists
    // until then. The sub layer's 262.89078 by 345.95816 gives a row of 278.89078 by 361.95816, a
    // margin on each side.
    return [make, designWidth, designHeight] (Environment& env) -> std::unique_ptr<juce::Component>
    {
        auto row = std::make_unique<CellRow> (env, designWidth + 2.0f * margin, designHeight + 2.0f * margin);
        row->add (make (env.context), margin, margin, designWidth, designHeight);
        row->sizeToDesign (env);
        return row;
    };
}

const Registration subView { "cell:sub", "the sub layer cell (bell, slope labels, solo, AUTO PITCH stepper)",
                             single (makeSubLayer, 262.89078f, cellHeight) };
const Registration resonanceView { "cell:resonance", "the resonance cell (ladder response fan, lift fill, stepper)",
                                   single (makeResonance, 163.87257f, cellHeight) };
const Registration rootView { "cell:root", "the root boost cell (bell family, tapered fill, 0 dB line, stepper)",
                              single (makeRootBoost, 164.87257f, cellHeight) };
// The lambda captures nothing, so it converts to the plain function pointer single() takes. Two
// cells of this height and a gap of 4 add up to cellHeight.
const Registration pagerView { "cell:pager", "a curve pager cell with its mix slider (saturation model and mix, stand-in curve)",
                               single ([] (Context& c) -> std::unique_ptr<juce::Component> { return std::make_unique<DemoCurveCell> (c); },
                                       201.36407f, 170.97908f) };

const Registration rowView { "cells", "the plot cells and a curve pager cell where the mixer places them",
                             [] (Environment& env) -> std::unique_ptr<juce::Component>
                             {
                                 // The height is cellHeight with 16 above and below. Each x is the
                                 // last cell's right edge plus a gap of 9: 2 + 262.89078 + 9 =
                                 // 273.89078. The pager cell ends at 822, which leaves 8 on the
                                 // right.
                                 auto row = std::make_unique<CellRow> (env, 830.0f, 377.95816f);
                                 row->add (makeSubLayer (env.context), 2.0f, 16.0f, 262.89078f, cellHeight);
                                 row->add (makeRootBoost (env.context), 273.89078f, 16.0f, 164.87257f, cellHeight);
                                 row->add (makeResonance (env.context), 447.76337f, 16.0f, 163.87257f, cellHeight);
                                 row->add (std::make_unique<DemoCurveCell> (env.context), 620.6359f, 16.0f, 201.36407f, 170.97908f);
                                 row->sizeToDesign (env);
                                 return row;
                             } };

/** A still picture holds no pointer: the hover looks (value draggers, lit triangles) set by hand. */
const Registration hoverView { "cells:hover", "the same cells as under the pointer: value draggers and lit arrows",
                               [] (Environment& env) -> std::unique_ptr<juce::Component>
                               {
                                   auto row = std::make_unique<CellRow> (env, 830.0f, 377.95816f);
                                   const auto hovered = [] (std::unique_ptr<juce::Component> cell)
                                   {
                                       // A cast to a reference throws std::bad_cast for a cell
                                       // that is no PlotCell, rather than give a null to write
                                       // through.
                                       auto& plot = dynamic_cast<PlotCell&> (*cell);
                                       plot.plotHovered = true;
                                       plot.stepper.hovered = MixerStepper::Hit::next;
                                       return cell;
                                   };
                                   row->add (hovered (makeSubLayer (env.context)), 2.0f, 16.0f, 262.89078f, cellHeight);
                                   row->add (hovered (makeRootBoost (env.context)), 273.89078f, 16.0f, 164.87257f, cellHeight);
                                   row->add (hovered (makeResonance (env.context)), 447.76337f, 16.0f, 163.87257f, cellHeight);
                                   // Kept under its own type until its pager and slider are set,
                                   // then moved into the row, which knows it as a plain component.
                                   auto pager = std::make_unique<DemoCurveCell> (env.context);
                                   pager->pager.hoverPart = MixerPager::next;
                                   pager->slider.hovered = true;
                                   row->add (std::move (pager), 620.6359f, 16.0f, 201.36407f, 170.97908f);
                                   row->sizeToDesign (env);
                                   return row;
                               } };
} // namespace
} // namespace vandrelith::snapshot
