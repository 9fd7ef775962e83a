/*
 * Draws the sub layer's bell plot and turns mouse input on it into parameter writes. geometry()
 * gives the sizes in plot coordinates, whose origin lies contentOffset units right of the cell's
 * left edge, and painting and hit tests take their positions from it. Drawing reads the cached
 * gain, slope and solo values while edits go to the parameters, so a write shows once the cached
 * copies catch up. A press on solo or a slope label is written at once; other presses go through
 * PlotCell to the OnPlot handlers, which share dragStartY and dragGesturesOpen and rely on the
 * order down, drag, up. onTimerTick() drives the solo blink.
 */
#include "gui/mixer/SubLayerCell.h"

#include "gui/mixer/MixerEdits.h"
#include "gui/toolkit/Icons.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Tokens.h"
#include "processor/PluginParameters.h"

#include <cmath>

namespace vandrelith
{
namespace
{
    constexpr float contentOffset = 13.0f;
    constexpr float subPlotTop = 48.624752f;
    constexpr float subPlotBottomInset = 43.0f;
    constexpr int bellPoints = 81;
    constexpr float subDragPixelsForWholeGain = 280.0f;
    constexpr float subFinePointerFactor = 0.1f;
    constexpr float soloPulseStep = 0.42f;
    constexpr float soloBrightThreshold = 0.42f;
    // Evenly spaced once buildBellPath() maps them by (dB + 100) / 112: -81.33 gives 1/6, -44
    // gives 1/2 and 12 gives 1. The number of entries must match Bells::grid, which is filled and
    // painted by the same index.
    constexpr std::array<float, 6> gridGainsDb { -81.333336f, -62.666664f, -44.0f, -25.333332f, -6.666669f, 12.0f };
    const char* const slopeTexts[] { "24", "48", "72", "96" };

    struct SubAxisRow
    {
        const char* text;
        float heightFraction; // of the plot height above the bottom
    };
    // The heights are set by hand and do not follow the (dB + 100) / 112 rule of the reference
    // bells: "0" sits at 0.75, where that rule would give about 0.89.
    constexpr SubAxisRow gainAxis[] { { "+12", 1.0f }, { "0", 0.75f }, { "-15", 0.5f }, { "-35", 0.25f }, { "-100", 0.0f } };

    juce::Path subStrokeOutline (const juce::Path& path, float thickness)
    {
        juce::Path outline;
        juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (outline, path);
        return outline;
    }

    float gaussianAt (float x, float width, float sigma)
    {
        // Peaks at 1 in the middle of the width and falls to about 0.61 one sigma away.
        const auto u = (x - width * 0.5f) / sigma;
        return std::exp (-u * u * 0.5f);
    }

    float bellX (int i, float scale, float width)
    {
        // Point 0 lies 4 units from the left edge, point 40 in the exact middle and point 80 4
        // units from the right edge, so a sample lands on the peak. The divisor is bellPoints - 1
        // and has to change with it.
        return 4.0f * scale + (static_cast<float> (i) / 80.0f) * (width - 8.0f * scale);
    }
}

SubLayerCell::SubLayerCell (Context& c) : PlotCell (c, "Sub Layer", SourceId::SubLayer)
{
    gainRaw = parameters.getRawParameterValue (PluginParameters::SubLayer::GAIN.id.getParamID());
    slopeRaw = parameters.getRawParameterValue (PluginParameters::SubLayer::SLOPE.id.getParamID());
    soloRaw = parameters.getRawParameterValue (PluginParameters::SubLayer::SOLO.id.getParamID());
    gainParam = parameters.getParameter (PluginParameters::SubLayer::GAIN.id.getParamID());
    slopeParam = parameters.getParameter (PluginParameters::SubLayer::SLOPE.id.getParamID());
    soloParam = parameters.getParameter (PluginParameters::SubLayer::SOLO.id.getParamID());
    // JUCE then skips clipping to the cell's bounds, so whatever is painted here has to stay
    // inside them by its own arithmetic.
    setPaintingIsUnclipped (true);
}

SubLayerCell::~SubLayerCell() = default;

//==============================================================================
SubLayerCell::Geometry SubLayerCell::geometry() const
{
    Geometry geometry;
    const auto s = scale();
    geometry.scale = s;
    // Clamped because a cell narrower than the offset would otherwise get a negative plot width.
    geometry.plotWidth = juce::jmax (0.0f, static_cast<float> (getWidth()) - contentOffset * s);
    geometry.top = subPlotTop * s;
    geometry.bottom = static_cast<float> (getHeight()) - subPlotBottomInset * s;
    geometry.solo = { geometry.plotWidth - 22.0f * s, 8.704813f * s, 12.0f * s, 12.0f * s };
    return geometry;
}

juce::Point<float> SubLayerCell::Geometry::slopeLabelCentre (int index, float cellHeight) const
{
    // The labels are a sixth of the cell height apart. With a height of 240 and a scale of 1 their
    // centres are at y = 59, 99, 139 and 179.
    return { 0.5f * scale, 0.25f * cellHeight + static_cast<float> (index) * cellHeight / 6.0f - scale };
}

juce::Rectangle<float> SubLayerCell::Geometry::slopeHitBox (int index, float cellHeight) const
{
    const auto centre = slopeLabelCentre (index, cellHeight);
    // A box 38 units wide and 30 high about the label's centre. It starts left of plot x = 0, in
    // the strip that contentOffset leaves free.
    return juce::Rectangle<float>::leftTopRightBottom (-18.5f * scale, centre.y - 15.0f * scale, 19.5f * scale, centre.y + 15.0f * scale);
}

int SubLayerCell::slopeIndexAt (juce::Point<float> p) const
{
    const auto geo = geometry();
    // In a low cell, where a sixth of the height is less than 30 units, neighbouring boxes overlap
    // and the lower index wins.
    for (int i = 0; i < 4; ++i)
        if (geo.slopeHitBox (i, static_cast<float> (getHeight())).contains (p))
            return i;
    return -1;
}

juce::Path SubLayerCell::buildBellPath (float s, float gainDb, float width, float top, float bottom, float sigma) const
{
    juce::Path path;
    // A path stores a marker and two coordinates for each point, hence three values a point.
    path.preallocateSpace (bellPoints * 3);
    for (int i = 0; i < bellPoints; ++i)
    {
        const auto x = bellX (i, s, width);
        // The clamp keeps gains above 12 dB from passing the top and gains below -100 dB from
        // dipping under the bottom. At -44 dB the peak is 56 / 112, half the band.
        const auto fraction = juce::jlimit (0.0f, 1.0f, gaussianAt (x, width, sigma) * (gainDb + 100.0f) / 112.0f);
        const auto y = bottom - fraction * (bottom - top);
        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
    return path;
}

int SubLayerCell::currentSlopeIndex() const
{
    // The clamp also covers the initial cachedSlope of -1, which selects the first label.
    return juce::jlimit (0, 3, static_cast<int> (std::round (cachedSlope)));
}

float SubLayerCell::normalisedGain() const
{
    // Height of the live bell and of the drag handle, from 0 to 1 in the parameter's own range.
    // Without a parameter it is 0, which lays the bell flat on the bottom.
    return gainParam != nullptr ? juce::jlimit (0.0f, 1.0f, gainParam->convertTo0to1 (cachedGain)) : 0.0f;
}

bool SubLayerCell::soloOn() const
{
    // Drawn from what the poll took, like every other value of the cell: the next poll then compares
    // with what is on screen.
    return soloParam != nullptr && cachedSolo > 0.5f;
}

bool SubLayerCell::soloBright() const
{
    // True while the sine is above -0.16, a little over half of each cycle. Phase 0 gives 0.5 and
    // so counts as bright, which makes the blink start with the bright look.
    return std::sin (soloPulsePhase) * 0.5f + 0.5f > soloBrightThreshold;
}

juce::Colour SubLayerCell::soloColour() const
{
    const auto& colours = lookAndFeel.getColours();
    // Tested before the hover, so pointing at the button does not disturb the blink.
    if (soloOn())
        return soloBright() ? colours.infoIcon().interpolatedWith (juce::Colours::white, 0.35f)
                            : colours.infoIcon().withMultipliedAlpha (0.28f);
    if (soloHovered)
        return colours.infoIcon().withMultipliedAlpha (0.55f);
    return colours.subCurve();
}

//==============================================================================
void SubLayerCell::refreshBells (const Geometry& geo)
{
    const auto slope = juce::jlimit (0, 3, static_cast<int> (cachedSlope));
    const auto level = normalisedGain();
    // The size, scale and slope shape every bell, while the gain moves just the live one.
    // Splitting the test lets a gain drag keep the stroked reference bells. The initial width of
    // -1 matches no real width, so the first call builds everything.
    const auto sameShape = bells.width == getWidth() && bells.height == getHeight() && bells.scale == geo.scale && bells.slope == slope;
    if (sameShape && bells.level == level)
        return;

    const auto s = geo.scale;
    const auto width = geo.plotWidth;
    // The table holds sigma as a share of the plot width, so the bell keeps its proportions when
    // the cell is resized.
    const auto sigma = Tokens::Mixer::SubLayer::sigmaByIndex[static_cast<size_t> (slope)] * width;

    if (! sameShape)
        for (size_t r = 0; r < gridGainsDb.size(); ++r)
            bells.grid[r] = subStrokeOutline (buildBellPath (s, gridGainsDb[r], width, geo.top, geo.bottom, sigma), 0.94f * s);

    std::array<float, bellPoints> xs {}, ys {}, heights {};
    for (int i = 0; i < bellPoints; ++i)
    {
        const auto index = static_cast<size_t> (i);
        xs[index] = bellX (i, s, width);
        const auto g = gaussianAt (xs[index], width, sigma);
        ys[index] = geo.bottom - juce::jlimit (0.0f, 1.0f, g * level) * (geo.bottom - geo.top);
        // Half the thickness of the curve's line at this point: 1.8 units at the peak, thinning
        // towards 0.8 in the tails.
        heights[index] = g * s + 0.8f * s;
    }

    const auto plotHeight = geo.bottom - geo.top;
    bells.fill = EdgeTaperedFill (xs, ys, geo.bottom, geo.bottom - level * plotHeight, 4.0f * s, width - 8.0f * s, 1.25f, true,
                                  { contentOffset * s, 0.0f });

    bells.ribbon.clear();
    // The line is a filled shape because a plain stroke cannot vary in thickness. Its upper edge
    // runs left to right, then the lower edge comes back right to left, so that the outline closes
    // without crossing itself.
    bells.ribbon.startNewSubPath (xs[0], ys[0] - heights[0]);
    for (size_t i = 1; i < xs.size(); ++i)
        bells.ribbon.lineTo (xs[i], ys[i] - heights[i]);
    // Decrementing inside the test lets the unsigned index reach 0 without wrapping round.
    for (size_t i = xs.size(); i-- > 0;)
        bells.ribbon.lineTo (xs[i], ys[i] + heights[i]);
    bells.ribbon.closeSubPath();

    bells.width = getWidth();
    bells.height = getHeight();
    bells.scale = s;
    bells.slope = slope;
    bells.level = level;
}

void SubLayerCell::paintPlot (juce::Graphics& g)
{
    const auto geo = geometry();
    const auto& colours = lookAndFeel.getColours();
    const auto level = normalisedGain();

    // In a cell lower than about 91.6 units the insets leave no room between top and bottom, and
    // the bells are skipped.
    if (geo.top < geo.bottom)
    {
        refreshBells (geo);

        for (size_t r = 0; r < bells.grid.size(); ++r)
        {
            // The alphas are read from entry 1 on, so ghostAlphas needs at least one entry more
            // than there are reference bells.
            g.setColour (colours.plotGuide.withAlpha (colours.ghostAlphas[r + 1]));
            g.fillPath (bells.grid[r]);
        }

        bells.fill.paint (g, lookAndFeel);
        g.setColour (colours.bellCurveStroke().withAlpha (0.95f));
        g.fillPath (bells.ribbon);
    }

    const auto plotHeight = geo.bottom - geo.top;
    for (const auto& row : gainAxis)
        paintAxisRow (g, lookAndFeel, row.text, geo.plotWidth, geo.bottom - row.heightFraction * plotHeight);

    paintSoloButton (g, geo);
    paintSlopeLabels (g);

    // Puts the handle on the peak of the live bell: both use the same level and the middle of the
    // plot.
    draggerPosition = { geo.plotWidth * 0.5f, geo.bottom - plotHeight * level };
    draggerRequested = true;
}

void SubLayerCell::paintSoloButton (juce::Graphics& g, const Geometry& geo)
{
    const auto colour = soloColour();
    // The key is the final colour, so each look of the button is built once and reused on later
    // blinks. An entry that came back null is tried again at the next paint.
    auto& icon = soloIcons[colour.getARGB()];
    if (icon == nullptr)
        icon = Icons::soloButtonDrawable (colour);

    if (icon != nullptr)
        icon->drawWithin (g, geo.solo, juce::RectanglePlacement::centred, 1.0f);
}

void SubLayerCell::paintSlopeLabels (juce::Graphics& g)
{
    const auto geo = geometry();
    const auto& colours = lookAndFeel.getColours();
    const auto height = static_cast<float> (getHeight());
    const auto s = geo.scale;
    const auto selected = currentSlopeIndex();

    // Narrow strips of the cell's background go down before the texts and blot out whatever was
    // painted behind the labels.
    g.setColour (getCellBackgroundColour());
    for (int i = 0; i < 4; ++i)
        g.fillRect (juce::Rectangle<float> (2.0f * (0.94f * s + 1.0f), 20.0f * s).withCentre (geo.slopeLabelCentre (i, height)));

    const auto font = lookAndFeel.cachedFontForSpec (Tokens::Mixer::SubLayer::kSlopeLabel);
    g.setFont (font);
    for (int i = 0; i < 4; ++i)
    {
        // The selected label keeps its own colour even under the pointer.
        const auto colour = i == selected       ? colours.subDbLabel()
                            : i == hoveredSlope ? colours.subSemitoneLabel().withAlpha (0.75f)
                                                : colours.subSemitoneLabel().withAlpha (0.5f);
        g.setColour (colour);
        g.drawText (slopeTexts[i], juce::Rectangle<float> (26.0f * s, font.getHeight()).withCentre (geo.slopeLabelCentre (i, height)),
                    juce::Justification::centred, false);
    }
}

//==============================================================================
void SubLayerCell::mouseMove (const juce::MouseEvent& e)
{
    // The base goes first so that the hand cursor set at the end is not overwritten by it; away
    // from solo and the labels the base's cursor stands.
    PlotCell::mouseMove (e);

    const auto p = toPlot (e.position);
    const auto overSolo = geometry().solo.contains (p);
    if (overSolo != soloHovered)
    {
        soloHovered = overSolo;
        repaint();
    }

    // Solo takes precedence, so no label lights up while the pointer is over the button.
    const auto slope = overSolo ? -1 : slopeIndexAt (p);
    if (slope != hoveredSlope)
    {
        hoveredSlope = slope;
        repaint();
    }

    if (overSolo || slope >= 0)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SubLayerCell::mouseExit (const juce::MouseEvent& e)
{
    if (soloHovered || hoveredSlope >= 0)
    {
        soloHovered = false;
        hoveredSlope = -1;
        repaint();
    }
    PlotCell::mouseExit (e);
}

void SubLayerCell::mouseDown (const juce::MouseEvent& e)
{
    const auto p = toPlot (e.position);

    // Solo and the slope labels are single writes without a named step of their own; an unnamed
    // step keeps them out of the previous edit's Undo.
    if (geometry().solo.contains (p))
    {
        if (soloParam != nullptr)
        {
            beginMixerTransaction (context, {});
            writeNormalisedInGesture (*soloParam, soloParam->getValue() > 0.5f ? 0.0f : 1.0f);
            // The button is drawn from the cached solo value, so the poller scans right after the
            // write instead of the click waiting for the next poll.
            poller.scan();
            repaint();
        }
        // A negative start makes mouseDragOnPlot() and mouseUpOnPlot() return at once, so moving
        // the mouse after this press cannot change the gain or slope.
        dragStartY = -1;
        return;
    }

    if (const auto slope = slopeIndexAt (p); slope >= 0 && slopeParam != nullptr)
    {
        beginMixerTransaction (context, {});
        // The slope's plain value is the label's index, 0 to 3, and the host wants it normalised.
        writeNormalisedInGesture (*slopeParam, slopeParam->convertTo0to1 (static_cast<float> (slope)));
        dragStartY = -1;
        return;
    }

    PlotCell::mouseDown (e);
}

void SubLayerCell::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto p = toPlot (e.position);
    // Two quick clicks on solo or a label stay two clicks and do not reach the double-click
    // action, which sets the gain to 0 dB.
    if (geometry().solo.contains (p) || slopeIndexAt (p) >= 0)
        return;

    PlotCell::mouseDoubleClick (e);
}

void SubLayerCell::mouseDownOnPlot (const juce::MouseEvent& e)
{
    // The press just notes where the drag begins. No gesture opens until the mouse moves, so a
    // click without movement writes nothing.
    dragGesturesOpen = false;
    if (gainParam == nullptr && slopeParam == nullptr)
    {
        dragStartY = -1;
        return;
    }

    dragStartGain = gainRaw != nullptr ? gainRaw->load (std::memory_order_relaxed) : 0.0f;
    dragStartY = e.y;
    setHeadline (formatParamValue (gainParam));
}

void SubLayerCell::mouseDragOnPlot (const juce::MouseEvent& e)
{
    if (dragStartY < 0)
        return;

    // Opened on the first movement and for both parameters together, since one drag can change
    // either. mouseUpOnPlot() closes the same pair.
    if (! dragGesturesOpen)
    {
        if (gainParam != nullptr)
            gainParam->beginChangeGesture();
        if (slopeParam != nullptr)
            slopeParam->beginChangeGesture();
        dragGesturesOpen = true;
    }

    const auto geo = geometry();
    const auto s = geo.scale;
    if (slopeParam != nullptr)
    {
        // Splits the width between the 4 unit margins into four equal bands. With a scale of 1 and
        // a plot width of 208, x = 54 gives 50 / 200 * 4 = 1. Positions outside the margins are
        // clamped to the end bands, and the divisor never drops below 1.
        const auto band = static_cast<int> (std::floor ((e.position.x - 4.0f * s) / juce::jmax (1.0f, geo.plotWidth - 8.0f * s) * 4.0f));
        slopeParam->setValueNotifyingHost (slopeParam->convertTo0to1 (static_cast<float> (juce::jlimit (0, 3, band))));
    }

    if (gainParam != nullptr)
    {
        const auto factor = e.mods.isCommandDown() ? subFinePointerFactor : 1.0f;
        // Measured from the press each time, so rounding does not add up over many events. Moving
        // up 28 pixels adds 0.1 of the range, or 0.01 with the command key held.
        const auto travel = static_cast<float> (dragStartY - e.y) * factor / subDragPixelsForWholeGain;
        gainParam->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, gainParam->convertTo0to1 (dragStartGain) + travel));
    }

    setHeadline (formatParamValue (gainParam));
}

void SubLayerCell::mouseUpOnPlot (const juce::MouseEvent&)
{
    if (dragStartY < 0)
        return;

    if (dragGesturesOpen)
    {
        if (gainParam != nullptr)
            gainParam->endChangeGesture();
        if (slopeParam != nullptr)
            slopeParam->endChangeGesture();
    }
    dragGesturesOpen = false;
    setHeadline ({});
}

void SubLayerCell::mouseDoubleClickOnPlot (const juce::MouseEvent&)
{
    if (gainParam != nullptr)
        writePlainInGesture (*gainParam, 0.0f);
}

bool SubLayerCell::mouseWheelOnPlot (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (slopeParam == nullptr)
        return false;

    // The stronger axis counts, so horizontal scrolling steps the slope too.
    const auto larger = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
    // One event adds at most 1.05 to the accumulator, so a violent flick cannot run through all
    // the slopes at once.
    auto delta = juce::jlimit (-0.35f, 0.35f, larger) * 3.0f;
    if (e.mods.isCommandDown())
        delta *= subFinePointerFactor;

    wheelAccumulator += delta;
    // Small movements add up: three events of 0.14 give 0.42, 0.84 and 1.26, which makes one step
    // and leaves 0.26 for later.
    const auto steps = static_cast<int> (wheelAccumulator); // towards zero
    // Still reported as handled, because the movement has been stored.
    if (steps == 0)
        return true;

    wheelAccumulator -= static_cast<float> (steps);
    const auto current = currentSlopeIndex();
    const auto next = juce::jlimit (0, 3, current + steps);
    if (next != current)
    {
        beginMixerTransaction (context, "Mixer plot edit");
        writeNormalisedInGesture (*slopeParam, slopeParam->convertTo0to1 (static_cast<float> (next)));
        repaint();
    }
    return true;
}

void SubLayerCell::onTimerTick()
{
    if (! soloOn())
    {
        // Resetting the phase makes the next solo start from the bright look.
        soloPulsePhase = 0.0f;
        return;
    }

    const auto wasBright = soloBright();
    // About 15 ticks make one full blink.
    soloPulsePhase += soloPulseStep;
    if (soloPulsePhase > juce::MathConstants<float>::twoPi)
        soloPulsePhase -= juce::MathConstants<float>::twoPi;

    // The icon has two looks while blinking: repaint its square only when it changes look.
    if (soloBright() != wasBright)
        repaint (geometry().solo.translated (contentOffset * scale(), 0.0f).getSmallestIntegerContainer());
}

const ParameterStruct* SubLayerCell::plotTooltipParam() const
{
    return &PluginParameters::SubLayer::GAIN;
}

const ParameterStruct* SubLayerCell::auxiliaryTooltipParamAt (juce::Point<float> p) const
{
    if (geometry().solo.contains (p))
        return &PluginParameters::SubLayer::SOLO;
    // Rounded just as in plotConsumesHover(), so the tooltip and the hover agree at the edge of a
    // label's box.
    if (slopeIndexAt (p.roundToInt().toFloat()) >= 0)
        return &PluginParameters::SubLayer::SLOPE;
    return nullptr;
}

float SubLayerCell::plotContentOffsetX() const
{
    // In unscaled units; geometry() and onTimerTick() multiply the same constant by the scale.
    return contentOffset;
}

bool SubLayerCell::plotConsumesHover (juce::Point<float> p) const
{
    return slopeIndexAt (p.roundToInt().toFloat()) >= 0;
}

void SubLayerCell::themeChanged (Theme newTheme)
{
    // The icons have the old theme's colours built in. The bells can stay, as their colours are
    // looked up at each paint.
    soloIcons.clear();
    PlotCell::themeChanged (newTheme);
}
} // namespace vandrelith
