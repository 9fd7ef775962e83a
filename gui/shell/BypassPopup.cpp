/*
 * Paints the bypass screen and sorts its clicks into two kinds: the version row opens the
 * downloads page and everything else calls onDismissClick. No child components are involved, so
 * the painted positions and the hit test in isOnDownloadLink() are separate sums that have to be
 * kept in step. Both work from the component's size and the interface scale.
 */
#include "gui/shell/BypassPopup.h"

#include "gui/toolkit/WebLinks.h"
#include "gui/toolkit/Icons.h"
#include "gui/toolkit/LinkOpener.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Tokens.h"
#include "presets/browser/TextWidth.h"

namespace vandrelith
{
namespace
{
// The coordinates lie far from the origin, around 642 to 676 across, so the path is of use only
// after paintHintRow() has fitted it to the icon's area.
const char* const pointerIconPath =
    "M642.22,539.275l6.94-6.939l-4.951-2.859c-0.558-0.322-0.749-1.035-0.427-1.593c0.131-0.227,0.335-0.403,0.578-0.5l22.077-8.805"
    "c0.597-0.24,1.275,0.05,1.515,0.647c0.112,0.278,0.112,0.589,0,0.868l-8.8,22.076c-0.239,0.598-0.919,0.889-1.517,0.65"
    "c-0.242-0.097-0.445-0.272-0.576-0.498l-2.859-4.951l-6.939,6.939c-0.455,0.456-1.193,0.456-1.649,0.001c0,0-0.001-0.001-0.001-0.001"
    "l-3.386-3.386C641.769,540.47,641.767,539.732,642.22,539.275zM671.628,513.255c0.455-0.455,1.194-0.455,1.649,0s0.455,1.194,0,1.649"
    "l-2.591,2.59c-0.455,0.455-1.194,0.455-1.649,0s-0.455-1.194,0-1.649L671.628,513.255zM670.75,521.315c0.001-0.644,0.522-1.165,1.166-1.166"
    "h3.664c0.644-0.003,1.169,0.516,1.172,1.16c0.003,0.644-0.516,1.169-1.16,1.172c-0.004,0-0.008,0-0.012,0h-3.664"
    "C671.272,522.481,670.75,521.959,670.75,521.315zM671.222,524.915l2.592,2.591c0.455,0.455,0.455,1.194,0,1.649s-1.194,0.455-1.649,0"
    "l-2.592-2.591c-0.456-0.455-0.456-1.194,0-1.649S670.766,524.459,671.222,524.915L671.222,524.915zM665.216,515.783"
    "c-0.644,0-1.166-0.522-1.166-1.166c0,0,0,0,0,0v-3.665c-0.003-0.644,0.516-1.169,1.16-1.172c0.644-0.003,1.169,0.516,1.172,1.16"
    "c0,0.004,0,0.008,0,0.012v3.665C666.381,515.26,665.86,515.782,665.216,515.783L665.216,515.783zM660.793,517.3"
    "c-0.309,0-0.606-0.122-0.825-0.341l-2.591-2.591c-0.455-0.455-0.455-1.194,0-1.649s1.194-0.455,1.649,0l2.591,2.591"
    "c0.455,0.456,0.455,1.194-0.001,1.649C661.398,517.177,661.102,517.3,660.793,517.3z";

const juce::String versionText = juce::String ("v") + JucePlugin_VersionString;
} // namespace

BypassPopup::BypassPopup (Context& c)
    : Component (c),
      makerLogo (Icons::zorvAudioLogo (juce::Colour (0xFFCCCCCC))),
      pointerIcon (juce::Drawable::parseSVGPath (pointerIconPath))
{
    // The second argument keeps clicks away from any children, so mouseDown() receives them all.
    setInterceptsMouseClicks (true, false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

BypassPopup::~BypassPopup() = default;

bool BypassPopup::isOnDownloadLink (juce::Point<float> p, int width, int height, float s) noexcept
{
    const auto w = (float) width, h = (float) height;
    // paint() draws the version at h - 60 to h - 40 units, and 6 more on either side give h - 66
    // to h - 34. In a popup 600 high at a scale of 1 that is y from 534 up to but not including
    // 566, across the whole width and not just over the text.
    return p.x >= -8.0f * s && p.x < w + 8.0f * s && p.y >= h - 66.0f * s && p.y < h - 34.0f * s;
}

void BypassPopup::mouseDown (const juce::MouseEvent& event)
{
    if (isOnDownloadLink (event.position, getWidth(), getHeight(), lookAndFeel.getUiScale()))
    {
        LinkOpener::open (juce::URL (WebLinks::downloads));
        // Returning here leaves the bypass on when the link is used.
        return;
    }

    if (onDismissClick)
        onDismissClick();
}

void BypassPopup::themeChanged (Theme)
{
    // The hint's icon takes its colour from the theme.
    repaint();
}

void BypassPopup::paint (juce::Graphics& g)
{
    const auto s = lookAndFeel.getUiScale();
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto cx = w / 2.0f, cy = h / 2.0f;

    const auto drawText = [&] (const juce::String& text, const TypographySpec& style, float alpha, juce::Rectangle<float> area)
    {
        g.setFont (lookAndFeel.cachedFontForSpec (style));
        g.setColour (juce::Colours::white.withAlpha (alpha));
        g.drawText (text, area, juce::Justification::centred, false);
    };

    if (makerLogo != nullptr)
    {
        // Drawn translucent, the logo goes through a layer as large as the clip: kept to its own area,
        // not the whole editor's.
        const juce::Rectangle<float> logoArea { cx - 74.0f * s, cy - 54.0f * s, 148.0f * s, 18.0f * s };
        // Restores the clip at the end of this block; otherwise the title and everything after it
        // would be cut to the logo's area.
        const juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (logoArea.getSmallestIntegerContainer());
        makerLogo->drawWithin (g, logoArea, juce::RectanglePlacement::centred, 0.7f);
    }
    else
        drawText ("ZORV AUDIO.", Tokens::Modals::Bypass::kBrand, 0.7f, { 0.0f, cy - 52.0f * s, w, 24.0f * s });

    drawText (title, Tokens::Modals::Bypass::kTitle, 1.0f, { 0.0f, cy - 25.0f * s, w, 50.0f * s });

    g.setColour (juce::Colours::white.withAlpha (0.5f));
    // Half the 1.5 unit thickness above the middle, so the rules are centred on the title's line.
    // They leave 200 units free on each side of the centre for the title.
    const auto ruleTop = cy - 0.75f * s;
    g.fillRect (juce::Rectangle<float> (cx - 360.0f * s, ruleTop, 160.0f * s, 1.5f * s));
    g.fillRect (juce::Rectangle<float> (cx + 200.0f * s, ruleTop, 160.0f * s, 1.5f * s));

    paintHintRow (g, cy + 40.0f * s);

    drawText (versionText, Tokens::Modals::Bypass::kVersion, 0.35f, { 0.0f, h - 60.0f * s, w, 20.0f * s });
}

void BypassPopup::paintHintRow (juce::Graphics& g, float centreY) const
{
    const auto s = lookAndFeel.getUiScale();
    const auto font = lookAndFeel.cachedFontForSpec (Tokens::Modals::Bypass::kHint);
    const auto textWidth = plain_preset_manager::gui::presets::glyphLineWidth (font, hint);

    const auto iconSide = 20.0f * s, gap = 9.0f * s;
    // Centres the icon, gap and text as one group. In a popup 800 wide at a scale of 1, a text of
    // 171 makes 200 in all, so the icon starts at 300 and the text at 329.
    const auto iconLeft = (float) getWidth() / 2.0f - (iconSide + gap + textWidth) / 2.0f;
    const juce::Rectangle<float> iconArea (iconLeft, centreY - 10.0f * s, iconSide, iconSide);

    g.setColour (lookAndFeel.getColours().infoIcon());
    g.fillPath (pointerIcon, pointerIcon.getTransformToScaleToFit (iconArea, true));

    g.setFont (font);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    // The box is 4 units wider than the measured text to leave some slack at its end.
    g.drawText (hint, juce::Rectangle<float> (iconLeft + iconSide + gap, centreY - 12.0f * s, textWidth + 4.0f * s, 24.0f * s),
                juce::Justification::centredLeft, false);
}
} // namespace vandrelith
