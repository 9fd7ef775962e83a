/*
 * Holds the state that widgets share when painting: theme colours, UI scale and fonts, plus the
 * drawing of horizontal sliders. New preferences rebuild the colours and push them into the
 * framework's colour scheme, while a new scale only invalidates the fonts. A font request maps the
 * text style to a typeface slot, then builds and caches the scaled font. Slider painting gathers
 * positions and flags into an input, lets TickRow compute the geometry, and strokes the result in
 * the current colours.
 */
#include "gui/toolkit/LookAndFeel.h"

#include "gui/toolkit/EmbeddedTypefaces.h"
#include "gui/toolkit/TickRow.h"
#include "gui/toolkit/Tokens.h"

#include <stdexcept>

namespace vandrelith
{
const juce::Identifier minThumbMaxId { "twoValueMinThumbMax" };
const juce::Identifier maxThumbMinId { "twoValueMaxThumbMin" };

namespace
{
    // Slots index the array from EmbeddedTypefaces::shared(), so they must match its order. The
    // first two families take five slots each, one per weight, then come two Cousine faces and one
    // Bricolage face.
    constexpr int interSlot = 0;
    constexpr int jetBrainsMonoSlot = 5;
    constexpr int cousineRegularSlot = 10;
    constexpr int cousineBoldSlot = 11;
    constexpr int bricolageSlot = 12;

    [[noreturn]] void throwTypefaceNotLoaded()
    {
        throw std::runtime_error ("vandrelith::Fonts: requested typeface not loaded");
    }

    // True for any alpha above zero, not just full opacity. The colour must be set on the slider
    // itself, because findColour would otherwise fall back to the opaque black that the
    // constructor registers.
    bool isSetAndOpaque (const juce::Slider& slider, int colourId)
    {
        return slider.isColourSpecified (colourId) && ! slider.findColour (colourId).isTransparent();
    }
}

LookAndFeel::LookAndFeel()
    : colours (ThemeColours::build (Theme::dark, 0.0f))
{
    static_assert (numTypefaces == EmbeddedTypefaces::numFaces);
    typefaces = EmbeddedTypefaces::shared();

    for (auto id : { juce::Slider::backgroundColourId, juce::Slider::trackColourId, juce::Slider::thumbColourId,
                     juce::Slider::textBoxOutlineColourId })
        setColour (id, juce::Colours::transparentBlack);

    // The tick row asks sliders for these; a slider that never set one reads opaque black.
    for (auto id : { bipolarColourId, insetColourId, shortThumbColourId })
        setColour (id, juce::Colours::black);

    applyPrefs ({ 0, 0xFFB3E0EC });
}

LookAndFeel::~LookAndFeel() = default;

void LookAndFeel::applyPrefs (const ThemePrefs& newPrefs)
{
    // hasPrefs lets the constructor's first call through even if its values equal the defaults of
    // prefs. Without it the framework's colours might never be set.
    if (hasPrefs && newPrefs == prefs)
        return;

    hasPrefs = true;
    prefs = newPrefs;
    theme = newPrefs.theme;
    colours = ThemeColours::build (static_cast<Theme> (newPrefs.theme), ThemeColours::signatureHueShift (newPrefs.signatureArgb));

    setColour (juce::ResizableWindow::backgroundColourId, colours.windowBackground);

    // Starting from the current scheme keeps any entry that is not replaced below.
    auto scheme = getCurrentColourScheme();
    using UI = juce::LookAndFeel_V4::ColourScheme::UIColour;
    scheme.setUIColour (UI::windowBackground, colours.windowBackground);
    scheme.setUIColour (UI::widgetBackground, colours.widgetBackground);
    scheme.setUIColour (UI::menuBackground, colours.widgetBackground);
    scheme.setUIColour (UI::defaultFill, colours.widgetBackground);
    scheme.setUIColour (UI::outline, colours.headerSeparator);
    scheme.setUIColour (UI::defaultText, colours.textPrimary);
    scheme.setUIColour (UI::highlightedText, colours.textPrimary);
    scheme.setUIColour (UI::menuText, colours.textPrimary);
    scheme.setUIColour (UI::highlightedFill, colours.accent);
    setColourScheme (scheme);

    // Setting the scheme resets the framework's slider colours; the tick row draws its own.
    for (auto id : { juce::Slider::backgroundColourId, juce::Slider::trackColourId, juce::Slider::thumbColourId,
                     juce::Slider::textBoxOutlineColourId })
        setColour (id, juce::Colours::transparentBlack);
}

void LookAndFeel::setUiScale (float newScale)
{
    if (newScale == uiScale)
        return;

    uiScale = newScale;
    clearFontCache();
}

void LookAndFeel::clearFontCache() const
{
    fontCache.clear();
    // The negative scale marks the cache as belonging to no scale, so the next font request
    // records the current one.
    fontCacheScale = -1.0f;
}

// The range check keeps a weight inside its own family's block: JetBrains Mono with weight 5 would
// otherwise land on slot 10, a Cousine face. Cousine and Bricolage accept any weight, and a family
// without its own case is served by Inter.
int LookAndFeel::typefaceSlotForSpec (const TypographySpec& spec)
{
    const auto weightInRange = spec.weight >= FontWeight::regular && spec.weight <= FontWeight::extraBold;

    switch (spec.family)
    {
        case FontFamily::jetBrainsMono:
            if (! weightInRange)
                throwTypefaceNotLoaded();
            return jetBrainsMonoSlot + spec.weight;

        case FontFamily::cousine:
            return spec.weight == FontWeight::bold || spec.weight == FontWeight::extraBold ? cousineBoldSlot
                                                                                           : cousineRegularSlot;

        case FontFamily::bricolageGrotesque:
            return bricolageSlot;

        default:
            if (! weightInRange)
                throwTypefaceNotLoaded();
            return interSlot + spec.weight;
    }
}

juce::Typeface::Ptr LookAndFeel::getTypeface (int slot) const
{
    // A slot outside 0 to 12 gives null, which cachedFontForSpec turns into an exception.
    return juce::isPositiveAndBelow (slot, numTypefaces) ? typefaces[(size_t) slot] : nullptr;
}

juce::Font LookAndFeel::cachedFontForSpec (const TypographySpec& spec) const
{
    // The cache holds fonts of one scale only, so its entries can be matched by style alone.
    if (uiScale != fontCacheScale)
    {
        fontCache.clear();
        fontCacheScale = uiScale;
    }

    for (const auto& [cachedSpec, font] : fontCache)
        if (cachedSpec == spec)
            return font;

    const auto typeface = getTypeface (typefaceSlotForSpec (spec));
    if (typeface == nullptr)
        throwTypefaceNotLoaded();

    // A size of 12 at scale 1.5 gives a height of 18 pixels.
    auto font = juce::Font (typeface).withHeight (spec.size * uiScale);
    // The framework takes extra kerning as a proportion of the font height, so tracking is divided
    // by the unscaled size and grows with the scale by itself. Tracking 0.6 at size 12 gives 0.05.
    // The size test avoids dividing by zero.
    if (spec.tracking != 0.0f && spec.size != 0.0f)
        font = font.withExtraKerningFactor (spec.tracking / spec.size);

    fontCache.emplace_back (spec, font);
    return font;
}

void LookAndFeel::setTwoValueLimits (juce::Slider& slider, float minThumbMax, float maxThumbMin)
{
    slider.getProperties().set (minThumbMaxId, minThumbMax);
    slider.getProperties().set (maxThumbMinId, maxThumbMin);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    auto font = cachedFontForSpec (Tokens::Typography::kButtonLabel);
    // Caps the text at 60% of the button's height: a 20 pixel button allows 12, so a font of 15
    // shrinks and one of 10 stays.
    const auto limit = 0.6f * (float) buttonHeight;
    return limit < font.getHeight() ? font.withHeight (limit) : font;
}

juce::Font LookAndFeel::getLabelFont (juce::Label& label)
{
    return label.getFont();
}

void LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                    juce::Slider& slider)
{
    const auto twoValues = style == juce::Slider::TwoValueHorizontal;
    // Vertical, bar, rotary and other styles keep the framework's drawing.
    if (! twoValues && style != juce::Slider::LinearHorizontal)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    TickRow::Input in;
    in.x = (float) x;
    in.y = (float) y;
    in.width = (float) width;
    in.height = (float) height;
    in.twoValues = twoValues;
    in.value = sliderPos;
    in.low = minSliderPos;
    in.high = maxSliderPos;
    in.bipolar = isSetAndOpaque (slider, bipolarColourId);
    in.shortThumb = isSetAndOpaque (slider, shortThumbColourId);
    in.lightTheme = theme == 1;
    in.scale = uiScale;

    if (twoValues)
    {
        // The stored limits are proportions, so they are converted to pixels here. With x = 0,
        // width 200 and a minimum-thumb limit of 0.4, a low position of 100 is drawn at 80. The
        // high position is held at or right of its limit in the same way. Only the drawing
        // changes, not the slider's values.
        const auto& properties = slider.getProperties();
        if (properties.contains (minThumbMaxId))
            in.low = juce::jmin (in.low, in.x + (float) properties[minThumbMaxId] * in.width);
        if (properties.contains (maxThumbMinId))
            in.high = juce::jmax (in.high, in.x + (float) properties[maxThumbMinId] * in.width);

        // Here an unset colour means inset, the reverse of the single-value case below. For both
        // kinds, a transparent colour means inset and a visible one does not.
        in.inset = ! isSetAndOpaque (slider, insetColourId);
    }
    else
    {
        // An unset colour reads opaque black here, so a plain slider is not inset.
        in.inset = slider.findColour (insetColourId).isTransparent();
    }

    const auto row = TickRow::layout (in);
    const auto lit = colours.sliderFillTop();
    const auto idle = colours.sliderGhost;

    for (const auto& tick : row.ticks)
    {
        // A fade of 0 gives the full lit colour and 1 gives the idle colour.
        g.setColour (tick.lit ? lit.interpolatedWith (idle, tick.fade) : idle);
        g.drawLine (tick.x, row.centreY - row.tickHalfHeight, tick.x, row.centreY + row.tickHalfHeight,
                    tick.lit ? row.litWidth : row.idleWidth);
    }

    if (row.hasCentreMark)
    {
        g.setColour (idle.brighter (row.centreMarkBrightness));
        g.drawLine (row.centreX, row.centreY - row.centreMarkHalfHeight, row.centreX, row.centreY + row.centreMarkHalfHeight,
                    row.centreMarkWidth);
    }

    // Thumbs are stroked last so that they lie over the ticks and the centre mark.
    g.setColour (colours.sliderDefaultAccent());
    for (const auto thumbX : row.thumbs)
        g.drawLine (thumbX, row.centreY - row.thumbHalfHeight, thumbX, row.centreY + row.thumbHalfHeight, row.thumbWidth);
}

// The ticks and thumbs are painted together in drawLinearSlider, so the separate background and
// thumb hooks add nothing.
void LookAndFeel::drawLinearSliderBackground (juce::Graphics&, int, int, int, int, float, float, float,
                                              juce::Slider::SliderStyle, juce::Slider&)
{
}

void LookAndFeel::drawLinearSliderThumb (juce::Graphics&, int, int, int, int, float, float, float,
                                         juce::Slider::SliderStyle, juce::Slider&)
{
}
} // namespace vandrelith
