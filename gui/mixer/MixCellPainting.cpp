// What the output cell draws: the equaliser strip over the band levels, the captions, the dry/wet
// field, the gain faders with their meters, the mix read-outs and AUTO.
#include "gui/mixer/MixCell.h"

#include "gui/mixer/CurvePainters.h"
#include "gui/mixer/MixCellGeometry.h"
#include "gui/mixer/SignatureGradientFill.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Painting.h"
#include "gui/toolkit/Tokens.h"

#include <cmath>

namespace vandrelith
{
namespace
{
    using namespace mixcell;

    // The lengths from here down to `markerHalo` are in design units and are multiplied by the UI
    // scale `s` where they are drawn.
    constexpr float dividerInsetLeft = 10.462687f, dividerInsetRight = 10.462689f;
    constexpr float guideThickness = 0.8955224f, activeCrossoverThickness = 1.3432835f;
    constexpr float displayCornerRadius = 8.955223f, displayStroke = 1.1940298f;
    constexpr float markerHalfWidth = 2.164179f, markerHeight = 1.9402983f;
    constexpr float markerGap = 2.0895522f, fieldMarkerGap = 3.1343281f;
    constexpr float markerInset = 1.7910448f, markerLine = 1.4925373f, markerHalo = 0.5970149f;
    constexpr int meterTicks = 18;
    // The meter's scale runs from -30 dB at the bottom to -30 + 42 = +12 dB at the top.
    constexpr float meterFloorDb = -30.0f, meterSpanDb = 42.0f;
    constexpr float hotAbove = 0.7071429f; // tick height above which the meter runs hot (about -0.3 dB)
    constexpr int fieldFamilyCurves = 18;
    constexpr int ribbonSamples = 40;

    // Indexed by band from left to right, in the same order as `bandParams` and as BandSub,
    // BandLow and BandHigh in `Drag`.
    const char* const bandWords[] { "SUB", "LOW", "HI" };

    /** Two triangles pointing away from a point, their bases `gap` above and below it (design units). */
    juce::Path dragMarkers (juce::Point<float> at, float s, float gap)
    {
        const auto hw = markerHalfWidth * s, h = markerHeight * s, g = gap * s;
        juce::Path path;
        // The base lies `g` above the point and the tip a further `h` up. At scale 1 with
        // `markerGap` the tip is 2.09 + 1.94 = 4.03 pixels from the point, and the second triangle
        // mirrors this below.
        path.addTriangle (at.x - hw, at.y - g, at.x + hw, at.y - g, at.x, at.y - g - h);
        path.addTriangle (at.x - hw, at.y + g, at.x + hw, at.y + g, at.x, at.y + g + h);
        return path;
    }

    /** The current dry/wet curve's pieces for a mix m: the flat lead-in and lead-out at the two
        heights and the cubic between them. */
    struct FieldCurve
    {
        juce::Point<float> start, p0, c1, c2, p3, end;

        // `offset` is measured down from the top at the left end and up from the bottom at the
        // right end, so the two ends move in opposite directions. An offset of half the height
        // puts both on the middle line and the curve is flat.
        FieldCurve (juce::Rectangle<float> box, float offset)
        {
            const auto x0 = box.getX(), y0 = box.getY(), w = box.getWidth(), h = box.getHeight();
            const auto left = y0 + offset, right = y0 + h - offset;
            start = { x0, left };
            p0 = { x0 + 0.2076f * w, left };
            // `c1` shares its height with `p0`, and `c2` with `p3`, so the cubic leaves and meets
            // the flat pieces horizontally and the joins show no corner.
            c1 = { x0 + 0.4152f * w, left };
            c2 = { x0 + 0.617f * w, right };
            p3 = { x0 + 0.8086f * w, right };
            end = { x0 + w, right };
        }

        // Evaluates only the cubic between `p0` and `p3`, with t from 0 to 1. The flat lead-in and
        // lead-out are not covered, so a caller that needs the whole curve adds `start` and `end`
        // itself.
        juce::Point<float> at (float t) const
        {
            const auto u = 1.0f - t;
            return p0 * (u * u * u) + c1 * (3.0f * u * u * t) + c2 * (3.0f * u * t * t) + p3 * (t * t * t);
        }

        juce::Path path() const
        {
            juce::Path p;
            p.startNewSubPath (start);
            p.lineTo (p0);
            p.cubicTo (c1, c2, p3);
            p.lineTo (end);
            return p;
        }

        /** The halves of the cubic split at t = 0.5: first half (p0, a, b, mid), second (mid, c, d, p3). */
        struct Halves
        {
            juce::Point<float> a, b, mid, c, d;
        };
        Halves halves() const
        {
            // Repeated midpoints (de Casteljau) split the cubic exactly, so the two halves drawn
            // one after the other trace the same curve as the whole, and `mid` equals `at (0.5f)`.
            const auto m01 = (p0 + c1) * 0.5f, m12 = (c1 + c2) * 0.5f, m23 = (c2 + p3) * 0.5f;
            const auto a = (m01 + m12) * 0.5f, d = (m12 + m23) * 0.5f;
            // The locals and the members are named differently: the local `a` becomes the member
            // `b`, the local `d` becomes the member `c`, and `m01` and `m23` become the members
            // `a` and `d`. The order of this list is what matters.
            return { m01, a, (a + d) * 0.5f, d, m23 };
        }
    };

    // Turns a line into a fillable shape, so that many curves can be gathered in one path and
    // painted by a single gradient fill.
    juce::Path fieldStrokeOutline (const juce::Path& path, float thickness)
    {
        juce::Path outline;
        juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (outline, path);
        return outline;
    }

    /** One shaded wedge along a part of the current dry/wet curve (from `first` to `last`, bulging
        towards `bulge`), filled from the bulge's side across the chord to the far side. */
    void paintWedge (juce::Graphics& g, const LookAndFeel& lookAndFeel, juce::Path curvePart, juce::Point<float> first,
                     juce::Point<float> last, juce::Point<float> bulge, float opacity)
    {
        // `curvePart` must begin at `first` and end at `last`, because the outline is closed below
        // by joining on from its end. It is taken by value, so closing it leaves the caller's path
        // alone.
        const auto chord = last - first;
        const auto length = chord.getDistanceFromOrigin();
        // Below one pixel there is nothing worth shading, and the division by `length` that
        // follows would blow up as the chord shrinks to nothing.
        if (length < 1.0f)
            return;

        const auto direction = chord / length;
        auto normal = juce::Point<float> (-direction.y, direction.x);
        // The signed distance of the bulge from the chord. Its sign decides whether the normal is
        // flipped, so that from here on `normal` points to the side on which the curve bulges.
        const auto side = (bulge - first).getDotProduct (normal);
        if (side < 0.0f)
            normal = -normal;
        const auto distance = std::abs (side);
        // How far along the chord the bulge lies, held within the chord's ends so that the
        // gradient's axis starts from a point on the chord.
        const auto along = juce::jlimit (0.0f, length, (bulge - first).getDotProduct (direction));
        const auto foot = first + direction * along;
        // The wedge reaches past the chord by 0.35 of the bulge's distance. With a bulge 10 pixels
        // out, the far side lies 3.5 pixels beyond the chord and the gradient spans 13.5 pixels.
        const auto offset = normal * (0.35f * distance);

        curvePart.lineTo (last - offset);
        curvePart.lineTo (first - offset);
        curvePart.closeSubPath();
        paintSignatureGradientFill (g, lookAndFeel, curvePart, foot + normal * distance, foot - offset, opacity, true);
    }
}

//==============================================================================
std::pair<juce::String, juce::String> splitParamReadout (const juce::RangedAudioParameter* parameter)
{
    // Without a parameter both strings are empty, and `paintValueUnitCluster` then takes its
    // branch without a unit and draws an empty text.
    if (parameter == nullptr)
        return {};

    const auto text = parameter->getText (parameter->getValue(), 256);
    // A label takes precedence over the test of the text's ending below, and the text is then
    // passed on unchanged.
    if (parameter->getLabel().isNotEmpty())
        return { text, parameter->getLabel() };
    // The space is part of the test: "120 Hz" gives "120" and "Hz", while "1.2 kHz" does not match
    // and stays whole, with an empty unit.
    if (text.endsWithIgnoreCase (" Hz"))
        return { text.dropLastCharacters (3).trimEnd(), "Hz" };
    return { text, {} };
}

std::pair<juce::String, juce::String> mixShareTexts (float mix)
{
    // The dry share is taken from the rounded wet share instead of being rounded by itself, so the
    // two add up to 100. A mix of 0.125 gives 12.5, which rounds to 12, and the texts are "88%"
    // and "12%".
    const auto wet = static_cast<int> (std::nearbyint (mix * 100.0f)); // halves to even
    return { juce::String (100 - wet) + "%", juce::String (wet) + "%" };
}

float measureTextWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // A count of -1 takes in the glyphs to the end of the line, and `true` counts white space too,
    // so spaces in the text add to the width.
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

void paintValueUnitCluster (juce::Graphics& g, const LookAndFeel& lookAndFeel, juce::Rectangle<float> area, juce::Colour colour,
                            const juce::String& value, const juce::String& unit, juce::Justification)
{
    const auto valueFont = lookAndFeel.cachedFontForSpec (Tokens::Mixer::Mix::kFieldLabel);
    g.setColour (colour);

    if (unit.isEmpty())
    {
        g.setFont (valueFont);
        g.drawText (value, area, juce::Justification::centred, false);
        return;
    }

    const auto unitFont = lookAndFeel.cachedFontForSpec (Tokens::Mixer::Mix::kFieldLabelUnit);
    const auto s = lookAndFeel.getUiScale();
    const auto valueWidth = measureTextWidth (valueFont, value);
    const auto unitWidth = measureTextWidth (unitFont, unit);
    // Value, gap and unit are centred as one piece. At scale 1 with a centre of 100, a value 30
    // wide and a unit 12 wide, the cluster is 43 wide, starts at 78.5, and the unit starts at
    // 109.5.
    const auto left = area.getCentreX() - (valueWidth + s + unitWidth) * 0.5f;
    const auto ascent = std::max (valueFont.getAscent(), unitFont.getAscent());
    const auto descent = std::max (valueFont.getDescent(), unitFont.getDescent());
    // Centres the taller extents of the two fonts on the area. With an ascent of 10, a descent of
    // 3 and a centre at 50, the baseline is 53.5 and the text spans 43.5 to 56.5.
    const auto baseline = area.getCentreY() - (descent - ascent) * 0.5f;
    const auto room = area.getWidth() + valueWidth + unitWidth; // text is never cut short

    g.setFont (valueFont);
    // Drawing starts at the top of the box, so each text's box is raised by its own font's ascent.
    // That is what puts the two sizes on one baseline.
    g.drawText (value, juce::Rectangle<float> (left, baseline - valueFont.getAscent(), room, valueFont.getHeight()),
                juce::Justification::topLeft, false);
    g.setFont (unitFont);
    g.drawText (unit, juce::Rectangle<float> (left + valueWidth + s, baseline - unitFont.getAscent(), room, unitFont.getHeight()),
                juce::Justification::topLeft, false);
}

//==============================================================================
juce::Colour MixCell::labelColour() const
{
    // Theme 1 is the light theme throughout this painting code.
    return lookAndFeel.getTheme() == 1 ? Tokens::Mixer::cellHeadlineColourLight : Tokens::Mixer::cellHeadlineColour;
}

// Draws from back to front: the chrome, the divider and the strip's lines lie under the band
// display, whose fill would otherwise be hidden by them or cover the band markers that come after
// it.
void MixCell::paint (juce::Graphics& g)
{
    const auto s = lookAndFeel.getUiScale();
    const auto& colours = lookAndFeel.getColours();
    const auto width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());

    paintCellChrome (g, getLocalBounds().toFloat());

    g.setColour (colours.cellBorder);
    g.fillRect (juce::Rectangle<float> (dividerInsetLeft * s, height * 0.5f, width - dividerInsetLeft * s - dividerInsetRight * s, s));

    // A normalised 0.5 sits on the centre and the full range moves 5 strip units either way: 24.72
    // to 34.72 for the first, 54.44 to 64.44 for the second, so they cannot cross. The `mixcell::`
    // is needed because inside the class the plain name finds the member function
    // `crossoverUnits()`.
    const std::array crossovers { mixcell::crossoverUnits (drawnNormalised (SubLowCrossover, 0.5f), subLowCentre),
                                  mixcell::crossoverUnits (drawnNormalised (LowHighCrossover, 0.5f), lowHighCentre) };
    paintStripLabels (g, crossovers);

    // A running drag takes precedence over the hover, so the dragged part stays highlighted when
    // the pointer passes over another one.
    const auto active = dragTarget != None ? dragTarget : hoverTarget;
    for (size_t i = 0; i < crossovers.size(); ++i)
    {
        const auto lit = active == (i == 0 ? SubLowCrossover : LowHighCrossover);
        const auto x = stripX (crossovers[i], s);
        g.setColour (lit ? colours.bellCurveStroke() : colours.eqGuideLine);
        g.drawLine ({ x, stripTop * s, x, baselineY * s }, (lit ? activeCrossoverThickness : guideThickness) * s);
    }

    g.setColour (colours.eqGuideLine);
    g.drawLine ({ bandBox.x * s, baselineY * s, baselineRight * s, baselineY * s }, guideThickness * s);

    paintBandDisplay (g, crossovers);
    paintBandMarkers (g, crossovers);
    paintCaptions (g);
    paintDryWetField (g);
    paintGainFader (g, inputFader.scaled (s), inputGainParam, inputDb, InputGain);
    paintGainFader (g, outputFader.scaled (s), outputGainParam, outputDb, OutputGain);
    paintReadoutsAndAuto (g);
}

void MixCell::paintStripLabels (juce::Graphics& g, const std::array<float, 2>& crossovers) const
{
    const auto s = lookAndFeel.getUiScale();
    const auto colour = labelColour();
    const auto active = dragTarget != None ? dragTarget : hoverTarget;
    // Band k lies between `edges[k]` and `edges[k + 1]`, in strip units, so the crossovers are the
    // inner borders and the strip's ends the outer ones.
    const std::array<float, 4> edges { 0.0f, crossovers[0], crossovers[1], stripLength };
    juce::RangedAudioParameter* const bandParams[] { bandSubParam, bandLowParam, bandHighParam };

    g.setFont (lookAndFeel.cachedFontForSpec (Tokens::Mixer::Mix::kFieldLabel));
    for (size_t k = 0; k < 3; ++k)
    {
        // The crossover's own read-out, drawn after the loop, is 40 strip units wide and needs the
        // room of the two labels beside it. With the first crossover active SUB and LOW are left
        // out and HI stays.
        if ((active == SubLowCrossover && k <= 1) || (active == LowHighCrossover && k >= 1))
            continue;

        const auto centre = (edges[k] + edges[k + 1]) * 0.5f;
        // The label is 18 strip units wide, centred on its band. With the first crossover at
        // 29.72, SUB is centred at 14.86 strip units, which is (14.86 + 7.01) * 1.4925 = 32.64
        // design units from the cell's left edge.
        const juce::Rectangle<float> area ((centre + stripStart - 9.0f) * stripUnit * s, bandLabelY * s, 18.0f * stripUnit * s, labelHeight * s);
        // Relies on BandSub, BandLow and BandHigh being consecutive in `Drag`, in the order of the
        // strip.
        if (active == BandSub + static_cast<int> (k))
        {
            const auto [value, unit] = splitParamReadout (bandParams[k]);
            paintValueUnitCluster (g, lookAndFeel, area, colour, value, unit, juce::Justification::centred);
            // The cluster leaves its own font set, that of the unit when there is one, so the
            // label font is restored for the bands still to come.
            g.setFont (lookAndFeel.cachedFontForSpec (Tokens::Mixer::Mix::kFieldLabel));
        }
        else
        {
            g.setColour (colour);
            g.drawText (bandWords[k], area, juce::Justification::centred, false);
        }
    }

    if (active == SubLowCrossover || active == LowHighCrossover)
    {
        // The read-out is centred on the crossover, so it follows the line while that is dragged.
        const auto first = active == SubLowCrossover;
        const auto c = crossovers[first ? 0 : 1];
        const auto [value, unit] = splitParamReadout (first ? subLowXoverParam : lowHighXoverParam);
        paintValueUnitCluster (g, lookAndFeel,
                               { (c + stripStart - 20.0f) * stripUnit * s, bandLabelY * s, 40.0f * stripUnit * s, labelHeight * s }, colour,
                               value, unit, juce::Justification::centred);
    }
}

void MixCell::paintBandDisplay (juce::Graphics& g, const std::array<float, 2>& crossovers) const
{
    const auto s = lookAndFeel.getUiScale();
    const auto box = bandBox.scaled (s);
    if (box.getWidth() <= 1.0f || box.getHeight() <= 1.0f || presence < 0.005f)
        return;

    // Restores the clip region on leaving the method, so the markers, captions and faders painted
    // next are not cut to the band box.
    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (Layout::toPixels (box.getX(), box.getY(), box.getWidth(), box.getHeight(), 1.0f));

    // Here the edges are in pixels, unlike in the labels and the markers. The outer two come
    // straight from the box, whose sides match the strip's two ends.
    const std::array<float, 4> edges { box.getX(), stripX (crossovers[0], s), stripX (crossovers[1], s), box.getRight() };
    std::array<float, 3> centres {}, spreads {}, amplitudes {};
    for (size_t k = 0; k < 3; ++k)
    {
        // The lower bounds keep the width and the spread above zero, so the division by the spread
        // below stays defined and a narrow band still shows as a bell.
        const auto w = std::max (edges[k + 1] - edges[k], 1.0f);
        centres[k] = edges[k] + w * 0.5f;
        // A band from 0 to 29.72 strip units is 44.36 design units wide, which gives a spread of
        // about 14.2.
        spreads[k] = std::max (0.32f * w, 5.970149f * s);
        amplitudes[k] = bandDisplay[k] * 0.82f * box.getHeight();
    }

    juce::Path line;
    // The curve is sampled at 97 evenly spaced points, both sides of the box included.
    for (int i = 0; i <= 96; ++i)
    {
        const auto x = box.getX() + static_cast<float> (i) * box.getWidth() / 96.0f;
        float sum = 0.0f;
        for (size_t k = 0; k < 3; ++k)
        {
            const auto u = (x - centres[k]) / spreads[k];
            // The bells are added, not drawn one by one, so neighbouring bands flow into one line.
            // A display value of 1 alone reaches 0.82 of the box height, and the sum with its
            // neighbours is capped at 0.9 below.
            sum += amplitudes[k] * std::exp (-0.5f * u * u);
        }
        const juce::Point<float> point { x, box.getBottom() - std::min (0.9f * box.getHeight(), sum) };
        if (i == 0)
            line.startNewSubPath (point);
        else
            line.lineTo (point);
    }

    const auto rounded = line.createPathWithRoundedCorners (displayCornerRadius * s);
    // The fill needs a closed shape down to the baseline, while the stroke further down uses the
    // open `rounded`, so that no line is drawn along the sides and the bottom.
    auto area = rounded;
    area.lineTo (box.getBottomRight());
    area.lineTo (box.getBottomLeft());
    area.closeSubPath();
    paintSignatureGradientFill (g, lookAndFeel, area, { box.getCentreX(), box.getY() }, { box.getCentreX(), box.getBottom() }, presence, true);

    g.setColour (lookAndFeel.getColours().bellCurveStroke().withMultipliedAlpha (presence));
    g.strokePath (rounded, juce::PathStrokeType (displayStroke * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void MixCell::paintBandMarkers (juce::Graphics& g, const std::array<float, 2>& crossovers) const
{
    const auto s = lookAndFeel.getUiScale();
    const auto& colours = lookAndFeel.getColours();
    const std::array<float, 4> edges { 0.0f, crossovers[0], crossovers[1], stripLength };
    // A fully transparent fade colour in the current colours switches off the rim round the marker
    // and its triangles.
    const auto halo = ! colours.bandGlowFade().isTransparent();

    for (size_t k = 0; k < 3; ++k)
    {
        if (bandEmphasis[k] < 0.02f)
            continue;

        // Falls back to the middle when the band has no parameter.
        const auto level = drawnNormalised (static_cast<Drag> (BandSub + static_cast<int> (k)), 0.5f);
        // A normalised 0 lies on the baseline and 1 at the top of the band box. At 0.5 the line
        // sits at 114.81 - 30.22 = 84.59 design units.
        const auto y = (bandBox.y + bandBox.h - level * bandBox.h) * s;
        // `bandEmphasis` fades the marker in and out. Only the dragged band reaches full strength,
        // the others stop at 0.9 of it.
        const auto q = bandEmphasis[k] * (dragTarget == BandSub + static_cast<int> (k) ? 1.0f : 0.9f);
        const auto a = colours.bandGlow().withMultipliedAlpha (q);
        const auto b = colours.bandGlowFade().withMultipliedAlpha (q);
        // The inset keeps the line clear of the crossovers on either side.
        const auto left = stripX (edges[k], s) + markerInset * s, right = stripX (edges[k + 1], s) - markerInset * s;

        if (halo)
        {
            g.setColour (b);
            // Drawn first and wider, 1.49 + 2 * 0.60 = 2.69 design units, so that after the line
            // proper covers its middle a rim of 0.60 remains above and below.
            g.drawLine ({ left, y, right, y }, (2.0f * markerHalo + markerLine) * s);
        }
        g.setColour (a);
        g.drawLine ({ left, y, right, y }, markerLine * s);

        const auto markers = dragMarkers ({ (left + right) * 0.5f, y }, s, markerGap);
        g.fillPath (markers);
        if (halo)
        {
            g.setColour (b);
            g.strokePath (markers, juce::PathStrokeType (markerHalo * s));
        }
    }
}

void MixCell::paintCaptions (juce::Graphics& g) const
{
    const auto s = lookAndFeel.getUiScale();
    const auto colour = labelColour();
    const auto font = lookAndFeel.cachedFontForSpec (Tokens::Mixer::Mix::kFieldLabel);
    g.setFont (font);
    g.setColour (colour);

    // Shows the slider's own value in place of the word while the pointer is on it or drags it.
    // The lambda sets neither font nor colour, so both must be set before it is called.
    const auto caption = [&] (const HorizontalSlider& slider, const DesignRect& area, const char* word)
    {
        const auto& inner = slider.slider;
        const auto text = inner.isMouseOverOrDragging() ? slider.getDisplayText() : juce::String (word);
        g.drawText (text, area.scaled (s), juce::Justification::centredLeft, false);
    };
    caption (hpfSlider, hpfCaption, "HPF");
    caption (monoSlider, monoCaption, "MONO");

    g.drawText ("DRY", dryCaption.scaled (s), juce::Justification::centredLeft, false);
    g.drawText ("EFX", effectCaption.scaled (s), juce::Justification::centredRight, false);

    const auto active = dragTarget != None ? dragTarget : hoverTarget;
    if (active == InputGain || active == OutputGain)
    {
        const auto [value, unit] = splitParamReadout (active == InputGain ? inputGainParam : outputGainParam);
        paintValueUnitCluster (g, lookAndFeel, gainCluster.scaled (s), colour, value, unit, juce::Justification::centred);
        // The gain's read-out covers the places of both IN and OUT, so these are skipped while a
        // fader is active. A caption that should stay visible then has to be drawn above this
        // block.
        return;
    }
    g.drawText ("IN", inCaption.scaled (s), juce::Justification::centred, false);
    g.drawText ("OUT", outCaption.scaled (s), juce::Justification::centred, false);
}

void MixCell::paintDryWetField (juce::Graphics& g) const
{
    const auto s = lookAndFeel.getUiScale();
    const auto physical = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto mix = mixParam != nullptr ? drawnPlain (DryWet) : 1.0f;
    const auto stroke = lookAndFeel.getColours().bellCurveStroke().getARGB();
    auto& cache = fieldCache;

    // What `drawDryWetField` draws from has to be compared here and stored below. A new input left
    // out of this test would leave the old image on screen until one of the others changes.
    if (cache.image.isNull() || cache.scale != s || cache.physicalScale != physical || cache.mix != mix || cache.stroke != stroke
        || cache.theme != lookAndFeel.getTheme() || cache.hovered != dryWetHovered || cache.rightSide != dryWetRightSide)
    {
        cache.scale = s;
        cache.physicalScale = physical;
        cache.mix = mix;
        cache.stroke = stroke;
        cache.theme = lookAndFeel.getTheme();
        cache.hovered = dryWetHovered;
        cache.rightSide = dryWetRightSide;

        // The glow, the ribbon, the wedges and the markers reach a little beyond the field.
        cache.area = dryWetField.scaled (s).expanded (16.0f * s).getSmallestIntegerContainer();
        // The image is sized in physical pixels, at least one each way, and starts out
        // transparent. At UI scale 1 the area is 107 pixels wide, which makes 214 on a display
        // with a physical scale of 2.
        cache.image = juce::Image (juce::Image::ARGB, std::max (1, juce::roundToInt (static_cast<float> (cache.area.getWidth()) * physical)),
                                   std::max (1, juce::roundToInt (static_cast<float> (cache.area.getHeight()) * physical)), true);
        juce::Graphics field (cache.image);
        // Lets the field be drawn in the cell's own coordinates: first the area's corner is moved
        // to the image's origin, then everything is enlarged. With the area starting at x = -6 and
        // a physical scale of 2, the cell's x = 10 lands on image pixel 32.
        field.addTransform (juce::AffineTransform::translation (static_cast<float> (-cache.area.getX()), static_cast<float> (-cache.area.getY()))
                                .scaled (physical));
        drawDryWetField (field, mix);
    }

    // At scale 1 the image's pixels match the cell's and it is copied as it is. Otherwise the
    // mapping used for drawing it is undone, shrinking first and then moving to the area's corner.
    if (physical == 1.0f)
        g.drawImageAt (cache.image, cache.area.getX(), cache.area.getY());
    else
        g.drawImageTransformed (cache.image, juce::AffineTransform::scale (1.0f / physical)
                                                 .translated (static_cast<float> (cache.area.getX()), static_cast<float> (cache.area.getY())));
}

void MixCell::drawDryWetField (juce::Graphics& g, float mix) const
{
    const auto s = lookAndFeel.getUiScale();
    const auto& colours = lookAndFeel.getColours();
    const auto box = dryWetField.scaled (s);
    const auto light = lookAndFeel.getTheme() == 1;

    // The family of crossing curves under a radial fade.
    juce::Path family;
    for (int j = 0; j < fieldFamilyCurves; ++j)
    {
        // The offsets run in 17 equal steps from 0 to the full height, so the first curve falls
        // from top left to bottom right and the last one is its mirror image.
        const FieldCurve curve (box, static_cast<float> (j) / static_cast<float> (fieldFamilyCurves - 1) * box.getHeight());
        family.addPath (fieldStrokeOutline (curve.path(), 0.94f * s));
    }

    const auto centre = box.getCentre();
    const auto radius = std::max (box.getWidth(), box.getHeight()) * 0.5f;
    const juce::Colour inner { light ? 0xFFC6CED2 : 0xFF515767 }, outer { light ? 0xFFA9B5BB : 0xFF515767 };
    // The family is invisible at the field's centre and reaches full strength at half the field's
    // longer side. The stop added halfway holds it faint near the middle, where the curves cross.
    juce::ColourGradient fade (inner.withAlpha (0.0f), centre, outer.withAlpha (1.0f), centre.translated (radius, 0.0f), true);
    fade.addColour (0.5, inner.withAlpha (light ? 0.25f : 0.1f));
    g.setGradientFill (fade);
    g.fillPath (family);

    // Each end stands above the field's bottom by its share of the mix: at 0.75 the left, dry end
    // is at a quarter of the height and the right, effect end at three quarters.
    const FieldCurve current (box, mix * box.getHeight());
    const auto heightLeft = current.start.y, heightRight = current.end.y;

    // The wedges weaken as the curve flattens. At a mix of 0.75 the ends differ by half the
    // height, k is 0.71 and the opacity 0.64; at 0.5 k is 0 and no wedge is drawn.
    const auto k = std::sqrt (std::min (std::abs (heightRight - heightLeft) / box.getHeight(), 1.0f));
    if (k > 0.05f)
    {
        const auto halves = current.halves();
        juce::Path leftPart;
        leftPart.startNewSubPath (current.start);
        leftPart.lineTo (current.p0);
        leftPart.cubicTo (halves.a, halves.b, halves.mid);
        // The point a quarter along the cubic stands for this half's bulge. The wedge's two ends
        // are those of `leftPart`, as `paintWedge` needs them.
        paintWedge (g, lookAndFeel, leftPart, current.start, halves.mid, current.at (0.25f), 0.9f * k);

        juce::Path rightPart;
        rightPart.startNewSubPath (halves.mid);
        rightPart.cubicTo (halves.c, halves.d, current.p3);
        rightPart.lineTo (current.end);
        paintWedge (g, lookAndFeel, rightPart, halves.mid, current.end, current.at (0.75f), 0.9f * k);
    }

    const auto stroke = colours.bellCurveStroke();
    g.setColour (stroke.withAlpha (0.3f));
    g.strokePath (current.path(), juce::PathStrokeType (3.8805966f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Holds the 41 samples of the cubic, from j = 0 to 40, and one point at each end for the flat
    // pieces. The samples therefore go in at j + 1.
    std::array<float, ribbonSamples + 3> xs {}, ys {}, weights {};
    const auto weightAt = [&box] (float x)
    {
        const auto t = juce::jlimit (0.0f, 1.0f, (x - box.getX()) / box.getWidth());
        // The weight is 1 at both sides, about 0.34 a quarter of the way in and 0 in the middle.
        // The ends are handled apart because the sine of the float pi comes out just below zero,
        // and raising that to 1.2 gives no number.
        return t <= 0.0f || t >= 1.0f ? 1.0f : 1.0f - std::pow (std::sin (juce::MathConstants<float>::pi * t), 1.2f);
    };
    xs.front() = current.start.x;
    ys.front() = current.start.y;
    for (int j = 0; j <= ribbonSamples; ++j)
    {
        const auto p = current.at (static_cast<float> (j) / static_cast<float> (ribbonSamples));
        xs[static_cast<size_t> (j + 1)] = p.x;
        ys[static_cast<size_t> (j + 1)] = p.y;
    }
    xs.back() = current.end.x;
    ys.back() = current.end.y;
    for (size_t i = 0; i < xs.size(); ++i)
        weights[i] = weightAt (xs[i]);
    g.setColour (stroke.withAlpha (0.95f));
    g.fillPath (makePerpLensRibbon (xs, ys, weights, 2.0f, 1.0f, s));

    if (dryWetHovered)
    {
        // Both positions lie on the flat pieces, which end at 0.2076 and begin again at 0.8086 of
        // the width, so the ends' heights are exactly the curve's heights there.
        const juce::Point<float> at = dryWetRightSide ? juce::Point<float> (box.getX() + 0.887f * box.getWidth(), heightRight)
                                                      : juce::Point<float> (box.getX() + 0.081f * box.getWidth(), heightLeft);
        g.fillPath (dragMarkers (at, s, fieldMarkerGap));
    }
}

void MixCell::paintGainFader (juce::Graphics& g, juce::Rectangle<float> area, juce::RangedAudioParameter* parameter, float levelDb,
                              Drag drag) const
{
    const auto s = lookAndFeel.getUiScale();
    const auto& colours = lookAndFeel.getColours();
    const auto light = lookAndFeel.getTheme() == 1;
    const auto tick = light ? juce::Colour (0xFFA9B5BB) : Tokens::Mixer::Mix::meterTickColour;
    const auto hot = light ? juce::Colour (0xFFF86868) : Tokens::Mixer::Mix::meterTickHot;
    // The level as a share of the meter's height: -9 dB gives 21 / 42 = 0.5, and levels outside
    // -30 to +12 dB stop at the ends.
    const auto level = juce::jlimit (0.0f, 1.0f, (levelDb - meterFloorDb) / meterSpanDb);

    for (int i = 0; i < meterTicks; ++i)
    {
        // Ticks are counted from the top, while `p` is the tick's height from the bottom, to be
        // compared with `level`.
        const auto f = (static_cast<float> (i) + 0.5f) / static_cast<float> (meterTicks);
        const auto y = area.getY() + f * area.getHeight();
        const auto p = 1.0f - f;
        // How much of the tick's own eighteenth of the scale the level covers. At a level of 0.5
        // the lower nine ticks are fully lit and the upper nine are dark; a level inside a tick's
        // slice lights it in part, so the meter moves smoothly.
        const auto lit = juce::jlimit (0.0f, 1.0f, (level - (p - 0.027777778f)) / 0.055555556f);

        auto colour = tick;
        auto thickness = s;
        if (lit > 0.0f)
        {
            // The five top ticks take the hot colour. Below them the colour runs from
            // `meterLitTop` at -0.31 dB to `meterLitBottom` at -30 dB, by the tick's own place on
            // the scale and not by the level.
            const auto base = p > hotAbove ? hot
                                           : colours.meterLitTop().interpolatedWith (
                                                 colours.meterLitBottom(),
                                                 juce::jlimit (0.0f, 1.0f, (-0.31f - (meterSpanDb * p + meterFloorDb)) / 29.69f));
            // A partly lit tick is mixed with the unlit colour and thickened in proportion, up to
            // 1.35 times, so it does not jump as the level passes.
            colour = base.interpolatedWith (tick, 1.0f - lit);
            thickness = s * (1.0f + 0.35f * lit);
        }
        g.setColour (colour);
        g.fillRect (juce::Rectangle<float> (area.getX(), y - thickness * 0.5f, area.getWidth(), thickness));
    }

    // The drawn copy is a plain value, so it is normalised again to place the line. `drag` must
    // therefore be the target that `parameter` belongs to. Without a parameter the line rests at
    // the bottom.
    const auto value = parameter != nullptr ? parameter->convertTo0to1 (drawnPlain (drag)) : 0.0f;
    // The hover counts here even while another target is being dragged, unlike in the strip and
    // the captions, where the drag replaces it.
    const auto lit = drag == dragTarget || drag == hoverTarget;
    const auto line = light ? colours.sliderDefaultAccent() : juce::Colours::white;
    const auto y = area.getBottom() - value * area.getHeight();
    g.setColour (line.withAlpha (lit ? 1.0f : 0.9f));
    // The line is two design units thick, centred on the value, and stands out by two units on
    // each side of the ticks.
    g.fillRect (juce::Rectangle<float> (area.getX() - 2.0f * s, y - s, area.getWidth() + 4.0f * s, 2.0f * s));

    if (lit)
        ValueDraggerPainter::paint (g, area.getCentreX(), y, s, line.withAlpha (1.0f), 1.1f);
}

void MixCell::paintReadoutsAndAuto (juce::Graphics& g) const
{
    const auto s = lookAndFeel.getUiScale();
    const auto& colours = lookAndFeel.getColours();
    const auto light = lookAndFeel.getTheme() == 1;
    const auto font = lookAndFeel.cachedFontForSpec (Tokens::Mixer::Saturation::kMixReadout);

    // Without the parameter the read-outs show 100% dry and 0% effect.
    const auto [dry, wet] = mixShareTexts (mixParam != nullptr ? drawnPlain (DryWet) : 0.0f);
    g.setFont (font);
    g.setColour (labelColour());
    g.drawText (dry, dryReadout.scaled (s), juce::Justification::centred, false);
    g.drawText (wet, wetReadout.scaled (s), juce::Justification::centred, false);

    const auto border = light ? colours.mixReadout().withMultipliedAlpha (0.5f) : colours.mixReadout();
    const auto lineWidth = 0.8955224f * s;
    const auto button = autoButton.scaled (s);
    g.setColour (border);
    // The stroke is centred on its path, so the button is reduced by half the line's width to keep
    // the whole border inside it.
    g.drawRoundedRectangle (button.reduced (lineWidth * 0.5f), 2.9850745f * s, lineWidth);
    // `autoPulse` moves the word's colour from the border's at 0 to the info icon's at 1; the
    // border itself does not pulse.
    g.setColour (border.interpolatedWith (colours.infoIcon(), autoPulse));
    g.drawText ("AUTO", button, juce::Justification::centred, false);
}
} // namespace vandrelith
