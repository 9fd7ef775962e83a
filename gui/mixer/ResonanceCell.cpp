/*
 * Draws the resonance plot as a fan of eight fixed ladder-filter responses with one live curve on
 * top, and turns vertical drags into changes of the amount parameter. The polled cachedAmount
 * becomes a position in the fan, the response is sampled there, and the area it gains over the
 * resting curve is filled. Outlines, mask and handle position are kept in drawing and rebuilt
 * during painting only when the size, the scale or, for the live part, the amount changed. Drags
 * write to the parameter alone, so the plot follows once the poll has read the value back.
 */
#include "gui/mixer/ResonanceCell.h"

#include "gui/mixer/CurvePainters.h"
#include "gui/mixer/MixerEdits.h"
#include "gui/toolkit/LookAndFeel.h"
#include "processor/PluginParameters.h"

#include <cmath>
#include <limits>

namespace vandrelith
{
namespace
{
    // The loops divide the index by 240 so that the last sample lands on the right edge; both
    // numbers have to change together.
    constexpr int samples = 241;
    // Tied to the 7 in fanPose() and sampleLive(), the index of the last curve, and to the
    // ghostAlphas entries 22 to 29 read in paintPlot().
    constexpr int fanCurves = 8;
    // Stays below 4, where the response has no finite value at w = 1.
    constexpr float maxFeedback = 3.88f;
    constexpr float plotTop = 48.624752f;
    constexpr float plotBottomInset = 43.0f;
    constexpr float dragPixelsForWholeRange = 260.0f;
    constexpr float resonanceFinePointerFactor = 0.1f;
    constexpr float plainStrokeFromAmount = 0.95f;
    const juce::Point<float> liftGradientDirection { 0.9438583f, 0.3303504f };

    struct AxisRow
    {
        const char* text;
        float depthFraction; // of the plot height below the top
    };
    constexpr AxisRow amountAxis[] { { "100", 0.0f }, { "75", 0.25f }, { "50", 0.5f }, { "25", 0.75f }, { "0", 1.0f } };

    /** Level in dB of 1 / ((1 + jw)^4 + k) at position m of the frequency axis (the cutoff at
        m = 0.45, about 0.325 to 3.94 times the cutoff across the axis); gains above 0 dB shown at 0.6. */
    float ladderLevelDb (float m, float k)
    {
        // At m = 0.45 w is 1, the imaginary part vanishes and the real part is k - 4: k = 0 gives
        // about -12 dB, k = 3.88 gives 18.4 dB, shown as 11 dB.
        const auto w = std::pow (2.0, (static_cast<double> (m) - 0.45) * 3.6);
        const auto w2 = w * w;
        const auto real = w2 * w2 - 6.0 * w2 + 1.0 + static_cast<double> (k);
        const auto imaginary = 4.0 * w * (1.0 - w2);
        auto level = -10.0 * std::log10 (std::max (1.0e-12, real * real + imaginary * imaginary));
        if (level > 0.0)
            level *= 0.6;
        return static_cast<float> (level);
    }

    juce::Path strokeOutline (const juce::Path& path, float thickness)
    {
        juce::Path outline;
        juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (outline, path);
        return outline;
    }

    float rightEdgeFor (const ResonanceCell::PlotGeom& geom, const ResonanceCell::FanPose& pose, float plotWidth)
    {
        // Ends the curve at m = 1 if that falls inside the plot, otherwise at the plot's edge.
        return std::min (plotWidth, geom.curveX + geom.curveWidth + pose.shiftX);
    }

    /** Weights that swell the ribbon around the peak, over 34 units of arc length to either side. */
    std::vector<float> lensWeights (const ResonanceCell::SampledCurve& curve, float scale)
    {
        const auto n = curve.xs.size();
        std::vector<float> arc (n, 0.0f), weights (n, 0.0f);
        for (size_t i = 1; i < n; ++i)
            arc[i] = arc[i - 1] + std::hypot (curve.xs[i] - curve.xs[i - 1], curve.ys[i] - curve.ys[i - 1]);

        auto peakArc = n > 0 ? arc[n - 1] * 0.5f : 0.0f;
        for (size_t i = 1; i < n; ++i)
            if (curve.xs[i] >= curve.peakX)
            {
                const auto step = curve.xs[i] - curve.xs[i - 1];
                const auto t = step > 1.0e-6f ? (curve.peakX - curve.xs[i - 1]) / step : 0.0f;
                peakArc = arc[i - 1] + (arc[i] - arc[i - 1]) * t;
                break;
            }

        const auto reach = std::max (1.0f, 34.0f * scale);
        for (size_t i = 0; i < n; ++i)
        {
            // v is 0.5 at the peak and 0 or 1 at the ends of the reach, so the weight falls from 1
            // to 0; halfway out, at 17 units, it is about 0.65.
            const auto v = juce::jlimit (0.0f, 1.0f, 0.5f + 0.5f * (arc[i] - peakArc) / reach);
            weights[i] = v <= 0.0f || v >= 1.0f ? 0.0f : std::pow (std::sin (juce::MathConstants<float>::pi * v), 1.25f);
        }
        return weights;
    }
}

ResonanceCell::ResonanceCell (Context& c) : PlotCell (c, "Resonance", SourceId::Resonance)
{
    // Looked up here because bindResonanceCell() hands amountRaw to the poller after construction.
    amountRaw = parameters.getRawParameterValue (PluginParameters::Resonance::AMOUNT.id.getParamID());
    amountParam = parameters.getParameter (PluginParameters::Resonance::AMOUNT.id.getParamID());
    setPaintingIsUnclipped (true);
}

ResonanceCell::~ResonanceCell() = default;

//==============================================================================
ResonanceCell::PlotGeom ResonanceCell::plotGeom() const
{
    // The curve keeps 12 units free at each side before its pose shifts it. In a very narrow cell
    // its width is held at 1, as sampleMoog() divides by it; in a very low one the bottom can end
    // up above the top, which paintPlot() checks.
    const auto s = scale();
    const auto plotWidth = juce::jmax (0.0f, static_cast<float> (getWidth()) - plotContentOffsetX() * s);
    return { plotTop * s, static_cast<float> (getHeight()) - plotBottomInset * s, 12.0f * s, juce::jmax (1.0f, plotWidth - 24.0f * s), 0.0f };
}

ResonanceCell::FanPose ResonanceCell::fanPose (float r) const
{
    // r runs from 0 to 7 and may be fractional for the live curve. Shifts are centred on 3.5: r =
    // 0 lies 49 units left and 5.25 up with no feedback, r = 7 equally far right and down with
    // 3.88, and r = 3.5 is unshifted with 1.94.
    const auto s = scale();
    const auto v = r - 3.5f;
    return { 14.0f * s * v, 1.5f * s * v, maxFeedback * r / 7.0f };
}

ResonanceCell::SampledCurve ResonanceCell::sampleMoog (const PlotGeom& geom, const FanPose& pose, float rightX) const
{
    // The peak is searched over the whole axis first, independent of shift and visible range,
    // because the second pass needs its level and position to shape the falling side.
    std::array<float, samples> axisLevels {};
    auto peakLevel = -std::numeric_limits<float>::infinity();
    auto peakPosition = 0.0f;
    for (int i = 0; i < samples; ++i)
    {
        const auto m = static_cast<float> (i) / 240.0f;
        axisLevels[static_cast<size_t> (i)] = ladderLevelDb (m, pose.feedback);
        if (axisLevels[static_cast<size_t> (i)] > peakLevel)
        {
            peakLevel = axisLevels[static_cast<size_t> (i)];
            peakPosition = m;
        }
    }

    SampledCurve curve;
    curve.xs.resize (samples);
    curve.ys.resize (samples);
    curve.minY = std::numeric_limits<float>::infinity();
    constexpr auto floorTerm = 1.3674198e-5; // e^(-0.35 x 32): deep levels settle just above -32 dB

    for (int i = 0; i < samples; ++i)
    {
        const auto index = static_cast<size_t> (i);
        const auto x = geom.left + (rightX - geom.left) * static_cast<float> (i) / 240.0f;
        const auto m = (x - geom.curveX - pose.shiftX) / geom.curveWidth;
        auto level = ladderLevelDb (m, pose.feedback);
        // Falls 10 % faster right of the peak: 10 dB below it is drawn as 11. Scaling around
        // peakLevel avoids a jump at the peak.
        if (m > peakPosition)
            level = (level - peakLevel) * 1.1f + peakLevel;

        // A smooth maximum of the level and -32 dB: -32 comes out at about -30, while 0 dB is
        // practically unchanged.
        auto floored = static_cast<float> (std::log (std::exp (0.35 * level) + floorTerm) / 0.35);
        floored = std::min (floored, 14.0f);

        curve.xs[index] = x;
        // 14 dB maps to the top and -32 dB to the bottom, so 0 dB lands 14/46, about 30 %, down
        // the plot, before the pose's vertical shift.
        curve.ys[index] = geom.top + (geom.bottom - geom.top) * (14.0f - floored) / 46.0f + pose.shiftY;
        curve.minY = std::min (curve.minY, curve.ys[index]);
    }

    curve.path.preallocateSpace (samples * 3);
    curve.path.startNewSubPath (curve.xs[0], curve.ys[0]);
    for (size_t i = 1; i < curve.xs.size(); ++i)
        curve.path.lineTo (curve.xs[i], curve.ys[i]);

    // Averages x over the samples within half a pixel of the highest point, so the handle sits in
    // the middle of a flat top and not at its first sample.
    float sum = 0.0f;
    int count = 0;
    for (size_t i = 0; i < curve.xs.size(); ++i)
        if (curve.ys[i] <= curve.minY + 0.5f)
        {
            sum += curve.xs[i];
            ++count;
        }
    curve.peakX = count > 0 ? sum / static_cast<float> (count) : curve.xs[0];
    curve.peakY = curve.minY;
    return curve;
}

ResonanceCell::LivePlotSamples ResonanceCell::sampleLive (float amount) const
{
    LivePlotSamples result;
    result.geom = plotGeom();
    // At zero amount only the geometry is filled in; refreshLive() then takes the handle from the
    // resting curve.
    if (amount <= 0.0f)
        return result;

    const auto plotWidth = juce::jmax (0.0f, static_cast<float> (getWidth()) - plotContentOffsetX() * scale());
    const auto livePose = fanPose (7.0f * amount);
    result.hasLive = true;
    result.rightX = rightEdgeFor (result.geom, livePose, plotWidth);
    result.live = sampleMoog (result.geom, livePose, result.rightX);
    // Sampled up to the live curve's right edge, not its own, so both curves share the same x
    // positions and liftRegion() can subtract them index by index.
    result.rest = sampleMoog (result.geom, fanPose (0.0f), result.rightX);
    result.lift = liftRegion (result.live, result.rest);
    return result;
}

// Outlines the longest run of samples where the live curve lies on or above the resting one,
// taking the first of equally long runs. y grows downwards, so these samples have d <= 0. The
// outline follows the live curve to the right and returns along the resting curve; without such a
// run it is empty.
juce::Path ResonanceCell::liftRegion (const SampledCurve& live, const SampledCurve& rest)
{
    juce::Path lift;
    const auto n = live.ys.size();
    if (n == 0 || rest.ys.size() != n)
        return lift;

    std::vector<float> d (n);
    for (size_t i = 0; i < n; ++i)
        d[i] = live.ys[i] - rest.ys[i];

    size_t bestStart = 0, bestLength = 0;
    for (size_t i = 0; i < n;)
    {
        if (d[i] > 0.0f)
        {
            ++i;
            continue;
        }
        const auto start = i;
        while (i < n && d[i] <= 0.0f)
            ++i;
        if (i - start > bestLength)
        {
            bestStart = start;
            bestLength = i - start;
        }
    }
    if (bestLength == 0)
        return lift;

    const auto livePoint = [&] (size_t i) { return juce::Point<float> (live.xs[i], live.ys[i]); };
    const auto crossingBefore = [&] (size_t j)
    {
        // Linear zero crossing of d between samples j - 1 and j: values of 3 and -1 give t = 0.75.
        // It holds for either direction of the sign change, so it serves both ends of the run.
        const auto difference = d[j - 1] - d[j];
        const auto t = std::abs (difference) < 1.0e-6f ? 0.0f : juce::jlimit (0.0f, 1.0f, d[j - 1] / difference);
        return livePoint (j - 1) + (livePoint (j) - livePoint (j - 1)) * t;
    };

    const auto b = bestStart, e = bestStart + bestLength;
    lift.startNewSubPath (b > 0 ? crossingBefore (b) : livePoint (0));
    for (auto i = b; i < e; ++i)
        lift.lineTo (livePoint (i));
    if (e < n)
        lift.lineTo (crossingBefore (e));
    for (auto i = e; i-- > b;)
        lift.lineTo (rest.xs[i], rest.ys[i]);
    if (b > 0)
        lift.lineTo (crossingBefore (b));
    lift.closeSubPath();
    return lift;
}

//==============================================================================
void ResonanceCell::refreshFan (const PlotGeom& geom)
{
    // The fan does not depend on the amount, so a drag reuses these outlines.
    const auto s = scale();
    if (drawing.fanWidth == getWidth() && drawing.fanHeight == getHeight() && drawing.fanScale == s)
        return;

    const auto plotWidth = juce::jmax (0.0f, static_cast<float> (getWidth()) - plotContentOffsetX() * s);
    for (int r = 0; r < fanCurves; ++r)
    {
        const auto pose = fanPose (static_cast<float> (r));
        const auto curve = sampleMoog (geom, pose, rightEdgeFor (geom, pose, plotWidth));
        drawing.fan[static_cast<size_t> (r)] = curve.path.isEmpty() ? juce::Path() : strokeOutline (curve.path, 0.94f * s);
    }

    drawing.fanWidth = getWidth();
    drawing.fanHeight = getHeight();
    drawing.fanScale = s;
}

void ResonanceCell::refreshLive (const PlotGeom& geom, float amount)
{
    const auto s = scale();
    if (drawing.width == getWidth() && drawing.height == getHeight() && drawing.scale == s && drawing.amount == amount)
        return;

    drawing.samples = sampleLive (amount);
    // Cleared first because the code below may leave them unfilled, and paintLift() would then
    // paint the previous region.
    drawing.liveOutline.clear();
    drawing.lift = {};
    drawing.liftBounds = {};

    auto& samples = drawing.samples;
    if (samples.hasLive)
    {
        drawing.handle = { samples.live.peakX, samples.live.peakY };

        // Close to full amount the line has an even width; below that the ribbon is shaped by the
        // weights around the peak.
        if (cachedAmount >= plainStrokeFromAmount)
            drawing.liveOutline = strokeOutline (samples.live.path, 2.0f * s);
        else
            drawing.liveOutline = makePerpLensRibbon (samples.live.xs, samples.live.ys, lensWeights (samples.live, s), 2.0f, 1.6f, s);

        const auto bounds = samples.lift.getBounds();
        if (! samples.lift.isEmpty() && samples.rightX - samples.geom.left > 1.0f && bounds.getHeight() >= 0.5f)
        {
            // On whole pixels of the target, so the faded fill is drawn without resampling.
            const auto offset = plotContentOffsetX() * s;
            drawing.liftBounds = bounds;
            // With an offset of 10.4 and a left edge at 20.3, the origin is 30 - 10.4 = 19.6,
            // which is pixel 30 of the cell.
            const juce::Point<float> maskOrigin { std::floor (bounds.getX() + offset) - offset, std::floor (bounds.getY()) };
            drawing.lift = MaskedPathFill (samples.lift, makeLiftMask (samples, bounds, maskOrigin), maskOrigin);
        }
    }
    else
    {
        // No live curve at amount 0: the handle sits on the resting response's peak, where the
        // live curve will rise from.
        const auto plotWidth = juce::jmax (0.0f, static_cast<float> (getWidth()) - plotContentOffsetX() * s);
        const auto pose = fanPose (0.0f);
        const auto rest = sampleMoog (geom, pose, rightEdgeFor (geom, pose, plotWidth));
        drawing.handle = { rest.peakX, rest.peakY };
    }

    drawing.width = getWidth();
    drawing.height = getHeight();
    drawing.scale = s;
    drawing.amount = amount;
}

juce::Image ResonanceCell::makeLiftMask (const LivePlotSamples& samples, juce::Rectangle<float> bounds, juce::Point<float> origin) const
{
    const auto s = scale();
    const auto columns = std::max (1, static_cast<int> (std::ceil (bounds.getRight() - origin.x)));
    const auto rows = std::max (1, static_cast<int> (std::ceil (bounds.getBottom() - origin.y)));
    juce::Image mask (juce::Image::SingleChannel, columns, rows, true);
    juce::Image::BitmapData pixels (mask, juce::Image::BitmapData::writeOnly);

    const auto nearFade = std::max (1.0f, 24.0f * s), farFade = std::max (1.0f, 78.0f * s);
    const auto fadeInWidth = std::max (1.0f, 0.25f * (samples.rightX - samples.geom.left));

    for (int c = 0; c < columns; ++c)
    {
        const auto px = origin.x + static_cast<float> (c) + 0.5f;
        const auto restY = interpolateLinear (samples.rest.xs, samples.rest.ys, px);
        // The left edge fades in over the first quarter of the plot; halfway through it, edge is
        // about 0.65.
        const auto u = juce::jlimit (0.0f, 1.0f, (px - samples.geom.left) / fadeInWidth);
        const auto ry = juce::jlimit (0.0f, 1.0f, (restY - bounds.getY()) / std::max (1.0f, bounds.getHeight()));
        const auto edge = std::pow (std::sin (u * juce::MathConstants<float>::halfPi), 1.25f);
        // Opacity is 0 on the resting curve and grows upwards to 1 over this distance: 24 units
        // where that curve touches the top of the bounds, 78 at their bottom. With ry = 0.5 it is
        // 51 units, so a pixel 25.5 units above the curve gets 0.5, times edge.
        const auto fade = nearFade + ry * (farFade - nearFade);

        for (int r = 0; r < rows; ++r)
        {
            const auto py = origin.y + static_cast<float> (r) + 0.5f;
            const auto alpha = juce::jlimit (0.0f, 1.0f, (restY - py) / fade) * edge;
            pixels.getLinePointer (r)[c * pixels.pixelStride] = static_cast<juce::uint8> (juce::roundToInt (alpha * 255.0f));
        }
    }
    return mask;
}

void ResonanceCell::paintLift (juce::Graphics& g) const
{
    if (drawing.lift.isEmpty())
        return;

    const auto& colours = lookAndFeel.getColours();
    const auto& bounds = drawing.liftBounds;
    const auto o = colours.curveFillOpacity;
    // Half the extent of the bounds along the unit-length gradient direction, so the end colours
    // fall level with opposite corners: 100 by 60 pixels gives about 57.
    const auto halfLength = 0.5f * (liftGradientDirection.x * bounds.getWidth() + liftGradientDirection.y * bounds.getHeight());
    const auto centre = bounds.getCentre();

    juce::ColourGradient gradient (colours.curveFillTop.withAlpha (juce::jlimit (0.0f, 1.0f, colours.curveFillTopAlpha * o)),
                                   centre - liftGradientDirection * halfLength,
                                   colours.curveFillBottom.withAlpha (juce::jlimit (0.0f, 1.0f, colours.curveFillBottomAlpha * o)),
                                   centre + liftGradientDirection * halfLength, false);
    gradient.addColour (0.5, colours.curveFillMid.withAlpha (juce::jlimit (0.0f, 1.0f, colours.curveFillMidAlpha * o)));
    drawing.lift.paint (g, gradient);
}

void ResonanceCell::paintPlot (juce::Graphics& g)
{
    const auto geom = plotGeom();
    // Below about 92 units of height no plot area is left; drawing and the dragger fields then
    // keep their earlier values.
    if (geom.top >= geom.bottom)
        return;

    const auto& colours = lookAndFeel.getColours();
    const auto amount = juce::jlimit (0.0f, 1.0f, cachedAmount);
    refreshFan (geom);
    refreshLive (geom, amount);

    for (int r = 0; r < fanCurves; ++r)
    {
        g.setColour (colours.plotGuide.withAlpha (colours.ghostAlphas[static_cast<size_t> (22 + r)]));
        g.fillPath (drawing.fan[static_cast<size_t> (r)]);
    }

    if (drawing.samples.hasLive)
    {
        paintLift (g);
        g.setColour (colours.bellCurveStroke().withAlpha (0.95f));
        g.fillPath (drawing.liveOutline);
    }

    draggerPosition = drawing.handle;
    draggerRequested = true;

    const auto plotHeight = geom.bottom - geom.top;
    const auto plotWidth = juce::jmax (0.0f, static_cast<float> (getWidth()) - plotContentOffsetX() * scale());
    for (const auto& row : amountAxis)
        paintAxisRow (g, lookAndFeel, row.text, plotWidth, geom.top + row.depthFraction * plotHeight);
}

//==============================================================================
void ResonanceCell::mouseDownOnPlot (const juce::MouseEvent& e)
{
    dragStartAmount = amountRaw != nullptr ? amountRaw->load (std::memory_order_relaxed) : 0.0f;
    dragStartY = e.y;

    if (amountParam != nullptr)
    {
        // The gesture opens before the first write, so the host can treat the whole drag as one
        // edit. gestureOpen lets mouseUpOnPlot() close only a gesture opened here.
        amountParam->beginChangeGesture();
        gestureOpen = true;
        amountParam->setValueNotifyingHost (amountParam->convertTo0to1 (juce::jlimit (0.0f, 1.0f, dragStartAmount)));
    }
    setHeadline (formatParamValue (amountParam));
}

void ResonanceCell::mouseDragOnPlot (const juce::MouseEvent& e)
{
    if (amountParam == nullptr || ! gestureOpen)
        return;

    const auto factor = e.mods.isCommandDown() ? resonanceFinePointerFactor : 1.0f;
    // Measured from the press and not from the previous event, so dragging past a limit and back
    // retraces the same values. Starting at 0.2, 52 pixels up give 0.4, or 0.22 with the command
    // key held.
    const auto amount = juce::jlimit (0.0f, 1.0f, dragStartAmount + static_cast<float> (dragStartY - e.y) * factor / dragPixelsForWholeRange);
    amountParam->setValueNotifyingHost (amountParam->convertTo0to1 (amount));
    setHeadline (formatParamValue (amountParam));
}

void ResonanceCell::mouseUpOnPlot (const juce::MouseEvent&)
{
    if (amountParam != nullptr && gestureOpen)
        amountParam->endChangeGesture();
    gestureOpen = false;
    setHeadline ({});
}

void ResonanceCell::mouseDoubleClickOnPlot (const juce::MouseEvent&)
{
    // At 0 the live curve and its fill disappear and the handle returns to the resting peak.
    if (amountParam != nullptr)
        writePlainInGesture (*amountParam, 0.0f);
}

const ParameterStruct* ResonanceCell::plotTooltipParam() const
{
    return &PluginParameters::Resonance::AMOUNT;
}
} // namespace vandrelith
