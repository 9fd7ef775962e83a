/*
 * Splits a settings line into a label column and the area for a control. Layout and painting both
 * take the column width from getLabelColumnWidth, so the label ends where the control's area
 * begins. Colours are read at paint time, which is why a theme or enablement change needs only a
 * repaint.
 */
#include "gui/toolkit/SettingsRow.h"

#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Tokens.h"

#include <cmath>

namespace vandrelith
{
namespace
{
    constexpr float labelColumn = 134.24501f; // design units
}

SettingsRow::SettingsRow (const juce::String& rowLabel, LookAndFeel& lnf)
    : juce::Component (rowLabel), lookAndFeel (lnf), label (rowLabel)
{
}

SettingsRow::~SettingsRow() = default;

void SettingsRow::enablementChanged() { repaint(); }
void SettingsRow::updateColours (const ThemeColours&) { repaint(); }

int SettingsRow::getLabelColumnWidth() const
{
    // Rounded to whole pixels: 134 at scale 1 and 268 at scale 2.
    return (int) std::nearbyint (labelColumn * lookAndFeel.getUiScale());
}

void SettingsRow::resized()
{
    const auto labelWidth = getLabelColumnWidth();
    // A row narrower than its label column gives the control an empty area rather than a negative
    // width.
    layoutContent ({ labelWidth, 0, juce::jmax (0, getWidth() - labelWidth), getHeight() });
}

void SettingsRow::paint (juce::Graphics& g)
{
    g.setFont (lookAndFeel.cachedFontForSpec (Tokens::Tweak::RowLabel::kLabel));
    g.setColour (lookAndFeel.getColours().rowLabel.withMultipliedAlpha (isEnabled() ? 1.0f : 0.35f));
    g.drawText (label.toUpperCase(), juce::Rectangle<int> (0, 0, getLabelColumnWidth(), getHeight()),
                juce::Justification::centredLeft, true);
}
} // namespace vandrelith
