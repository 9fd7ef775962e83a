/*
 * Lays out, paints and handles the mouse for a cell with a curve and a pager on the left and a
 * slider on the right; the derived class supplies the curve, the labels and the active index.
 * While the cell is visible, a timer scans the poller and repaints on a change. Arrows and dots
 * write the choice parameter at once, whereas a press on the curve opens a gesture that mouseDrag
 * uses and mouseUp closes. Pager geometry is refreshed before painting and before hit tests, so
 * both work with the current size and scale.
 */
#include "gui/mixer/CurvePagerCell.h"

#include "gui/mixer/MixerEdits.h"
#include "gui/toolkit/Layout.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Painting.h"
#include "gui/toolkit/Tokens.h"
#include "processor/ParameterStruct.h"

#include <cmath>

namespace vandrelith
{
namespace
{
    constexpr int pagerPollHz = 30;
    constexpr float curveTop = 32.416504f;
    constexpr float curveBottomInset = 36.0f;
    constexpr float sliderInsetX = 3.630190f;
    constexpr float sliderTrim = 11.597f;
    // Travel up to this distance on both axes still counts as a click.
    constexpr int pagerClickTolerancePixels = 3;
    constexpr float fineDragFactor = 0.25f;
    const juce::String pagerEditName { "Mixer pager edit" };
    const juce::Colour inactiveDotLight { 0xFFC1CACF };
    const juce::Colour inactiveDotDark { 0xFF585E62 };

    int roundHalfEven (float v)
    {
        return Layout::toPixels (v, 1.0f);
    }
}

CurvePagerCell::CurvePagerCell (Context& c, juce::String cellTitle, juce::RangedAudioParameter* amount, juce::RangedAudioParameter* choice,
                                SourceId id)
    : MixerCell (c, std::move (cellTitle), id), slider (c), choiceParam (choice)
{
    slider.hovered = false;
    slider.draggerSize = 1.1f;
    // Stays off until applySliderGradient supplies the colours.
    slider.gradientEnabled = false;
    slider.lineColour = lookAndFeel.getColours().sliderDefaultAccent();
    slider.setInterceptsMouseClicks (true, false);

    pager.lookAndFeel = &lookAndFeel;
    pager.parameter = choice;
    pager.wrapAround = true;

    slider.parameter = amount;
    // The amount parameter may be missing; the slider then keeps its own ID and value.
    if (amount != nullptr)
    {
        slider.setComponentID (amount->paramID);
        slider.displayedValue = amount->getValue(); // the first paint already shows it
    }
    slider.lineColour = lookAndFeel.getColours().sliderDefaultAccent();
    slider.repaint();
    slider.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    addAndMakeVisible (slider);
    setInterceptsMouseClicks (true, true);
}

CurvePagerCell::~CurvePagerCell()
{
    // Ends the callbacks before the poller and the other members they use are destroyed.
    stopTimer();
}

bool CurvePagerCell::shouldRepaintOnTimer() const
{
    return false;
}

void CurvePagerCell::timerCallback()
{
    // The scan stands first so that it runs on every tick; the other test is asked only when no
    // watched value has changed.
    if (poller.scan() || shouldRepaintOnTimer())
        repaint();
}

void CurvePagerCell::visibilityChanged()
{
    // A hidden cell does no polling.
    if (isVisible())
        startTimerHz (pagerPollHz);
    else
        stopTimer();
}

//==============================================================================
int CurvePagerCell::curveLeftWidth() const
{
    return static_cast<int> (std::round (0.7f * static_cast<float> (getWidth())));
}

juce::Rectangle<float> CurvePagerCell::curveArea() const
{
    const auto s = lookAndFeel.getUiScale();
    return { 0.0f, curveTop * s, static_cast<float> (curveLeftWidth()), static_cast<float> (getHeight()) - curveBottomInset * s - curveTop * s };
}

// The column is at most 50 units wide, leaves 8 units spare and is centred in the right-hand part.
// The second value is its left edge: at scale 1 and a cell width of 200, the left part ends at
// 140, the column is 50 wide and starts at 140 + 5 = 145.
CurvePagerCell::SliderColumn CurvePagerCell::sliderColumn() const
{
    const auto s = lookAndFeel.getUiScale();
    const auto width = static_cast<float> (getWidth());
    const auto left = static_cast<float> (curveLeftWidth());
    const auto columnWidth = std::min (50.0f * s, width - left - 8.0f * s);
    return { columnWidth, left + (width - left - columnWidth) * 0.5f };
}

void CurvePagerCell::refreshGeometry()
{
    pager.area = curveArea();
    pager.bottom = static_cast<float> (getHeight());
    // No real count equals -1, so a layout cached for an earlier size is not taken as current.
    pager.cachedCount = -1;
}

int CurvePagerCell::activeIndex (int count) const
{
    // Keeps the derived class's answer within the list; an empty list gives 0.
    return juce::jlimit (0, std::max (count - 1, 0), pagerActiveIdx());
}

void CurvePagerCell::resized()
{
    MixerCell::resized();
    refreshGeometry();

    const auto s = lookAndFeel.getUiScale();
    const auto column = sliderColumn();
    const auto area = curveArea();
    // Half of the trim goes on the left, so the narrower slider stays centred before the small
    // inset shift. It starts 8 units above the curve area and ends 14 below it, and a tiny cell
    // gives a size of 0, not a negative one.
    slider.setBounds (roundHalfEven (column.centre - sliderInsetX * s + 0.5f * sliderTrim * s), roundHalfEven (curveTop * s - 8.0f * s),
                      std::max (0, roundHalfEven (column.width - sliderTrim * s)),
                      std::max (0, roundHalfEven (area.getHeight() + 8.0f * s + 14.0f * s)));
}

void CurvePagerCell::themeChanged (Theme)
{
    setupGearIcon();
    repaint();
    slider.lineColour = lookAndFeel.getColours().sliderDefaultAccent();
    slider.repaint();
}

// The colours are taken from the current theme at the time of the call, so a theme change needs
// another call.
void CurvePagerCell::applySliderGradient()
{
    const auto& colours = lookAndFeel.getColours();
    slider.gradientBottom = colours.sliderFillBottom();
    slider.gradientTop = colours.sliderFillTop();
    slider.gradientEnabled = true;
    slider.repaint();
}

//==============================================================================
void CurvePagerCell::paint (juce::Graphics& g)
{
    // The cell background and curve go first, so the pager and readout lie on top.
    paintCellChrome (g, getLocalBounds().toFloat());
    paintCurve (g);

    refreshGeometry();
    const auto& colours = lookAndFeel.getColours();
    const auto light = lookAndFeel.getTheme() == 1;
    const auto s = lookAndFeel.getUiScale();
    const auto count = pagerCount();

    // With no choices there is no pager, but the readout below is still drawn.
    if (count > 0)
    {
        const auto& geometry = pager.layout (count);
        const auto active = activeIndex (count);

        g.setFont (lookAndFeel.cachedFontForSpec (Tokens::Mixer::SubLayer::kSublayerValue));
        g.setColour (colours.signature[39]);
        g.drawText (pagerLabelText(), geometry.labelTextArea, juce::Justification::centred, false);

        for (int i = 0; i < geometry.dotRects.size(); ++i)
        {
            g.setColour (i == active ? colours.sliderDefaultAccent() : (light ? inactiveDotLight : inactiveDotDark));
            g.fillEllipse (geometry.dotRects.getReference (i));
        }

        // An arrow that cannot page is drawn at 35% opacity, even under the pointer.
        const auto arrowColour = [&] (int direction, int part)
        {
            if (! pager.canPage (direction, active, count))
                return colours.signature[42].withAlpha (0.35f);
            return pager.hoverPart == part ? colours.signature[43] : colours.signature[42];
        };
        paintTriangle (g, lookAndFeel, geometry.prevTriangle, false, arrowColour (-1, MixerPager::previous));
        paintTriangle (g, lookAndFeel, geometry.nextTriangle, true, arrowColour (+1, MixerPager::next));
    }

    const auto column = sliderColumn();
    const auto height = static_cast<float> (getHeight());
    g.setFont (lookAndFeel.cachedFontForSpec (Tokens::Mixer::SubLayer::kSublayerValue));
    g.setColour (light ? Tokens::Mixer::cellHeadlineColourLight : Tokens::Mixer::cellHeadlineColour);
    // Uses the slider's width and nearly its left edge, so the text stays centred under the
    // slider.
    g.drawText (readoutText(),
                juce::Rectangle<float> (column.centre - sliderInsetX * s - 0.625256f * s + 0.5f * sliderTrim * s,
                                        height - 17.0f * s - 0.525153f * s - 0.5f * 15.4f * s, column.width - sliderTrim * s, 15.4f * s),
                juce::Justification::centred, false);
}

//==============================================================================
void CurvePagerCell::publishZone (int zone, const ParameterStruct* record)
{
    // Zones are 0 for none, 1 for the curve, 2 for the pager and 3 for the slider. Remembering the
    // last one keeps mouse moves within a zone from publishing the same text again.
    if (zone == tooltipZone)
        return;

    const auto previous = tooltipZone;
    tooltipZone = zone;
    if (zone == 0)
    {
        if (previous != 0)
            deferTooltipClear();
        return;
    }

    if (record == nullptr)
        deferTooltipClear();
    else if (record->description != nullptr && juce::String (record->description).isNotEmpty())
        publishTooltipText (record->description);
}

void CurvePagerCell::mouseMove (const juce::MouseEvent& e)
{
    refreshGeometry();
    const auto count = pagerCount();
    const auto active = activeIndex (count);
    const auto p = e.position;
    const auto dot = pager.dotAt (p, count);
    const auto hit = pager.hitTest (p, count);

    // An arrow that cannot page gets neither the hand cursor nor a hover highlight, matching its
    // faded drawing.
    const auto enabled = [&] (int part) { return pager.canPage (part == MixerPager::previous ? -1 : +1, active, count); };
    const auto pointing = hit == MixerPager::dot || ((hit == MixerPager::previous || hit == MixerPager::next) && enabled (hit));
    setMouseCursor (pointing ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    int part = 0, hoveredDot = -1;
    if (hit == MixerPager::dot && dot >= 0)
    {
        part = MixerPager::dot;
        hoveredDot = dot;
    }
    else if ((hit == MixerPager::previous || hit == MixerPager::next) && enabled (hit))
        part = hit;

    // Repaints only when the highlight changes, not on every mouse move.
    if (part != pager.hoverPart || hoveredDot != pager.hoverDot)
    {
        pager.hoverPart = part;
        pager.hoverDot = hoveredDot;
        repaint();
    }

    const auto& geometry = pager.layout (count);
    // The order settles overlaps: slider before curve, curve before pager.
    if (slider.getBounds().toFloat().contains (p))
        publishZone (3, amountInfo);
    else if (curveArea().contains (p))
        publishZone (1, choiceInfo);
    else if (hit != MixerPager::nothing || geometry.whole.contains (p))
        publishZone (2, choiceInfo);
    else
        publishZone (0, nullptr);
}

void CurvePagerCell::mouseExit (const juce::MouseEvent& e)
{
    MixerCell::mouseExit (e);
    setMouseCursor (juce::MouseCursor::NormalCursor);

    // Leaving the cell sends no further mouseMove, so the highlight and tooltip zone must be
    // cleared here.
    if (pager.hoverPart != 0 || pager.hoverDot != -1)
    {
        pager.hoverPart = 0;
        pager.hoverDot = -1;
        repaint();
    }

    if (tooltipZone != 0)
    {
        tooltipZone = 0;
        deferTooltipClear();
    }
}

void CurvePagerCell::selectIndex (int index, int current)
{
    // Choosing the active entry again writes nothing and opens no gesture.
    if (index == current || choiceParam == nullptr)
        return;

    writeNormalisedInGesture (*choiceParam, choiceParam->convertTo0to1 (static_cast<float> (index)));
}

// Tests the arrows first, then the dots, then the free curve area. Only the last can start a drag;
// the other paths leave dragStartY at -1, which mouseDrag and mouseUp read as no drag.
void CurvePagerCell::mouseDown (const juce::MouseEvent& e)
{
    cmdClickPending = dragMoved = gestureActive = false;
    refreshGeometry();

    const auto count = pagerCount();
    const auto active = activeIndex (count);
    const auto p = e.position;
    const auto hit = pager.hitTest (p, count);

    if (hit == MixerPager::previous || hit == MixerPager::next)
    {
        const auto direction = hit == MixerPager::previous ? -1 : +1;
        // A press on an arrow that cannot page is still consumed, so it does not start a drag on
        // the curve.
        if (pager.canPage (direction, active, count))
        {
            beginMixerTransaction (context, pagerEditName);
            if (count > 0)
                selectIndex (pager.pagedIndex (direction, active, count), active);
        }
        dragStartY = -1;
        return;
    }

    if (hit == MixerPager::dot)
    {
        beginMixerTransaction (context, pagerEditName);
        // dotAt can return a negative index, which is raised to the first entry.
        selectIndex (std::max (pager.dotAt (p, count), 0), active);
        dragStartY = -1;
        return;
    }

    // Points inside the pager's own rectangle are excluded, even where it overlaps the curve area.
    if (hit == MixerPager::nothing && ! (count > 0 && pager.layout (count).whole.contains (p)) && curveArea().contains (p)
        && choiceParam != nullptr)
    {
        beginMixerTransaction (context, pagerEditName);
        // An alt-click restores the default in a complete gesture of its own, so no drag may
        // follow.
        if (e.mods.isAltDown())
        {
            writeDefaultInGesture (*choiceParam);
            dragStartY = -1;
            return;
        }

        // The command key can mean a reset click or a fine drag, so the decision waits for
        // mouseUp.
        cmdClickPending = e.mods.isCommandDown();
        dragStartIndex = active;
        dragStartY = e.y;
        // Stays open through the drag; mouseUp must end it.
        choiceParam->beginChangeGesture();
        gestureActive = true;
        return;
    }

    dragStartY = -1;
}

void CurvePagerCell::mouseDrag (const juce::MouseEvent& e)
{
    if (dragStartY < 0 || choiceParam == nullptr || ! gestureActive)
        return;

    if (std::abs (e.getDistanceFromDragStartY()) > pagerClickTolerancePixels || std::abs (e.getDistanceFromDragStartX()) > pagerClickTolerancePixels)
    {
        // Once the pointer has left the tolerance, coming back does not turn the drag into a click
        // again.
        cmdClickPending = false;
        dragMoved = true;
    }

    const auto factor = e.mods.isCommandDown() ? fineDragFactor : 1.0f;
    // Upward travel raises the index. With the command key a quarter counts: 40 pixels act as 10.
    const auto travel = roundHalfEven (static_cast<float> (dragStartY - e.y) * factor);
    const auto steps = travel / dragPixelsPerStep; // towards zero
    // The steps are added to the index at the press, so returning to the start restores it. The
    // inner maximum keeps the range valid for an empty list.
    const auto index = juce::jlimit (0, std::max (pagerCount(), 1) - 1, dragStartIndex + steps);
    choiceParam->setValueNotifyingHost (choiceParam->convertTo0to1 (static_cast<float> (index)));
}

void CurvePagerCell::mouseUp (const juce::MouseEvent&)
{
    if (dragStartY >= 0 && gestureActive && choiceParam != nullptr)
    {
        // The reset is written while the gesture from the press is still open, so it belongs to
        // that gesture.
        if (cmdClickPending && ! dragMoved)
            choiceParam->setValueNotifyingHost (choiceParam->getDefaultValue());
        choiceParam->endChangeGesture();
        settleMixerEdit (context);
    }

    // Cleared on every release, so a stray drag event finds no open gesture.
    cmdClickPending = dragMoved = gestureActive = false;
    dragStartY = -1;
}
} // namespace vandrelith
