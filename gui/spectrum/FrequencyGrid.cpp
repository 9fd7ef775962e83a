/*
 * Draws vertical frequency lines and their labels through a cached picture, and keeps a
 * process-wide list of axes. Taking or releasing an axis edits that list and then refreshes the
 * shared pointer from its end; the destructor releases whatever is still held. Painting compares a
 * key of the size, scales, colours, range and page state with the one the picture was made for,
 * and redraws only on a mismatch. Axes are held as raw pointers, so each must outlive its
 * registration.
 */
#include "gui/spectrum/FrequencyGrid.h"

#include "gui/spectrum/SpectrumFreqAxis.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Tokens.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vandrelith
{
namespace
{
    std::vector<SpectrumFreqAxis*>& registeredAxes()
    {
        static std::vector<SpectrumFreqAxis*> axes;
        return axes;
    }

    void updateUtilitiesAxis()
    {
        const auto& axes = registeredAxes();
        FrequencyGrid::sUtilitiesAxis = axes.empty() ? nullptr : axes.back();
    }

    void removeRegisteredAxis (SpectrumFreqAxis* axis)
    {
        auto& axes = registeredAxes();
        axes.erase (std::remove (axes.begin(), axes.end(), axis), axes.end());
    }
}

FrequencyGrid::FrequencyGrid (Context& c) : Component (c)
{
    setInterceptsMouseClicks (false, false);
}

FrequencyGrid::~FrequencyGrid()
{
    releaseAxis();
}

void FrequencyGrid::setAxis (SpectrumFreqAxis* panelAxis)
{
    if (axis != nullptr)
        removeRegisteredAxis (axis);

    axis = panelAxis;

    if (axis != nullptr)
    {
        // Another grid may already have registered this axis: dropping that entry first keeps the
        // list free of duplicates and moves the axis to the end, which counts as newest.
        removeRegisteredAxis (axis);
        registeredAxes().push_back (axis);
    }

    updateUtilitiesAxis();
}

void FrequencyGrid::releaseAxis()
{
    if (axis == nullptr)
        return;

    removeRegisteredAxis (axis);
    axis = nullptr;
    updateUtilitiesAxis();
}

bool FrequencyGrid::usesZoomedTable (const SpectrumFreqAxis* a) noexcept
{
    if (a == nullptr)
        return false;

    // The middle of the log range picks the table: 20 Hz to 20 kHz gives (1.30 + 4.30) / 2 = 2.80,
    // the normal one; 40 to 340 Hz gives (1.60 + 2.53) / 2 = 2.07, the zoomed one. A tie stays
    // normal.
    const auto mid = (a->logLo + a->logHi) * 0.5f;
    return std::abs (mid - zoomedMidpoint) < std::abs (mid - normalMidpoint);
}

FrequencyGrid::PictureKey FrequencyGrid::currentPictureKey (float pixelScale) const
{
    const auto& colours = lookAndFeel.getColours();
    return { getWidth(), getHeight(), lookAndFeel.getUiScale(), pixelScale, colours.frequencyGridLine.getARGB(),
             colours.frequencyLabel().getARGB(), axis != nullptr ? axis->logLo : 0.0f, axis != nullptr ? axis->logHi : 0.0f,
             axis != nullptr, pageOpen };
}

void FrequencyGrid::paint (juce::Graphics& g)
{
    // The grid changes only with its size, colours, range and page state: it is drawn once into a
    // picture for those and the picture is drawn at every other paint (the spectra over it move).
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto key = currentPictureKey (pixelScale);
    if (key.width <= 0 || key.height <= 0)
        return;

    if (! picture.isValid() || ! (key == pictureKey))
    {
        // The picture is sized in physical pixels to stay sharp: 400 x 200 at a scale of 1.5
        // becomes 600 x 300. An image of the right size is reused, but has to be cleared or the
        // old lines would show beneath the new ones.
        const auto width = juce::roundToInt ((float) key.width * pixelScale), height = juce::roundToInt ((float) key.height * pixelScale);
        if (picture.getWidth() != width || picture.getHeight() != height)
            picture = juce::Image (juce::Image::ARGB, width, height, true);
        else
            picture.clear (picture.getBounds());

        juce::Graphics pictureGraphics (picture);
        pictureGraphics.addTransform (juce::AffineTransform::scale (pixelScale));
        drawGrid (pictureGraphics);
        pictureKey = key;
        ++pictureDraws;
    }

    g.drawImage (picture, getLocalBounds().toFloat());
}

void FrequencyGrid::drawGrid (juce::Graphics& g)
{
    const auto s = lookAndFeel.getUiScale();
    const auto& colours = lookAndFeel.getColours();
    const auto bounds = getLocalBounds().toFloat();
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    const auto zoomedTable = usesZoomedTable (axis);
    const auto& freqs = zoomedTable ? K_ZOOM_FREQS : K_FREQS;
    const auto& labels = zoomedTable ? kZoomLabels : kLabels;

    // All ten positions are needed even when the tenth line is left out: with a page open the
    // normal table draws nine lines but still ten labels.
    std::array<float, numLines> xs {};
    for (size_t i = 0; i < (size_t) numLines; ++i)
        xs[i] = SpectrumFreqAxis::xForFrequency (axis, freqs[i], w);

    juce::Path lines;
    for (size_t i = 0; i < (size_t) lineCount (pageOpen); ++i)
    {
        lines.startNewSubPath (bounds.getX() + xs[i], bounds.getY());
        lines.lineTo (bounds.getX() + xs[i], bounds.getY() + h);
    }

    g.setColour (colours.frequencyGridLine);
    g.strokePath (lines, juce::PathStrokeType (0.94f * s, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));

    const auto font = lookAndFeel.cachedFontForSpec (Tokens::Spectrum::kFreqLabel);
    g.setFont (font);
    g.setColour (colours.frequencyLabel());

    const auto boxTop = bounds.getY() + h - 16.0f * s;
    const auto boxHeight = 14.0f * s;
    for (size_t i = 0; i < (size_t) labelCount (zoomedTable, pageOpen); ++i)
    {
        const juce::String text (labels[i]);
        const auto textWidth = font.getStringWidthFloat (text);
        const auto lineX = bounds.getX() + xs[i];
        // The tenth label sits left of its line, the others right of theirs, so that it does not
        // run off the right edge. With s = 1, a line at 500 and a text 20 wide, its box spans 476
        // to 496.
        const auto last = i == (size_t) numLines - 1;
        const juce::Rectangle<float> box (last ? lineX - 4.0f * s - textWidth : lineX + 4.0f * s, boxTop, textWidth, boxHeight);
        g.drawText (text, box, (last ? juce::Justification::centredRight : juce::Justification::centredLeft), false);
    }
}
} // namespace vandrelith
