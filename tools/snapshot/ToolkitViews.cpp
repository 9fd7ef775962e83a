// Snapshot views of the editor toolkit: theme colours, text styles, icons, icon buttons, painters.

#include "SnapshotViews.h"

#include "gui/toolkit/BlurBackdrop.h"
#include "gui/toolkit/Component.h"
#include "gui/toolkit/IconData.h"
#include "gui/toolkit/Icons.h"
#include "gui/toolkit/ImageData.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/NavIconButton.h"
#include "gui/toolkit/Painting.h"
#include "gui/toolkit/Tokens.h"

namespace vandrelith::snapshot
{
namespace
{
/** A toolkit gallery: a view of the given design size on the window background, with a title. */
class Gallery : public vandrelith::Component
{
public:
    // Only records the design size. Calling setSize here would run resized() while the derived
    // gallery's members do not exist yet, and virtual calls would reach the base versions; make()
    // therefore constructs the whole view first and calls sizeToDesign afterwards.
    Gallery (Environment& env, const juce::String& galleryTitle, float designWidth, float designHeight)
        : vandrelith::Component (env.context), title (galleryTitle), width (designWidth), height (designHeight)
    {
    }

    /** Called once the whole view is built: the first resize lays out its children. */
    void sizeToDesign (const Environment& env) { setSize (env.pixels (width), env.pixels (height)); }

protected:
    float s() const { return lookAndFeel.getUiScale(); }
    // Turns design units into pixels for painting, without rounding: at scale 1.5, design (16, 8,
    // 600, 20) gives x 24, y 12, width 900 and height 30. Only the view's own size goes through
    // the rounding of Environment::pixels.
    juce::Rectangle<float> design (float x, float y, float w, float h) const { return { x * s(), y * s(), w * s(), h * s() }; }
    const ThemeColours& colours() const { return lookAndFeel.getColours(); }

    // The area must already be in pixels, normally from design(), because it is drawn as given.
    // Text too long for it is cut with an ellipsis, the effect of the final true, so a narrow cell
    // never spills into its neighbour.
    void text (juce::Graphics& g, const juce::String& t, const TypographySpec& style, juce::Colour colour,
               juce::Rectangle<float> area, juce::Justification justification = juce::Justification::centredLeft) const
    {
        g.setFont (lookAndFeel.cachedFontForSpec (style));
        g.setColour (colour);
        g.drawText (t, area, justification, true);
    }

    // Must come first in a gallery's paint(): fillAll covers the whole component, so anything
    // drawn earlier would be lost.
    void paintBackgroundAndTitle (juce::Graphics& g) const
    {
        g.fillAll (colours().windowBackground);
        text (g, title, Tokens::Typography::kSettingsTitle, colours().textPrimary, design (16, 8, 600, 20));
    }

    juce::String title;
    float width, height;
};

//==============================================================================
struct NamedColour
{
    const char* name;
    // A pointer to a data member, not a colour. The table stays independent of theme and
    // signature, and the colour is looked up at paint time in whichever ThemeColours is current.
    juce::Colour ThemeColours::*member;
};

// The order here is the order on screen, three to a row. These 28 roles take ten rows, and the
// tenth ends at y = 462 in a view 470 high. Two more roles would still fit in that row; a 31st
// would start a row at y = 468 and need a taller view.
const NamedColour themeRoles[] = {
    { "windowBackground", &ThemeColours::windowBackground }, { "headerBackground", &ThemeColours::headerBackground },
    { "panelFill", &ThemeColours::panelFill }, { "textPrimary", &ThemeColours::textPrimary },
    { "textSecondary", &ThemeColours::textSecondary }, { "iconColour", &ThemeColours::iconColour },
    { "controlAccent", &ThemeColours::controlAccent }, { "accent", &ThemeColours::accent },
    { "controlText", &ThemeColours::controlText }, { "segmentOutline", &ThemeColours::segmentOutline },
    { "sliderGhost", &ThemeColours::sliderGhost }, { "controlSurface", &ThemeColours::controlSurface },
    { "tooltipBackground", &ThemeColours::tooltipBackground }, { "tooltipText", &ThemeColours::tooltipText },
    { "spectrumBackground", &ThemeColours::spectrumBackground }, { "spectrumLine", &ThemeColours::spectrumLine },
    { "spectrumFillBase", &ThemeColours::spectrumFillBase }, { "gridLine", &ThemeColours::gridLine },
    { "pitchLineColour", &ThemeColours::pitchLineColour }, { "zoomIconActive", &ThemeColours::zoomIconActive },
    { "rowLabel", &ThemeColours::rowLabel }, { "sectionRule", &ThemeColours::sectionRule },
    { "overlayBackground", &ThemeColours::overlayBackground }, { "overlayGlow", &ThemeColours::overlayGlow },
    { "cellBorder", &ThemeColours::cellBorder }, { "modalScrim", &ThemeColours::modalScrim },
    { "gearIconColour", &ThemeColours::gearIconColour }, { "curveFillTop", &ThemeColours::curveFillTop },
};

/** The signature block (57 accents after the hue shift) and the main roles of the current theme. */
class ThemeGallery : public Gallery
{
public:
    // BackdropGallery embeds this view and lays it out at 560 by 470, so a change of size here
    // must be made there too.
    explicit ThemeGallery (Environment& env) : Gallery (env, "Theme colours", 560, 470) {}

    void paint (juce::Graphics& g) override
    {
        paintBackgroundAndTitle (g);
        const auto& c = colours();
        const auto label = Tokens::Tweak::RowLabel::kLabel;

        text (g, "SIGNATURE", Tokens::Tweak::Section::kTitle, c.sectionTitle(), design (16, 32, 200, 16));
        // Twelve swatches to a row, 44 units apart, rows 34 apart. Index 25 falls in column 1 of
        // row 2, at x = 16 + 44 = 60 and y = 52 + 68 = 120. Five rows end with their index labels
        // at y = 218, just above the ROLES heading at 228; a sixth row would run into it.
        for (int k = 0; k < ThemeColours::numSignatureEntries; ++k)
        {
            const auto x = 16.0f + (float) (k % 12) * 44.0f, y = 52.0f + (float) (k / 12) * 34.0f;
            paintSwatch (g, c.signature[(size_t) k], design (x, y, 36, 18));
            text (g, juce::String (k), label, c.textSecondary, design (x, y + 18, 36, 12), juce::Justification::centred);
        }

        text (g, "ROLES", Tokens::Tweak::Section::kTitle, c.sectionTitle(), design (16, 228, 200, 16));
        int i = 0;
        for (const auto& role : themeRoles)
        {
            // Column by remainder, row by integer division: i = 7 gives column 1 and row 2, so x =
            // 196 and y = 292.
            const auto x = 16.0f + (float) (i % 3) * 180.0f, y = 248.0f + (float) (i / 3) * 22.0f;
            paintSwatch (g, c.*(role.member), design (x, y, 28, 16));
            text (g, role.name, label, c.textPrimary, design (x + 34, y, 140, 16));
            ++i;
        }
    }

private:
    // The outline goes over the fill so that a swatch whose colour equals the window background,
    // or is transparent, still shows its edges. Its thickness is not multiplied by s(), so it
    // stays thin at large scales.
    void paintSwatch (juce::Graphics& g, juce::Colour colour, juce::Rectangle<float> area) const
    {
        g.setColour (colour);
        g.fillRect (area);
        g.setColour (colours().segmentOutline);
        g.drawRect (area, 1.0f);
    }
};

//==============================================================================
struct NamedStyle
{
    const char* name;
    TypographySpec style;
};

// Both totalHeight() and paint() walk this table, so a style added here makes the view taller by
// its own row with no other edit. The names are plain text and must be kept in step with the
// constants by hand.
const NamedStyle textStyles[] = {
    { "Typography::kButtonLabel", Tokens::Typography::kButtonLabel },
    { "Typography::kSectionLabel", Tokens::Typography::kSectionLabel },
    { "Typography::kSettingsTitle", Tokens::Typography::kSettingsTitle },
    { "TooltipBar::kTooltip", Tokens::TooltipBar::kTooltip },
    { "Header::kPresetName", Tokens::Header::kPresetName },
    { "Mixer::kCellHeadline", Tokens::Mixer::kCellHeadline },
    { "Mixer::kAxisLabel", Tokens::Mixer::kAxisLabel },
    { "Mixer::SubLayer::kSublayerValue", Tokens::Mixer::SubLayer::kSublayerValue },
    { "Mixer::SubLayer::kSlopeLabel", Tokens::Mixer::SubLayer::kSlopeLabel },
    { "Mixer::Saturation::kMixReadout", Tokens::Mixer::Saturation::kMixReadout },
    { "Mixer::Mix::kFieldLabel", Tokens::Mixer::Mix::kFieldLabel },
    { "Mixer::Mix::kFieldLabelUnit", Tokens::Mixer::Mix::kFieldLabelUnit },
    { "Mixer::Mix::kEqButtonAutoLabel", Tokens::Mixer::Mix::kEqButtonAutoLabel },
    { "Modals::Bypass::kBrand", Tokens::Modals::Bypass::kBrand },
    { "Modals::Bypass::kTitle", Tokens::Modals::Bypass::kTitle },
    { "Modals::Bypass::kHint", Tokens::Modals::Bypass::kHint },
    { "Modals::Bypass::kVersion", Tokens::Modals::Bypass::kVersion },
    { "Modals::Confirm::kBody", Tokens::Modals::Confirm::kBody },
    { "Modals::Confirm::kButton", Tokens::Modals::Confirm::kButton },
    { "Spectrum::kFreqLabel", Tokens::Spectrum::kFreqLabel },
    { "Tweak::Overlay::Header::kTitle", Tokens::Tweak::Overlay::Header::kTitle },
    { "Tweak::Section::kTitle", Tokens::Tweak::Section::kTitle },
    { "Tweak::RowLabel::kLabel", Tokens::Tweak::RowLabel::kLabel },
    { "Controls::ChipPill::kLabel", Tokens::Controls::ChipPill::kLabel },
};

/** Every text style with its name, in its face at the UI scale. */
class TypographyGallery : public Gallery
{
public:
    // totalHeight() can be called before the base class is constructed because it is static and
    // reads only the table. Rows start at y = 36 and the height adds 40, which leaves 4 units
    // under the last row.
    explicit TypographyGallery (Environment& env) : Gallery (env, "Text styles", 760, 40 + totalHeight()) {}

    void paint (juce::Graphics& g) override
    {
        paintBackgroundAndTitle (g);
        const auto& c = colours();
        float y = 36.0f;

        for (const auto& entry : textStyles)
        {
            const auto rowHeight = rowHeightOf (entry.style);
            text (g, entry.name, Tokens::Tweak::RowLabel::kLabel, c.textSecondary, design (16, y, 210, rowHeight));
            text (g, "Sub Layer 55 Hz -12.0 dB", entry.style, c.textPrimary, design (230, y, 520, rowHeight));
            g.setColour (c.hairline);
            // The rule lies just below the row, at the top of the next one. It is half a unit
            // high, so it scales with the view, unlike the swatch outlines.
            g.fillRect (design (16, y + rowHeight, 728, 0.5f));
            y += rowHeight;
        }
    }

private:
    // One and a half times the type size, but at least 18 so that the small name label beside the
    // sample has room. A size of 10 would give 15 and is raised to 18; a size of 20 gives 30. The
    // minimum stops mattering at size 12.
    static float rowHeightOf (const TypographySpec& style) { return juce::jmax (18.0f, style.size * 1.5f); }

    // Must add up the same row heights that paint() steps through, or the last styles would be cut
    // off or leave a gap.
    static float totalHeight()
    {
        float height = 0.0f;
        for (const auto& entry : textStyles)
            height += rowHeightOf (entry.style);
        return height;
    }
};

//==============================================================================
struct NamedIcon
{
    const char* name;
    // A factory rather than a finished drawable, because each icon is made anew for every role
    // colour. It may return null, which the caller has to check.
    std::function<std::unique_ptr<juce::Drawable> (juce::Colour)> make;
};

std::unique_ptr<juce::Drawable> recoloured (const char* data, int size, juce::Colour colour)
{
    return Icons::load (data, size, colour);
}

// Builds a new list on each call. The constructor uses its length for the view's height and
// paint() uses it for the rows, so the two agree as long as both come from here.
std::vector<NamedIcon> allIcons()
{
    using namespace IconData;
// Makes the label and the loader from one symbol: gear_svg becomes the text "gear_svg", the data
// gear_svg and the length gear_svgSize. It relies on the using directive above to find the
// symbols. The three entries written out by hand call their own Icons functions instead of the
// plain recolouring load.
#define VANDRELITH_ICON(symbol) { #symbol, [] (juce::Colour c) { return recoloured (symbol, symbol##Size, c); } }
    return {
        VANDRELITH_ICON (arrow_left_svg), VANDRELITH_ICON (arrow_right_svg), VANDRELITH_ICON (arrow_rounded_svg),
        VANDRELITH_ICON (close_svg), VANDRELITH_ICON (gear_svg), VANDRELITH_ICON (gear_ring_svg),
        VANDRELITH_ICON (info_svg), VANDRELITH_ICON (keyboard_svg), VANDRELITH_ICON (menu_svg),
        { "pitch_detect_svg (accent)", [] (juce::Colour c) { return Icons::pitchDetectDrawable (c); } },
        VANDRELITH_ICON (power_bypass_svg), VANDRELITH_ICON (redo_svg), VANDRELITH_ICON (save_svg),
        { "solo_button_svg (accents)", [] (juce::Colour c) { return Icons::soloButtonDrawable (c); } },
        VANDRELITH_ICON (undo_svg), VANDRELITH_ICON (warning_svg), VANDRELITH_ICON (zoom_svg),
        VANDRELITH_ICON (zoom_minus_svg),
        { "zorvaudio_svg (accent)", [] (juce::Colour c) { return Icons::zorvAudioLogo (c); } },
    };
#undef VANDRELITH_ICON
}

/** Every icon recoloured in four roles of each theme, on that theme's background, then both logos. */
class IconGallery : public Gallery
{
public:
    // Both palettes are built whatever theme was requested, each with the hue shift of the
    // signature colour in the preferences at construction. For the height, 19 icons give 100 + 26
    // * 19 + 80 = 674 units; the icon rows then end at y = 540 and the logo block runs from 560 to
    // 620.
    explicit IconGallery (Environment& env)
        : Gallery (env, "Icons in both themes", 520, 100 + 26.0f * (float) allIcons().size() + 80),
          dark (ThemeColours::build (Theme::dark, ThemeColours::signatureHueShift (env.lookAndFeel.getPrefs().signatureArgb))),
          light (ThemeColours::build (Theme::light, ThemeColours::signatureHueShift (env.lookAndFeel.getPrefs().signatureArgb)))
    {
    }

    void paint (juce::Graphics& g) override
    {
        paintBackgroundAndTitle (g);
        const auto icons = allIcons();
        const auto rows = (float) icons.size();
        const auto label = Tokens::Tweak::RowLabel::kLabel;

        // The tuples carry pointers so that the palettes are not copied. Each panel starts 6 units
        // left of x0 and is 160 wide: the dark one covers 184 to 344 and the light one 344 to 504,
        // so they meet without a gap.
        for (const auto& [themeColours, x0, name] : { std::tuple (&dark, 190.0f, "DARK"), std::tuple (&light, 350.0f, "LIGHT") })
        {
            g.setColour (themeColours->windowBackground);
            g.fillRect (design (x0 - 6, 32, 160, 26 * rows + 30));
            text (g, name, label, themeColours->textSecondary, design (x0, 34, 150, 14));

            // Four roles, matching the fixed count of the inner loop below. At 38 units apart the
            // last icon ends at x0 + 134, inside the panel, whose right edge is at x0 + 154.
            const juce::Colour roles[] = { themeColours->iconColour, themeColours->navIconIdle(), themeColours->navIconHover(),
                                           themeColours->controlAccent };
            // Icons are drawn into 20-unit squares with their proportions kept. One that fails to
            // load leaves its cell empty, and the rest of the grid keeps its place.
            for (size_t i = 0; i < icons.size(); ++i)
                for (int r = 0; r < 4; ++r)
                    if (auto icon = icons[i].make (roles[r]))
                        icon->drawWithin (g, design (x0 + (float) r * 38.0f, 52 + 26.0f * (float) i, 20, 20),
                                          juce::RectanglePlacement::centred, 1.0f);
        }

        // The names stand outside both panels, on the window background, so they take the current
        // theme's text colour and not that of either palette above.
        for (size_t i = 0; i < icons.size(); ++i)
            text (g, icons[i].name, label, colours().textPrimary, design (16, 52 + 26.0f * (float) i, 170, 20));

        // The product logos keep their own colours: one drawing per theme.
        const auto logoY = 66 + 26.0f * rows;
        text (g, "vandrelith_svg / vandrelith_lighttheme_svg", label, colours().textPrimary, design (16, logoY, 170, 60));
        for (const auto& [data, size, themeColours, x0] :
             { std::tuple (IconData::vandrelith_svg, IconData::vandrelith_svgSize, &dark, 190.0f),
               std::tuple (IconData::vandrelith_lighttheme_svg, IconData::vandrelith_lighttheme_svgSize, &light, 350.0f) })
        {
            g.setColour (themeColours->windowBackground);
            g.fillRect (design (x0 - 6, logoY, 160, 60));
            // Loaded straight from the data, without the recolouring step the icons go through.
            // Data that does not parse gives null, and only the panel is painted.
            if (auto logo = juce::Drawable::createFromImageData (data, (size_t) size))
                logo->drawWithin (g, design (x0, logoY + 10, 148, 40), juce::RectanglePlacement::centred, 1.0f);
        }
    }

private:
    ThemeColours dark, light;
};

/** The signal-flow chart of each theme. */
class ChartGallery : public Gallery
{
public:
    // The width follows from the two charts: margins of 16 at both sides, two charts of 296 and a
    // gap of 16 between them make 640.
    explicit ChartGallery (Environment& env) : Gallery (env, "Signal-flow charts", 640, 260) {}

    void paint (juce::Graphics& g) override
    {
        paintBackgroundAndTitle (g);
        for (const auto& [data, size, chartTheme, x0] : { std::tuple (ImageData::signalflowdark_svg, ImageData::signalflowdark_svgSize, Theme::dark, 16.0f),
                                                           std::tuple (ImageData::signalflowlight_svg, ImageData::signalflowlight_svgSize, Theme::light, 328.0f) })
        {
            // Built with a hue shift of zero, so the background behind each chart does not follow
            // the signature colour. Each chart also gets its own theme's background, whatever
            // theme the snapshot was asked for.
            g.setColour (ThemeColours::build (chartTheme, 0.0f).signalFlowBackground);
            g.fillRect (design (x0, 36, 296, 210));
            if (auto chart = juce::Drawable::createFromImageData (data, (size_t) size))
                chart->drawWithin (g, design (x0, 36, 296, 210), juce::RectanglePlacement::centred, 1.0f);
        }
    }
};

//==============================================================================
/** Icon buttons in their states: idle, as under the pointer, active, disabled, display-only. */
class IconButtonGallery : public Gallery
{
public:
    // Sets up a grid of three icons by five states. The buttons are created here with their state
    // and remembered with their design position in cells; defineLayout() places them later, once
    // the view gets its size.
    explicit IconButtonGallery (Environment& env) : Gallery (env, "Icon buttons", 420, 190)
    {
        const auto& c = colours();
        // The order fixes the meaning of the column numbers tested in the loop: 1 is hover, 2
        // active, 3 disabled and 4 display only. Moving a name means changing those tests too.
        const char* states[] = { "idle", "hover", "active", "disabled", "display only" };
        const std::function<std::unique_ptr<juce::Drawable> (juce::Colour)> rows[] = {
            [] (juce::Colour colour) { return Icons::gear (colour); },
            [] (juce::Colour colour) { return Icons::zoom (colour); },
            [] (juce::Colour colour) { return Icons::menu (colour); },
        };

        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 5; ++column)
            {
                // The array owns the button and deletes it with the gallery; the reference stays
                // valid as more are added, because the array stores pointers.
                auto& button = *buttons.add (new NavIconButton (lookAndFeel, 18.0f, 0.85f));
                button.normalColour = c.navIconIdle();
                button.hoverColour = c.navIconHover();
                button.iconFactory = rows[row];

                if (column == 1)
                    button.normalColour = button.hoverColour; // a still picture cannot hold a pointer: shown in its hover colour
                if (column == 2)
                {
                    // The active look differs by row: the gear gets a ring laid over it, the zoom
                    // icon is given a second icon for the active state, and the menu icon has only
                    // the flag.
                    button.active = true;
                    if (row == 0)
                        button.overlayFactory = [] (juce::Colour colour) { return Icons::gearRingDrawable (colour); };
                    if (row == 1)
                        button.activeIconFactory = [] (juce::Colour colour) { return Icons::zoomMinus (colour); };
                    button.overlayScale = 1.45f;
                }
                button.enabled = column != 3;
                button.displayOnly = column == 4;
                // Called after the flags, colours and factories are all set, so that the update
                // works from the finished state of the button.
                button.updateVisualState();
                // Positions are in design units: column 2 of row 1 is at x = 110 + 120 = 230 and y
                // = 56 + 40 = 96. With a width of 32 its centre is x = 246, the same as that of
                // the 52-wide state name painted from x = 220.
                cells.push_back ({ &button, 110.0f + (float) column * 60.0f, 56.0f + (float) row * 40.0f });
            }

        for (const auto* state : states)
            stateNames.add (state);
    }

    void defineLayout() override
    {
        // The layout takes design units, so these values are not multiplied by s() as those for
        // painting are.
        for (const auto& cell : cells)
            layout.add (*cell.button, cell.x, cell.y, 32, 32);
    }

    void paint (juce::Graphics& g) override
    {
        paintBackgroundAndTitle (g);
        const auto label = Tokens::Tweak::RowLabel::kLabel;
        // These loops repeat the counts and spacing of the constructor's grid; a new column or
        // row, or another step, has to be changed in both places.
        for (int column = 0; column < 5; ++column)
            text (g, stateNames[column], label, colours().textSecondary, design (100 + (float) column * 60.0f, 36, 52, 14),
                  juce::Justification::centred);

        const char* rowNames[] = { "gear + ring", "zoom / minus", "menu" };
        for (int row = 0; row < 3; ++row)
            text (g, rowNames[row], label, colours().textPrimary, design (16, 56 + (float) row * 40.0f, 90, 32));
    }

    void themeChanged (Theme) override
    {
        for (auto* button : buttons)
            button->refreshIcon();
    }

private:
    struct Cell
    {
        // Points to a button owned by the buttons array, so the array must not be cleared while
        // cells still lists it.
        NavIconButton* button;
        float x, y;
    };

    juce::OwnedArray<NavIconButton> buttons;
    std::vector<Cell> cells;
    juce::StringArray stateNames;
};

//==============================================================================
/** The shared painters and the look-and-feel's tick-row sliders. */
class PainterGallery : public Gallery
{
public:
    explicit PainterGallery (Environment& env) : Gallery (env, "Painters", 420, 470)
    {
        // Creates one slider of the given style over the range -1 to 1. Callers pass low, high and
        // value every time, but the style decides which are used.
        const auto addSlider = [this] (juce::Slider::SliderStyle style, std::initializer_list<int> colourIds, double low,
                                       double high, double value)
        {
            auto& slider = *sliders.add (new juce::Slider (style, juce::Slider::NoTextBox));
            slider.setRange (-1.0, 1.0);
            // A two-value slider has a minimum and a maximum thumb and takes low and high; value
            // is ignored. The other style used here has one thumb and takes only value.
            if (style == juce::Slider::TwoValueHorizontal)
            {
                slider.setMinAndMaxValues (low, high, juce::dontSendNotification);
            }
            else
                slider.setValue (value, juce::dontSendNotification);
            // The ids are what set the sliders apart: those listed get white, or transparent black
            // for the inset id, and a slider with an empty list keeps its inherited colours.
            for (const auto id : colourIds)
                slider.setColour (id, id == LookAndFeel::insetColourId ? juce::Colours::transparentBlack : juce::Colours::white);
        };

        // The order must match sliderNames in paint(), since captions and sliders are paired only
        // by position.
        addSlider (juce::Slider::LinearHorizontal, {}, 0, 0, 0.3);
        addSlider (juce::Slider::LinearHorizontal, { LookAndFeel::bipolarColourId }, 0, 0, -0.45);
        addSlider (juce::Slider::LinearHorizontal, { LookAndFeel::shortThumbColourId, LookAndFeel::insetColourId }, 0, 0, 0.8);
        addSlider (juce::Slider::TwoValueHorizontal, {}, -0.5, 0.4, 0);
        addSlider (juce::Slider::TwoValueHorizontal, { LookAndFeel::bipolarColourId, LookAndFeel::insetColourId }, -0.6, 0.3, 0);
    }

    void defineLayout() override
    {
        // Starts at 300 and steps by 30, as the captions in paint() do. The fifth slider is at y =
        // 420 and ends at 440, inside the height of 470.
        float y = 300.0f;
        for (auto* slider : sliders)
        {
            layout.add (*slider, 140, y, 260, 20);
            y += 30.0f;
        }
    }

    void paint (juce::Graphics& g) override
    {
        paintBackgroundAndTitle (g);
        const auto& c = colours();
        const auto label = Tokens::Tweak::RowLabel::kLabel;
        // Takes y in design units and scales it itself. The caption column ends at x = 136, just
        // before the samples, which start at 140.
        const auto caption = [&] (const juce::String& t, float y) { text (g, t, label, c.textSecondary, design (16, y, 120, 20)); };

        paintSectionHeading (g, lookAndFeel, "Section heading", design (16, 34, 388, 20));

        // The shared painters work in pixels, so the columns, and the y and height passed with
        // them below, are multiplied by s() here. A bare design value would be right only at scale
        // 1.
        TweakRowLayout row;
        row.labelColumnX = 140 * s();
        row.labelColumnWidth = 110 * s();
        row.valueColumnX = 300 * s();
        row.valueColumnWidth = 100 * s();
        caption ("tweak row", 60);
        paintTweakSliderRow (g, lookAndFeel, "-12.0 dB", "Gate threshold", 60 * s(), 20 * s(), row, 1.0f, true);
        caption ("disabled row", 82);
        paintTweakSliderRow (g, lookAndFeel, "55 Hz", "Fallback", 82 * s(), 20 * s(), row, 0.35f, true);
        caption ("inline label", 104);
        // The column positions are whole pixels and the casts drop the fraction: at scale 1.33,
        // 140 becomes 186.2 and then 186.
        paintInlineControlLabel (g, lookAndFeel, "Scale", 104 * s(), 20 * s(), (int) (140 * s()), 0, (int) (300 * s()));

        const auto chip = lookAndFeel.cachedFontForSpec (Tokens::Controls::ChipPill::kLabel);
        const auto small = lookAndFeel.cachedFontForSpec (Tokens::Mixer::Mix::kEqButtonAutoLabel);
        caption ("outline pair", 130);
        // The two segments share the edge at x = 200, and the pair of flags is swapped between
        // them, one call for each end of the pair. The 9 is half the segment height of 18.
        SegmentedPairPainter::paintOutlineSegment (g, design (140, 130, 60, 18), 9 * s(), s(), true, false,
                                                   c.segmentOutline, c.controlText, "CHROMA", chip);
        SegmentedPairPainter::paintOutlineSegment (g, design (200, 130, 60, 18), 9 * s(), s(), false, true,
                                                   c.segmentOutline, c.controlTextDim, "MAJOR", chip);
        caption ("flip-flop pair", 156);
        SegmentedPairPainter::paintFlipFlopSegment (g, design (140, 156, 60, 18), 4 * s(), s(), true, false,
                                                    { c.controlAccent, c.windowBackground, c.controlAccent }, "ON", small);
        SegmentedPairPainter::paintFlipFlopSegment (g, design (200, 156, 60, 18), 4 * s(), s(), false, true,
                                                    { c.segmentOutline, c.controlTextMid, juce::Colours::transparentBlack }, "OFF", small);
        // A segment on its own: it passes both flags as true, and zero where the pair above passes
        // s().
        SegmentedPairPainter::paintFlipFlopSegment (g, design (280, 156, 60, 18), 4 * s(), 0.0f, true, true,
                                                    { c.segmentOutline, c.controlText, c.segmentFill }, "FILL", small);

        caption ("value draggers", 186);
        // Four samples 30 units apart whose last argument rises by a half each time: 0.5, 1.0, 1.5
        // and 2.0.
        for (int i = 0; i < 4; ++i)
            ValueDraggerPainter::paint (g, (150.0f + 30.0f * (float) i) * s(), 200 * s(), s(), c.valueDragger(), 0.5f + 0.5f * (float) i);

        caption ("triangles", 228);
        paintTriangle (g, lookAndFeel, design (140, 230, 10, 12), false, c.textPrimary);
        paintTriangle (g, lookAndFeel, design (160, 230, 10, 12), true, c.textPrimary);
        // An area of 1 by 1 unit, against 10 by 12 for the two before it, to show the painter with
        // a very small area.
        paintTriangle (g, lookAndFeel, design (190, 234, 1, 1), true, c.controlAccent);

        caption ("section (narrow)", 256);
        // The same painter as at the top, but 120 units wide instead of 388, so the title has
        // little or no room to spare.
        paintSectionHeading (g, lookAndFeel, "A heading that fills its area", design (140, 256, 120, 20));

        const char* sliderNames[] = { "one value", "bipolar", "short, inset", "two values", "two, bipolar" };
        for (int i = 0; i < 5; ++i)
            caption (sliderNames[i], 300 + 30.0f * (float) i);
    }

private:
    juce::OwnedArray<juce::Slider> sliders;
};

//==============================================================================
/** A popup over the blurred, darkened theme gallery. */
class BackdropGallery : public Gallery
{
public:
    // The order of the calls sets the stacking: content at the bottom, the backdrop over it and
    // the popup on top. The backdrop is added without being made visible, since it is opened only
    // in resized().
    explicit BackdropGallery (Environment& env) : Gallery (env, "Blurred backdrop", 560, 470), content (env)
    {
        addAndMakeVisible (content);
        addChildComponent (backdrop);
        addAndMakeVisible (popup);
    }

    void defineLayout() override
    {
        layout.add (content, 0, 0, 560, 470);
        layout.add (popup, 150, 150, 260, 150);
    }

    void resized() override
    {
        // Runs first so that the layout has placed content and popup before both are handed to the
        // backdrop. The backdrop is not in the layout, so it gets its bounds by hand, in pixels.
        Gallery::resized();
        backdrop.setBounds (getLocalBounds());
        // A later resize only updates the bounds; without this check it would open the backdrop a
        // second time.
        if (backdrop.wantsOpen())
            return;

        backdrop.open (&popup, &content); // the snapshot's clock runs its fade-in
    }

    // Nothing to draw here: content fills the whole view and paints its own background and title.
    void paint (juce::Graphics&) override {}

private:
    // A plain JUCE component without the Gallery helpers, so it is handed the look-and-feel and
    // multiplies by the scale itself.
    class Popup : public juce::Component
    {
    public:
        explicit Popup (LookAndFeel& lnf) : lookAndFeel (lnf) {}

        void paint (juce::Graphics& g) override
        {
            const auto& c = lookAndFeel.getColours();
            const auto s = lookAndFeel.getUiScale();
            g.setColour (c.panelFill);
            g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f * s);
            g.setColour (c.hairline);
            // Moved in by half a pixel because a stroke is centred on its path: a line one pixel
            // wide then lies wholly inside the bounds instead of losing its outer half to
            // clipping.
            g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 10.0f * s, 1.0f);
            g.setFont (lookAndFeel.cachedFontForSpec (Tokens::Modals::Confirm::kBody));
            g.setColour (c.textPrimary);
            // Wraps to at most two lines inside a margin of 16 units, cut to whole pixels.
            g.drawFittedText ("A popup over its backdrop", getLocalBounds().reduced ((int) (16 * s)), juce::Justification::centred, 2);
        }

    private:
        LookAndFeel& lookAndFeel;
    };

    ThemeGallery content;
    BlurBackdrop backdrop;
    // Uses the inherited look-and-feel, which the base class has already set when members are
    // initialised.
    Popup popup { lookAndFeel };
};

// Gives a builder for any gallery that can be constructed from an Environment. Nothing is built
// until the builder is called, and each call makes a new view that the caller owns.
template <typename View>
Builder make()
{
    return [] (Environment& env) -> std::unique_ptr<juce::Component>
    {
        auto view = std::make_unique<View> (env);
        // The view is complete at this point, so the resize this causes reaches the derived
        // resized() and defineLayout() with their buttons, sliders and children in place.
        view->sizeToDesign (env);
        return view;
    };
}

// These objects exist only for what their constructors do: add a name and a builder to the shared
// list before main() uses it. Their order does not matter, because the listing is sorted by name.
// The names must differ from those in the other view files too.
const Registration themeView { "toolkit-theme", "the signature accents and main roles of the theme", make<ThemeGallery>() };
const Registration typographyView { "toolkit-typography", "every text style in its face", make<TypographyGallery>() };
const Registration iconsView { "toolkit-icons", "every icon recoloured in both themes, and the logos", make<IconGallery>() };
const Registration chartsView { "toolkit-charts", "the signal-flow chart of each theme", make<ChartGallery>() };
const Registration iconButtonsView { "toolkit-icon-buttons", "icon buttons in their states", make<IconButtonGallery>() };
const Registration backdropView { "toolkit-backdrop", "a popup over the blurred theme gallery", make<BackdropGallery>() };
const Registration paintersView { "toolkit-painters", "shared painters and tick-row sliders", make<PainterGallery>() };
} // namespace
} // namespace vandrelith::snapshot
