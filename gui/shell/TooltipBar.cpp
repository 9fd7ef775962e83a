/*
 * Draws the tooltip text between two icon buttons and works out how much of it fits. State and
 * theme changes mark the cached metrics stale and ask for a repaint; ensureTooltipMetrics then
 * recomputes them when heightInUnits or paint next needs them, choosing the line limit, the
 * shortened text and its height. Painting keeps a laid-out copy of its own, because that one also
 * depends on the theme's text colour. The close button changes the shared UI state and leaves the
 * bar's visibility to whoever follows that state.
 */
#include "gui/shell/TooltipBar.h"

#include "gui/toolkit/IconData.h"
#include "gui/toolkit/Icons.h"
#include "gui/toolkit/Layout.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Tokens.h"
#include "processor/UIState.h"

namespace vandrelith
{
namespace
{
const juce::String ellipsis = juce::String::charToString (0x2026);

// The default height limit is so large that it cuts no lines in practice, which lets fits count
// the lines a text really needs. The final measurement and the painting pass a real limit instead.
juce::TextLayout tooltipLayoutText (const juce::String& text, const juce::Font& font, juce::Colour colour, float width,
                             float maxHeight = 1.0e7f)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centred);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text, font, colour);

    juce::TextLayout layout;
    layout.createLayout (attributed, width, maxHeight);
    return layout;
}

/** Whether the text lays out in at most maxLines lines none of which is wider than the width (a word
    longer than the width would otherwise stick out of its line). */
bool fits (const juce::String& text, const juce::Font& font, float width, int maxLines)
{
    const auto layout = tooltipLayoutText (text, font, juce::Colours::white, width);
    if (layout.getNumLines() > maxLines)
        return false;

    for (const auto& line : layout)
        if (line.getLineBoundsX().getLength() > width + 0.01f)
            return false;

    return true;
}

// Trimming keeps a blank from standing before the ellipsis: "Load preset" cut at 5 gives "Load "
// and then "Load" plus the ellipsis.
juce::String shortened (const juce::String& text, int length)
{
    const auto candidate = text.substring (0, length).trimEnd();
    return candidate.isEmpty() ? ellipsis : candidate + ellipsis;
}
} // namespace

TooltipBar::TooltipBar (Context& c)
    : Component (c),
      infoButton (c.lookAndFeel, 13.5f, 0.85f),
      closeButton (c.lookAndFeel, 8.0f, 0.85f)
{
    addAndMakeVisible (infoButton);
    addAndMakeVisible (closeButton);
    // The bar itself lets clicks through to what lies behind it, while its children may still take
    // them. The info icon opts out below, so the close button is the one that reacts.
    setInterceptsMouseClicks (false, true);
    infoButton.setInterceptsMouseClicks (false, false);
    closeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    closeButton.onClick = [this] { uiState.set (UIState::SHOW_TOOLTIPS, false); };
    updateIcons();
}

TooltipBar::~TooltipBar()
{
    // The callback captures this, so it is dropped before the members are destroyed.
    closeButton.onClick = nullptr;
}

void TooltipBar::updateIcons()
{
    const auto& colours = lookAndFeel.getColours();

    // Fixed drawings: hovering changes the close icon's alpha, never its colour.
    infoButton.iconFactory = nullptr;
    infoButton.icon = Icons::load (IconData::info_svg, IconData::info_svgSize, colours.infoIcon());
    infoButton.repaint();

    closeButton.iconFactory = nullptr;
    closeButton.icon = Icons::load (IconData::close_svg, IconData::close_svgSize, colours.iconColour);
    closeButton.repaint();
}

bool TooltipBar::pageOpen() const
{
    return static_cast<int> (uiState.get (UIState::ACTIVE_SETTINGS_SOURCE)) != 0;
}

void TooltipBar::ensureTooltipMetrics() const
{
    const auto text = uiState.get (UIState::TOOLTIP_TEXT).toString();
    const auto s = lookAndFeel.getUiScale();
    const auto narrow = pageOpen();
    const auto barWidth = Layout::toPixels (narrow ? narrowWidth : fullWidth, s);

    // The handlers set the cached scale or width to -1, which matches no usable value, so the next
    // call gets past this test and recomputes.
    if (text == cachedText && s == cachedScale && narrow == cachedNarrow && barWidth == cachedWidth)
        return;

    cachedText = text;
    cachedScale = s;
    cachedNarrow = narrow;
    cachedWidth = barWidth;

    // The text is inset by 40 units on both sides, so a full bar at scale 1 has 1000 - 80 = 920
    // pixels for it. The paint method uses the same inset; change both together.
    const auto textWidth = (float) barWidth - 80.0f * s;
    if (text.isEmpty() || s <= 0.0f || barWidth <= 0 || textWidth <= 0.0f)
    {
        displayText = {};
        lineCount = 0;
        textHeight = 0.0f;
        return;
    }

    const auto font = lookAndFeel.cachedFontForSpec (Tokens::TooltipBar::kTooltip);

    // Two lines across the full width (the main view grows the bar for them); the narrow bar beside
    // a page has a fixed height, so it takes the lines that fit it, one unit above its centre.
    maxLines = 2;
    if (narrow)
    {
        // One sample line gives the real line height. At scale 1 a height of 12 allows 26.7 / 12,
        // cut to 2 lines; the lower limit of 1 in the divisor prevents a division by zero.
        const auto lineHeight = tooltipLayoutText ("Ag", font, juce::Colours::white, textWidth).getHeight();
        maxLines = juce::jlimit (1, 3, (int) ((narrowHeight - 2.0f) * s / juce::jmax (1.0f, lineHeight)));
    }

    if (fits (text, font, textWidth, maxLines))
    {
        displayText = text;
    }
    else
    {
        // The longest prefix that fits with its ellipsis: a binary search over its length, which
        // always ends; the ellipsis alone when nothing fits.
        int fitting = 0, tooLong = text.length();
        // The full length has just failed and 0 stands for the bare ellipsis, so neither end is
        // tried again. With 10 characters the first try is 5, and if that fits the next is 7.
        while (tooLong - fitting > 1)
        {
            const auto middle = (fitting + tooLong) / 2;
            if (fits (shortened (text, middle), font, textWidth, maxLines))
                fitting = middle;
            else
                tooLong = middle;
        }
        displayText = shortened (text, fitting);
    }

    const auto textLayout = tooltipLayoutText (displayText, font, juce::Colours::white, textWidth, font.getHeight() * (float) maxLines);
    lineCount = textLayout.getNumLines();
    textHeight = textLayout.getHeight();
}

// The open page is checked first, so the narrow height holds whatever the text or scale is.
// Otherwise a two-line text 30 units high gives 34, while one of 22 units gives 26 and is raised
// to 28.
float TooltipBar::heightInUnits() const
{
    const auto s = lookAndFeel.getUiScale();
    if (pageOpen())
        return narrowHeight;

    if (s <= 0.0f)
        return minimumHeight;

    ensureTooltipMetrics();
    const auto units = textHeight / s;
    return lineCount >= 2 && units > 10.0f ? juce::jmax (units + 4.0f, minimumHeight) : minimumHeight;
}

void TooltipBar::resized()
{
    const auto s = lookAndFeel.getUiScale();
    const auto w = getWidth(), h = getHeight();
    const auto column = Layout::toPixels (32.0f, s);

    // In a very low bar the margins can use up the whole height; the icons then keep one pixel
    // rather than a zero or negative size.
    auto available = h - 2 * Layout::toPixels (3.0f, s);
    if (available < 2)
        available = 1;

    const auto infoHeight = juce::jmin (available, Layout::toPixels (13.5f, s));
    infoButton.setBounds (0, (h - infoHeight) / 2, column, infoHeight);

    const auto closeHeight = juce::jmin (available, Layout::toPixels (8.0f, s));
    closeButton.setBounds (w - column, (h - closeHeight) / 2, column, closeHeight);

    // Makes the next metrics call recompute even if text, scale and page state are unchanged.
    cachedWidth = -1;
}

void TooltipBar::themeChanged (Theme)
{
    cachedScale = -1.0f;
    updateIcons();
    repaint();
}

void TooltipBar::uiStateChanged (const juce::Identifier& property)
{
    // These two properties feed the metrics: the text itself, and the open page that makes the bar
    // narrow.
    if (property != UIState::TOOLTIP_TEXT.key && property != UIState::ACTIVE_SETTINGS_SOURCE.key)
        return;

    cachedScale = -1.0f;
    repaint();
}

void TooltipBar::paint (juce::Graphics& g)
{
    const auto& colours = lookAndFeel.getColours();
    const auto s = lookAndFeel.getUiScale();
    const auto w = (float) getWidth(), h = (float) getHeight();

    g.fillAll (colours.tooltipBackground);
    if (w <= 0.0f || h <= 0.0f || s <= 0.0f)
        return;

    g.setColour (colours.tooltipRule);
    g.fillRect (juce::Rectangle<float> (0.0f, h - 1.2f * s, w, 1.2f * s));

    const auto textWidth = w - 80.0f * s;
    if (textWidth <= 0.0f)
        return;

    ensureTooltipMetrics();
    if (displayText.isEmpty())
        return;

    // The colour is part of the laid-out text, so a theme change needs a new layout even when the
    // metrics come out the same.
    if (paintedText != displayText || paintedWidth != textWidth || paintedScale != s || paintedColour != colours.tooltipText
        || paintedMaxLines != maxLines)
    {
        const auto font = lookAndFeel.cachedFontForSpec (Tokens::TooltipBar::kTooltip);
        paintedLayout = tooltipLayoutText (displayText, font, colours.tooltipText, textWidth, font.getHeight() * (float) maxLines);
        paintedText = displayText;
        paintedWidth = textWidth;
        paintedScale = s;
        paintedColour = colours.tooltipText;
        paintedMaxLines = maxLines;
    }

    // The text sits one unit above the centre: with a height of 28, a text of 12 and scale 1, its
    // top is at 8 - 1 = 7. The clip keeps it out of the 32-unit icon columns.
    const auto t = juce::jmin (h, paintedLayout.getHeight());
    g.reduceClipRegion (Layout::toPixels (40.0f, s), 0, juce::roundToInt (textWidth), juce::roundToInt (h));
    paintedLayout.draw (g, { 40.0f * s, (h - t) / 2.0f - s, textWidth, t });
}
} // namespace vandrelith
