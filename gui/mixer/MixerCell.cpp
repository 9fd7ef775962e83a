/*
 * Gives a mixer cell its frame: a rounded background with a border, a centred headline and a gear
 * button that opens or closes the settings of the cell's source. The shared UI state holds which
 * source is open; a click only writes that state, and the gear's lighting follows when
 * uiStateChanged is called for it. A free function draws single labelled axis ticks in the same
 * scaled style.
 */
#include "gui/mixer/MixerCell.h"

#include "gui/toolkit/Icons.h"
#include "gui/toolkit/Layout.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Tokens.h"
#include "processor/UIState.h"

namespace vandrelith
{
namespace
{
    constexpr float gearIconSize = 10.5f;
    constexpr float gearIdleAlpha = 0.85f;
    constexpr float gearButtonSize = 27.954813f;
    constexpr float gearRingScale = 1.47f;
    const juce::Point<float> gearIconOffset { 7.833988f, 9.454813f };
    constexpr const char* gearTooltip = "Open the detailed parameter controls for this module";
}

MixerCell::MixerCell (Context& c, juce::String cellTitle, SourceId id)
    : Component (c), sourceId (id), title (std::move (cellTitle)), gearButton (c.lookAndFeel, gearIconSize, gearIdleAlpha)
{
    gearButton.iconOffset = gearIconOffset;
    gearButton.useIconOffset = true;
    gearButton.repaint();
    addAndMakeVisible (gearButton);
    setChildClickable (gearButton, gearIdleAlpha, 1.0f);
    setChildTooltip (gearButton, gearTooltip);

    setupGearIcon();
    // Reads the state once at construction, so a cell built while its settings are already open
    // starts with a lit gear.
    updateGearLit();
    gearButton.onClick = [this] { gearClicked(); };
}

MixerCell::~MixerCell() = default;

juce::Colour MixerCell::getCellBackgroundColour() const
{
    return lookAndFeel.getColours().mixerBackground;
}

float MixerCell::gearInsetX() const
{
    return 0.0f;
}

// Runs at construction and again on a theme change, because the button holds copies of the theme's
// colours that do not follow it by themselves.
void MixerCell::setupGearIcon()
{
    const auto& colours = lookAndFeel.getColours();
    gearButton.normalColour = colours.gearIconColour;
    gearButton.hoverColour = colours.controlAccent;
    gearButton.refreshIcon();

    gearButton.iconFactory = [] (juce::Colour colour) { return Icons::gear (colour); };
    gearButton.refreshIcon();

    gearButton.overlayFactory = [] (juce::Colour colour) { return Icons::gearRingDrawable (colour); };
    gearButton.refreshIcon();

    gearButton.overlayScale = gearRingScale;
    gearButton.repaint();
}

void MixerCell::updateGearLit()
{
    const auto active = static_cast<int> (uiState.get (UIState::ACTIVE_SETTINGS_SOURCE));
    // A cell with SourceId::None stays unlit even if the stored number equals its own.
    const auto lit = sourceId != SourceId::None && active == static_cast<int> (sourceId);

    if (lit != gearButton.active)
    {
        gearButton.active = lit;
        gearButton.refreshIcon();
    }
}

void MixerCell::gearClicked()
{
    const auto active = static_cast<int> (uiState.get (UIState::ACTIVE_SETTINGS_SOURCE));
    const auto own = static_cast<int> (sourceId);
    // Works as a toggle: clicking the gear of the source already open writes 0, while any other
    // click writes this cell's id and so replaces the one that was open.
    uiState.set (UIState::ACTIVE_SETTINGS_SOURCE, active == own ? 0 : own);
}

void MixerCell::paintCellChrome (juce::Graphics& g, juce::Rectangle<float> area) const
{
    const auto s = lookAndFeel.getUiScale();
    const auto radius = 7.0f * s;

    g.setColour (getCellBackgroundColour());
    g.fillRoundedRectangle (area, radius);

    g.setColour (lookAndFeel.getColours().gridLine);
    // The outline is inset by half a pixel so that its stroke, 0.94 wide at scale 1, lies inside
    // the area instead of being cut at the edge; jmax keeps a tiny area from giving a negative
    // size.
    g.drawRoundedRectangle (juce::Rectangle<float> (area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (0.0f, area.getWidth() - 1.0f),
                                                    juce::jmax (0.0f, area.getHeight() - 1.0f)),
                            radius, 0.94f * s);

    g.setFont (lookAndFeel.cachedFontForSpec (Tokens::Mixer::kCellHeadline));
    g.setColour (lookAndFeel.getTheme() == 1 ? Tokens::Mixer::cellHeadlineColourLight : Tokens::Mixer::cellHeadlineColour);
    g.drawText (headlineText(), juce::Rectangle<float> (area.getX(), 5.5f * s, area.getWidth(), 16.64047f * s), juce::Justification::centred, false);
}

juce::String MixerCell::headlineText() const
{
    // The override is shown as written; only the title is put in capitals.
    return headlineOverride.isNotEmpty() ? headlineOverride : title.toUpperCase();
}

void MixerCell::paint (juce::Graphics& g)
{
    paintCellChrome (g, getLocalBounds().toFloat());
}

void MixerCell::resized()
{
    const auto s = lookAndFeel.getUiScale();
    const auto side = Layout::toPixels (gearButtonSize, s);
    gearButton.setBounds (Layout::toPixels (gearInsetX(), s), 0, side, side);
}

void MixerCell::themeChanged (Theme)
{
    setupGearIcon();
    repaint();
}

void MixerCell::uiStateChanged (const juce::Identifier& property)
{
    if (property == UIState::ACTIVE_SETTINGS_SOURCE.key)
        updateGearLit();
}

// Draws one row to the left of an axis at x, centred on y, both in already scaled pixels. At scale
// 1 with x = 40, the text ends at 29.5 and the tick runs from 33.5 to 39.5.
void paintAxisRow (juce::Graphics& g, const LookAndFeel& lookAndFeel, const juce::String& text, float x, float y)
{
    const auto s = lookAndFeel.getUiScale();
    const auto font = lookAndFeel.cachedFontForSpec (Tokens::Mixer::kAxisLabel);
    const auto fontHeight = font.getHeight();

    g.setFont (font);
    g.setColour (lookAndFeel.getColours().axisTick());
    g.drawText (text, juce::Rectangle<float> (0.0f, y - fontHeight * 0.5f, x - 10.5f * s, fontHeight), juce::Justification::centredRight,
                false);

    juce::Path tick;
    tick.startNewSubPath (x - 6.5f * s, y);
    tick.lineTo (x - 0.5f * s, y);
    g.setColour (lookAndFeel.getColours().gridLine);
    g.strokePath (tick, juce::PathStrokeType (0.94f * s, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
}
} // namespace vandrelith
