/*
 * Plots the boost as a bell whose height is the gain and whose narrowness is the Q, and turns
 * mouse input on the plot into writes to those two parameters. Painting reads the fields gain and
 * q and passes through refreshBells, which rebuilds cached paths from makeBell only when an input
 * has changed. A drag starts from the raw atomics instead, keeps both parameters' gestures open
 * from press to release, and leaves the bell to follow through gain and q. All pointers to
 * parameters may be null, so each use is guarded.
 */
#include "gui/mixer/BellCurveCell.h"

#include "gui/mixer/MixerEdits.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Tokens.h"
#include "processor/PluginParameters.h"

#include <cmath>

namespace vandrelith
{
namespace
{
    // Lengths in this group without a unit in their name are multiplied by the UI scale before
    // use; the drag distances are plain mouse pixels.
    constexpr float bellPlotTop = 48.624752f;
    constexpr float bellPlotBottomInset = 43.0f;
    constexpr float gainReachDb = 18.0f;
    constexpr int familyCurves = 15;
    // The whole range is 2 x 18 = 36 dB, so one pixel of vertical travel is 0.15 dB.
    constexpr float dragPixelsForWholeGain = 240.0f;
    constexpr float dragPixelsForWholeQ = 90.0f;
    constexpr float bellFinePointerFactor = 0.1f;

    // Turns a line into a fillable outline once, so that a cached curve costs only a fillPath on
    // later paints.
    juce::Path bellStrokeOutline (const juce::Path& path, float thickness)
    {
        juce::Path outline;
        juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (outline, path);
        return outline;
    }

    juce::Path polyline (const BellCurveCell::Bell& bell)
    {
        juce::Path path;
        // A JUCE path stores three floats per line segment: a marker, x and y.
        path.preallocateSpace (static_cast<int> (bell.xs.size()) * 3);
        path.startNewSubPath (bell.xs[0], bell.ys[0]);
        for (size_t i = 1; i < bell.xs.size(); ++i)
            path.lineTo (bell.xs[i], bell.ys[i]);
        return path;
    }
}

// The lookups give null for an ID the parameter tree does not hold.
BellCurveCell::BellCurveCell (Context& c) : PlotCell (c, "Root Boost", SourceId::RootBoost)
{
    gainRaw = parameters.getRawParameterValue (PluginParameters::BellBoost::GAIN.id.getParamID());
    gainParam = parameters.getParameter (PluginParameters::BellBoost::GAIN.id.getParamID());
    qRaw = parameters.getRawParameterValue (PluginParameters::BellBoost::Q.id.getParamID());
    qParam = parameters.getParameter (PluginParameters::BellBoost::Q.id.getParamID());
    // JUCE no longer clips painting to the bounds, so whatever is drawn here must keep inside the
    // cell by itself.
    setPaintingIsUnclipped (true);
}

BellCurveCell::~BellCurveCell() = default;

// Raising the exponent narrows the bell without moving its peak, because the sine is 1 at the
// middle. Point 40 of 0 to 80 has f = 0.5 and weight 1, so a gain of +18 puts it at centreY -
// halfHeight, the plot's top, and +9 halfway there.
BellCurveCell::Bell BellCurveCell::makeBell (float gainDb, float exponent, float plotWidth, float centreY, float halfHeight, float s)
{
    Bell bell;
    const auto count = bell.xs.size();
    for (size_t i = 0; i < count; ++i)
    {
        const auto f = static_cast<float> (i) / static_cast<float> (count - 1);
        const auto inside = i > 0 && i < count - 1;
        // The end points are set to 0 rather than computed: in single precision sin(pi) comes out
        // slightly negative, and a negative base with a fractional exponent gives NaN.
        const auto weight = inside ? std::pow (std::sin (juce::MathConstants<float>::pi * f), exponent) : 0.0f;
        bell.xs[i] = 4.0f * s + f * (plotWidth - 8.0f * s);
        bell.ys[i] = centreY - weight * gainDb * halfHeight / gainReachDb;
        bell.weights[i] = weight;
    }
    return bell;
}

float BellCurveCell::normalisedQ() const
{
    // Without a Q parameter the middle value gives an exponent of 1.25 + 3.15 x 0.5 = 2.825.
    return qParam != nullptr ? qParam->convertTo0to1 (q) : 0.5f;
}

// Works in two stages: the family depends on size, scale and exponent but not on the gain, so a
// gain change alone rebuilds just the current bell, its fill and its ribbon.
void BellCurveCell::refreshBells (float plotWidth, float top, float bottom)
{
    const auto s = scale();
    const auto exponent = exponentForQ (normalisedQ());
    // The clamped gain is also what the cache compares, so movement beyond 18 dB either way
    // rebuilds nothing.
    const auto currentGain = juce::jlimit (-gainReachDb, gainReachDb, gain);
    const auto sameShape = drawing.familyValid && drawing.width == getWidth() && drawing.height == getHeight() && drawing.scale == s
                           && drawing.exponent == exponent;
    if (sameShape && drawing.gain == currentGain)
        return;

    const auto centreY = (top + bottom) * 0.5f;
    const auto halfHeight = centreY - top;

    if (! sameShape)
        for (int k = 0; k < familyCurves; ++k)
        {
            // Spreads the 15 curves evenly over the range: k = 0 gives -18 dB, k = 7 gives 0 and k
            // = 14 gives +18, in steps of about 2.57 dB.
            const auto familyGain = static_cast<float> (k) / 14.0f * 36.0f - gainReachDb;
            drawing.family[static_cast<size_t> (k)] = bellStrokeOutline (polyline (makeBell (familyGain, exponent, plotWidth, centreY, halfHeight, s)),
                                                                     0.94f * s);
        }

    const auto bell = makeBell (currentGain, exponent, plotWidth, centreY, halfHeight, s);
    // The fourth argument is the y of the bell's peak, where the weight is 1.
    drawing.fill = EdgeTaperedFill (bell.xs, bell.ys, centreY, centreY - currentGain * halfHeight / gainReachDb, 4.0f * s,
                                    plotWidth - 8.0f * s, exponent, true);

    drawing.ribbon.clear();
    // Half the ribbon's thickness grows with the weight, from 0.8 units at the ends to 1.8 at the
    // peak.
    const auto offset = [&] (size_t i) { return bell.weights[i] * s + 0.8f * s; };
    drawing.ribbon.startNewSubPath (bell.xs[0], bell.ys[0] - offset (0));
    for (size_t i = 1; i < bell.xs.size(); ++i)
        drawing.ribbon.lineTo (bell.xs[i], bell.ys[i] - offset (i));
    // Returns along the lower edge to close the shape. Testing before the decrement lets the
    // unsigned index reach 0 without wrapping.
    for (size_t i = bell.xs.size(); i-- > 0;)
        drawing.ribbon.lineTo (bell.xs[i], bell.ys[i] + offset (i));
    drawing.ribbon.closeSubPath();

    drawing.width = getWidth();
    drawing.height = getHeight();
    drawing.scale = s;
    drawing.exponent = exponent;
    drawing.gain = currentGain;
    drawing.familyValid = true;
}

void BellCurveCell::paintPlot (juce::Graphics& g)
{
    const auto s = scale();
    const auto& colours = lookAndFeel.getColours();
    const auto plotWidth = juce::jmax (0.0f, static_cast<float> (getWidth()) - s * plotContentOffsetX());
    const auto top = bellPlotTop * s, bottom = static_cast<float> (getHeight()) - bellPlotBottomInset * s;
    const auto centreY = (top + bottom) * 0.5f;
    const auto halfHeight = centreY - top;

    // A cell too short for the plot skips the curves and leaves the cache untouched; the axis and
    // dragger position are still set.
    if (top < bottom)
    {
        refreshBells (plotWidth, top, bottom);

        for (int k = 0; k < familyCurves; ++k)
        {
            // The family takes entries 7 to 21 of the alpha table, one per curve.
            g.setColour (colours.plotGuide.withAlpha (colours.ghostAlphas[static_cast<size_t> (7 + k)]));
            g.fillPath (drawing.family[static_cast<size_t> (k)]);
        }

        drawing.fill.paint (g, lookAndFeel);
        g.setColour (colours.bellCurveStroke().withAlpha (0.95f));
        g.fillPath (drawing.ribbon);
    }

    // The curves fade into the 0 dB line under a band of the cell's background. It reaches one
    // stroke width past the curves' ends, so their round caps, which all meet there, fade too.
    const auto background = colours.mixerBackground;
    const auto capReach = 0.94f * s;
    const juce::Rectangle<float> band (4.0f * s - capReach, centreY - 14.0f * s, plotWidth - 8.0f * s + 2.0f * capReach, 28.0f * s);
    if (! band.isEmpty())
    {
        // Transparent at both edges and opaque at the middle, so the fade is strongest on the 0 dB
        // line.
        juce::ColourGradient fade (background.withAlpha (0.0f), 0.0f, band.getY(), background.withAlpha (0.0f), 0.0f, band.getBottom(), false);
        fade.addColour (0.5, background);
        g.setGradientFill (fade);
        g.fillRect (band);
    }

    const float dashes[] { 3.0f * s, 3.0f * s };
    // Drawn after the band, which would otherwise cover it.
    g.setColour (Tokens::Mixer::BellCurve::zeroLineColour);
    g.drawDashedLine (juce::Line<float> (4.0f * s, centreY, plotWidth - 4.0f * s, centreY), dashes, 2, 0.6f * s);

    const struct
    {
        const char* text;
        float halfHeights; // above the centre line
    } axis[] { { "+18", 1.0f }, { "+9", 0.5f }, { "0", 0.0f }, { "-9", -0.5f }, { "-18", -1.0f } };
    for (const auto& row : axis)
        paintAxisRow (g, lookAndFeel, row.text, plotWidth, centreY - row.halfHeights * halfHeight);

    // Sits on the bell's peak: the curve's middle is at half of plotWidth, and the gain is clamped
    // as in refreshBells.
    draggerPosition = { plotWidth * 0.5f, centreY - halfHeight * juce::jlimit (-gainReachDb, gainReachDb, gain) / gainReachDb };
    draggerRequested = true;
}

//==============================================================================
void BellCurveCell::mouseDownOnPlot (const juce::MouseEvent& e)
{
    // Reads the live atomics rather than the polled copies, which can lag behind the parameter.
    dragStartGain = gainRaw != nullptr ? gainRaw->load (std::memory_order_relaxed) : 0.0f;
    const auto rawQ = qRaw != nullptr ? qRaw->load (std::memory_order_relaxed) : 1.0f;
    dragStartQ = qParam != nullptr ? qParam->convertTo0to1 (rawQ) : 0.0f;
    dragStartY = e.y;

    // Both gestures open on the press, because one drag can change gain and Q together.
    if (gainParam != nullptr)
        gainParam->beginChangeGesture();
    if (qParam != nullptr)
        qParam->beginChangeGesture();
    gesturesOpen = true;

    setHeadline (formatParamValue (gainParam));
    repaint();
}

void BellCurveCell::mouseDragOnPlot (const juce::MouseEvent& e)
{
    if (! gesturesOpen)
        return;

    const auto factor = e.mods.isCommandDown() ? bellFinePointerFactor : 1.0f;
    if (gainParam != nullptr)
    {
        // Measured from the press, not from the last event, so rounding does not build up. Screen
        // y grows downwards, hence start minus current: 120 pixels up adds 18 dB, or 1.8 dB with
        // the command key.
        const auto travel = static_cast<float> (dragStartY - e.y) * factor / dragPixelsForWholeGain * 2.0f * gainReachDb;
        gainParam->setValueNotifyingHost (gainParam->convertTo0to1 (juce::jlimit (-gainReachDb, gainReachDb, dragStartGain + travel)));
    }

    // Works on the normalised value: 45 pixels to the right adds 0.5.
    if (qParam != nullptr)
        qParam->setValueNotifyingHost (
            juce::jlimit (0.0f, 1.0f, dragStartQ + factor * static_cast<float> (e.getDistanceFromDragStartX()) / dragPixelsForWholeQ));

    setHeadline (formatParamValue (gainParam));
}

void BellCurveCell::mouseUpOnPlot (const juce::MouseEvent&)
{
    // Ends just the gestures that a press has begun, keeping begin and end calls paired.
    if (gesturesOpen)
    {
        if (gainParam != nullptr)
            gainParam->endChangeGesture();
        if (qParam != nullptr)
            qParam->endChangeGesture();
    }
    gesturesOpen = false;
    setHeadline ({});
}

void BellCurveCell::mouseDoubleClickOnPlot (const juce::MouseEvent&)
{
    if (gainParam != nullptr)
        writePlainInGesture (*gainParam, 0.0f);
}

bool BellCurveCell::mouseWheelOnPlot (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (qParam == nullptr)
        return false;

    // Follows whichever wheel axis moved more, so sideways scrolling works too.
    const auto larger = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
    // One event moves the normalised Q by at most 0.5 x 0.08 = 0.04, or 0.004 with the command
    // key.
    const auto delta = juce::jlimit (-0.5f, 0.5f, larger) * 0.08f * (e.mods.isCommandDown() ? bellFinePointerFactor : 1.0f);
    // A negligible movement counts as handled but starts no transaction or gesture.
    if (std::abs (delta) < 1.0e-6f)
        return true;

    beginMixerTransaction (context, "Mixer plot edit");
    writeNormalisedInGesture (*qParam, qParam->getValue() + delta);
    repaint();
    return true;
}

const ParameterStruct* BellCurveCell::plotTooltipParam() const
{
    return &PluginParameters::BellBoost::GAIN;
}
} // namespace vandrelith
