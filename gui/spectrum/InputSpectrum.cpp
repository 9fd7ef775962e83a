#include "gui/spectrum/InputSpectrum.h"

#include "dsp/analysis/ResonatorBank.h"
#include "gui/spectrum/FrequencyGrid.h"
#include "gui/spectrum/HpfResponse.h"
#include "gui/spectrum/SpectrumFreqAxis.h"
#include "gui/toolkit/FramePacer.h"
#include "gui/toolkit/IdleCallBudget.h"
#include "gui/toolkit/PaintTurns.h"
#include "gui/toolkit/OpaqueCover.h"
#include "gui/toolkit/RepaintCount.h"
#include "gui/toolkit/UiClock.h"

#include <cmath>

namespace vandrelith
{
static_assert (InputSpectrum::numBands == ResonatorBank<float>::numBands);
static_assert (InputSpectrum::numFrames == ResonatorBank<float>::numFrames);

namespace
{
    constexpr float floorPower = 1.0e-20f;

    float powerToDb (float power) noexcept { return 10.0f * std::log10 (juce::jmax (power, floorPower)); }
}

InputSpectrum::InputSpectrum (Context& c, ResonatorBank<float>& feedBank, juce::Colour colour, float fillAlpha)
    : Component (c), bank (feedBank), fillColour (colour), fillTopAlpha (fillAlpha)
{
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
    levelsDb.fill (-70.0f);
}

InputSpectrum::~InputSpectrum()
{
    stopTimer();
    vblank.reset();
}

void InputSpectrum::setHighPassCompensation (const std::atomic<float>* cutoff, const std::atomic<float>* slope) noexcept
{
    hpfFreq = cutoff;
    hpfSlope = slope;
}

void InputSpectrum::setFlatFill (juce::Colour colour, float topAlpha, float bottomAlpha)
{
    fillColour = colour;
    fillTopAlpha = topAlpha;
    fillBottomAlpha = bottomAlpha;
    gradientFill = false;
    dropResizeSnapshot();
}

void InputSpectrum::setGradientFill (juce::Colour top, juce::Colour mid, juce::Colour bottom, float topAlpha, float midAlpha,
                                     float bottomAlpha)
{
    gradientTop = top;
    gradientMid = mid;
    gradientBottom = bottom;
    gradientTopAlpha = topAlpha;
    gradientMidAlpha = midAlpha;
    gradientBottomAlpha = bottomAlpha;
    gradientFill = true;
    dropResizeSnapshot();
}

void InputSpectrum::dropResizeSnapshot()
{
    stopTimer();
    snapshotActive = false;
    snapshot = {};
    rebuildPath();
    repaintWhole();
}

float InputSpectrum::nextLevel (float level, float x, bool stale) noexcept
{
    if (x > level)
        return x;

    // Loud bands fall faster (0.9 per refresh at 0 dB) than quiet ones (0.99 at -70 dB).
    const auto c = stale ? 0.72f : 0.99f - 0.09000003f * juce::jlimit (0.0f, 1.0f, (powerToDb (level) + 70.0f) / 70.0f);
    return x * (1.0f - c) + level * c;
}

float InputSpectrum::fractionForLevel (float d) noexcept
{
    if (d >= -15.0f)
        return -d / 45.0f;
    if (d >= -30.0f)
        return (-15.0f - d) / 45.0f + 1.0f / 3.0f;
    return (-30.0f - d) / 120.0f + 2.0f / 3.0f;
}

float InputSpectrum::levelForFraction (float t) noexcept
{
    if (t <= 1.0f / 3.0f)
        return -45.0f * t;
    if (t <= 2.0f / 3.0f)
        return -15.0f - 45.0f * (t - 1.0f / 3.0f);
    return -30.0f - 120.0f * (t - 2.0f / 3.0f);
}

void InputSpectrum::refresh (double t)
{
    // At most every 14 ms, and less often while the editors' frames fill the pacer's share of the
    // message thread: a refresh that comes early is dropped.
    const auto refreshInterval = juce::jmax (minRefreshSeconds, 0.001 * FramePacer::shared().refreshIntervalMs (t * 1000.0));
    if (snapshotActive || (t > lastRefreshSec && t - lastRefreshSec < refreshInterval))
        return;

    // Its repaint would wait for the editor's next paint turn, or for the host's next idle call once
    // this one has spent its budget: so does the work for it.
    if (IdleCallBudget::shared().isSpent() || ! PaintTurns::hasTurn (*this))
        return;

    lastRefreshSec = t;

    const auto k = bank.getNewestFrameIndex();
    auto stale = false;
    if (k == lastFrameIndex)
    {
        stale = repeatCount >= staleRepeats;
        ++repeatCount;
    }
    else
    {
        lastFrameIndex = k;
        repeatCount = 0;
    }

    std::array<float, numBands> frame {};
    if (! stale)
        bank.copyFrame (k, frame.data());

    for (size_t i = 0; i < (size_t) numBands; ++i)
    {
        levels[i] = nextLevel (levels[i], stale ? 0.0f : 2.0f * frame[i], stale);
        levelsDb[i] = juce::jlimit (-70.0f, 0.0f, powerToDb (levels[i]));
    }

    rebuildPath();
    repaintChangedArea();
}

juce::Rectangle<int> InputSpectrum::fillExtent() const
{
    // Anti-aliased edges reach a pixel beyond the outline.
    return fillPath.isEmpty() ? juce::Rectangle<int>()
                              : fillPath.getBounds().getSmallestIntegerContainer().expanded (2).getIntersection (getLocalBounds());
}

void InputSpectrum::repaintChangedArea()
{
    // The fill's gradient runs from the curve's top down, so every pixel under the old or the new
    // curve may change; what lies above both stays as it was.
    shownExtent = shownExtent.getUnion (fillExtent());

    if (isUnderOpaqueCover (*this))
    {
        RepaintCount::noteChange (*this); // the extent stays pending: it is drawn when the cover goes
        return;
    }

    repaint (shownExtent);
    shownExtent = fillExtent();
}

void InputSpectrum::repaintWhole()
{
    repaint();
    shownExtent = fillExtent();
}

void InputSpectrum::rebuildPath()
{
    path.clear();
    fillPath.clear();
    drawnBands = 0;

    const auto w = (float) getWidth(), h = (float) getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    const auto* axis = FrequencyGrid::axisOrShared (frequencyAxis);
    const auto fStop = juce::jmin (20000.0f, 0.5f / bank.getSamplePeriod());
    const auto fLo = axis != nullptr ? std::pow (10.0f, axis->logLo) : 20.0f;
    const auto fHi = axis != nullptr ? juce::jmin (fStop, std::pow (10.0f, axis->logHi)) : 20000.0f;
    const auto cutoff = hpfFreq != nullptr ? hpfFreq->load (std::memory_order_relaxed) : 0.0f;
    const auto slope = hpfSlope != nullptr ? juce::roundToInt (hpfSlope->load (std::memory_order_relaxed)) : 0;

    juce::Path raw;
    juce::Point<float> last;

    for (size_t i = 0; i < (size_t) numBands; ++i)
    {
        const auto f = bank.getBandFrequency ((int) i);
        if (f > fStop)
            break;
        if (f <= 0.0f || f < fLo || f > fHi)
            continue;

        auto d = levelsDb[i];
        if (hpfFreq != nullptr)
            d += 20.0f * std::log10 (juce::jmax (1.0e-6f, HpfResponse::magnitude (f, cutoff, slope)));

        const auto x = SpectrumFreqAxis::xForFrequency (axis, f, w);
        const auto y = juce::jlimit (0.0f, 1.0f, fractionForLevel (d)) * h;
        if (! std::isfinite (x) || ! std::isfinite (y))
            continue;

        if (drawnBands == 0)
        {
            raw.startNewSubPath (x > 0.0f ? 0.0f : x, y);
            if (x > 0.0f)
                raw.lineTo (x, y);
        }
        else
        {
            raw.lineTo (x, y);
        }

        last = { x, y };
        bandPoints[(size_t) drawnBands++] = last;
    }

    if (drawnBands == 0)
        return;

    const auto endX = SpectrumFreqAxis::xForFrequency (axis, fHi, w);
    if (endX > last.x + 0.5f)
        raw.lineTo (endX, last.y);

    path = raw.createPathWithRoundedCorners (10.0f);
    buildFill();
}

void InputSpectrum::buildFill()
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    fillPath = path;
    juce::Point<float> end;
    for (juce::PathFlatteningIterator it (path, {}, 0.6f); it.next();)
        end = { it.x2, it.y2 };

    if (end.x < w - 0.5f)
        fillPath.lineTo (w, end.y);
    fillPath.lineTo (w, h);
    fillPath.lineTo (0.0f, h);
    fillPath.closeSubPath();

    fillTop = juce::jmax (0.0f, path.getBounds().getY());
}

void InputSpectrum::paint (juce::Graphics& g)
{
    if (snapshotActive)
    {
        if (snapshot.isValid())
            g.drawImage (snapshot, getLocalBounds().toFloat());
        return;
    }

    if (path.isEmpty() || getWidth() < 1)
        return;

    const auto h = (float) getHeight();
    if (gradientFill)
    {
        juce::ColourGradient gradient (gradientTop.withAlpha (gradientTopAlpha), 0.0f, fillTop,
                                       gradientBottom.withAlpha (gradientBottomAlpha), 0.0f, h, false);
        gradient.addColour (0.5, gradientMid.withAlpha (gradientMidAlpha));
        g.setGradientFill (gradient);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (fillColour.withAlpha (fillTopAlpha), 0.0f, fillTop,
                                                 fillColour.withAlpha (fillBottomAlpha), 0.0f, h, false));
    }

    g.fillPath (fillPath);
}

void InputSpectrum::resized()
{
    if (getHeight() == lastHeight)
    {
        stopTimer();
        snapshotActive = false;
        snapshot = {};
        rebuildPath();
    }
    else
    {
        lastHeight = getHeight();
        if (! snapshotActive && getWidth() > 0 && getHeight() > 0)
        {
            snapshot = createComponentSnapshot (getLocalBounds(), true, 1.0f);
            snapshotActive = true;
        }
        startTimer (200);
    }

    repaintWhole();
}

void InputSpectrum::timerCallback()
{
    stopTimer();
    snapshotActive = false;
    snapshot = {};
    repaintWhole();
}

void InputSpectrum::parentHierarchyChanged()
{
    // Attached as soon as the view has a parent, not only once it shows: a host may put the editor
    // into its window while the editor is still hidden and show it afterwards, which tells the view
    // nothing. The attachment follows the window itself and ticks only while there is one.
    if (vblank == nullptr && getParentComponent() != nullptr)
        vblank = std::make_unique<juce::VBlankAttachment> (this, [this] { refresh (UiClock::nowMs() * 0.001); });
}
} // namespace vandrelith
