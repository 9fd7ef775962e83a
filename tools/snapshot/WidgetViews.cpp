// Snapshot views of the editor's widgets: horizontal and range sliders, option grids, the scale
// selector, a slider page and the settings rows, each on a test page bound to real parameters.

#include "SnapshotViews.h"

#include "gui/toolkit/ActionButtonRow.h"
#include "gui/toolkit/Component.h"
#include "gui/toolkit/EditableSliderValueLabel.h"
#include "gui/toolkit/HorizontalSlider.h"
#include "gui/toolkit/LinkRow.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/MirroredRangeSlider.h"
#include "gui/toolkit/ModelGrid.h"
#include "gui/toolkit/MultiButtonRow.h"
#include "gui/toolkit/RangeSlider.h"
#include "gui/toolkit/ScaleSelector.h"
#include "gui/toolkit/SignatureHueRow.h"
#include "gui/toolkit/SliderChipRow.h"
#include "gui/toolkit/SliderPage.h"
#include "gui/toolkit/Tokens.h"
#include "gui/toolkit/WebLinks.h"
#include "processor/PluginParameters.h"

namespace vandrelith::snapshot
{
namespace
{
/** A widget test page: a background, a title, captions in a left column and the widgets placed in
    design units right of it. */
class WidgetPage : public vandrelith::Component
{
public:
    // Only stores the design size. The component stays unsized until sizeToDesign(), so a derived
    // constructor can place its widgets first.
    WidgetPage (Environment& env, const juce::String& pageTitle, float designWidth, float designHeight)
        : vandrelith::Component (env.context), title (pageTitle), width (designWidth), height (designHeight)
    {
    }

    // To be called once the derived constructor has finished: setSize() triggers the resize, and
    // by then each placed widget is in the layout. A 620 by 330 page becomes env.pixels (620) by
    // env.pixels (330).
    void sizeToDesign (const Environment& env) { setSize (env.pixels (width), env.pixels (height)); }

    void paint (juce::Graphics& g) override
    {
        const auto& c = lookAndFeel.getColours();
        // Text is drawn by hand, outside the layout, so each coordinate is multiplied by the UI
        // scale here. At a scale of 2 the title box (16, 8, 600, 20) becomes (32, 16, 1200, 40).
        const auto s = lookAndFeel.getUiScale();
        // The colour comes from a virtual call made while painting, when the derived object is
        // complete, so an override such as the one in SliderPageView is reached.
        g.fillAll (background (c));

        g.setFont (lookAndFeel.cachedFontForSpec (Tokens::Typography::kSettingsTitle));
        g.setColour (c.textPrimary);
        g.drawText (title, juce::Rectangle<float> (16 * s, 8 * s, 600 * s, 20 * s), juce::Justification::centredLeft, true);

        g.setFont (lookAndFeel.cachedFontForSpec (Tokens::Tweak::RowLabel::kLabel));
        g.setColour (c.textSecondary);
        // Captions are plain text painted by the page, not child components, so they take no part
        // in layout or in the enabled state of their widgets.
        for (const auto& caption : captions)
            g.drawText (caption.text, juce::Rectangle<float> (16 * s, caption.y * s, caption.width * s, caption.height * s),
                        juce::Justification::centredLeft, true);
    }

protected:
    // Override to show widgets on another surface than the window background.
    virtual juce::Colour background (const ThemeColours& c) const { return c.windowBackground; }

    /** Places a widget with a caption at the left of its line. */
    template <typename Widget>
    Widget& place (std::unique_ptr<Widget> widget, const juce::String& caption, float x, float y, float w, float h)
    {
        // The reference is taken before the move, which leaves the pointer empty. The widget
        // itself stays where it is on the heap, so the reference remains good.
        auto& added = *widget;
        // The page owns the widgets. The vector holds pointers, so its growth never moves a
        // widget, and references returned by earlier place() calls stay valid while later widgets
        // are added.
        widgets.push_back (std::move (widget));
        layout.add (added, x, y, w, h);
        // An empty caption adds no entry, which suits read-outs and rows that carry their own
        // label. Otherwise the text box starts at 16 and ends 8 units before the widget: with x =
        // 160 it is 136 wide and ends at 152. Its height is at least 18, so a low widget does not
        // squeeze the text.
        if (caption.isNotEmpty())
            captions.push_back ({ caption, y, juce::jmax (h, 18.0f), x - 24.0f });
        return added;
    }

    // Takes the value in the parameter's own units and converts it to the 0 to 1 range that
    // setValueNotifyingHost() expects. An id with no matching parameter is skipped silently. The
    // change is made to the shared parameter, so each widget bound to it shows the same value.
    void setParameter (const ParameterStruct& record, float plainValue)
    {
        if (auto* parameter = parameters.getParameter (record.id.getParamID()))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    juce::String title;
    // In design units, like the coordinates passed to place(); converted to pixels in
    // sizeToDesign().
    float width, height;

private:
    // One line of caption text in design units. There is no x, since paint() starts each caption
    // at 16.
    struct Caption
    {
        juce::String text;
        float y, height, width;
    };

    std::vector<std::unique_ptr<juce::Component>> widgets;
    // Not parallel to widgets: widgets placed without a caption have no entry here, so the indices
    // do not match.
    std::vector<Caption> captions;
};

// The plain string form of a parameter's id, as the attach calls and parameter look-ups below take
// it.
juce::String idOf (const ParameterStruct& record) { return record.id.getParamID(); }

//==============================================================================
class SliderWidgets : public WidgetPage
{
public:
    // Sets the parameters first, so the sliders attach to values that are already in place. The
    // Make Up rows share one parameter and therefore one value, 3.5; they differ only in their
    // look and AUTO state.
    explicit SliderWidgets (Environment& env) : WidgetPage (env, "Horizontal sliders", 620, 330)
    {
        using namespace PluginParameters;
        setParameter (Saturation::DRIVE, 62.0f);
        setParameter (Saturation::BIAS, -18.0f);
        setParameter (Compression::MAKEUP_GAIN, 3.5f);
        setParameter (Analysis::CONFIDENCE, 0.55f);

        slider ("Drive", Saturation::DRIVE, "plain", 40);

        auto& bias = slider ("Bias", Saturation::BIAS, "centre mark", 66);
        bias.setShowCentreMark (true);

        auto& makeUp = slider ("Make Up", Compression::MAKEUP_GAIN, "AUTO pill, manual", 92);
        // The AUTO fields are plain data, so syncSliderInteractionState() follows once they are
        // set. This row leaves autoEnabled and manualActive at their defaults to show the manual
        // state.
        makeUp.hasAutoToggle = true;
        makeUp.syncSliderInteractionState();

        auto& automatic = slider ("Make Up", Compression::MAKEUP_GAIN, "AUTO pill, automatic", 118);
        automatic.hasAutoToggle = true;
        // The automatic state needs both flags changed, and again the sync comes after the last of
        // them.
        automatic.autoEnabled = true;
        automatic.manualActive = false;
        automatic.syncSliderInteractionState();

        auto& highlighted = slider ("Threshold", Compression::THRESHOLD, "highlighted", 144);
        // Set directly on the widget, so the highlighted look appears without any pointer input.
        highlighted.highlighted = true;

        auto& disabled = slider ("Hold", Mix::LIMITER_HOLD, "disabled", 170);
        disabled.setEnabled (false);

        // The helper returns the slider by reference, so a single option can be set in the same
        // statement.
        slider ("Confidence", Analysis::CONFIDENCE, "row labels", 206).rowLabelStyle = true;

        auto& column = slider ("Attack", Compression::ATTACK, "column style, value label", 232);
        column.rowLabelStyle = column.columnStyle = true;
        // Overrides the inset colour on this one inner slider; the other sliders keep what the
        // look and feel gives them.
        column.getSlider().setColour (LookAndFeel::insetColourId, juce::Colours::white);
        // Uses the same y as its slider so the two share a line: the slider ends at 460 and the
        // label runs from 470 to 550.
        valueLabel (column, 232);

        auto& columnAuto = slider ("Make Up", Compression::MAKEUP_GAIN, "column style, AUTO", 258);
        columnAuto.rowLabelStyle = columnAuto.columnStyle = true;
        columnAuto.hasAutoToggle = true;
        columnAuto.syncSliderInteractionState();
        valueLabel (columnAuto, 258);

        auto& snapping = slider ("Transient", Analysis::TRAN_SHAPER, "snaps to 0, 0.5, 1", 284);
        // The snap points are the three values named in the caption. The parameter is not set by
        // this page, so the thumb shows whatever value it currently holds.
        snapping.setSnapPoints ({ 0.0f, 0.5f, 1.0f });
        snapping.setShowCentreMark (true);
    }

private:
    // Places a slider in the shared column (x 160, 300 wide, 20 high) and binds it to its
    // parameter. The caller gets a reference for the settings that make its row special; name is
    // the slider's own label, caption the text at the left.
    HorizontalSlider& slider (const juce::String& name, const ParameterStruct& record, const juce::String& caption, float y)
    {
        auto& s = place (std::make_unique<HorizontalSlider> (lookAndFeel, name), caption, 160, y, 300, 20);
        s.attachToParameter (parameters, idOf (record));
        return s;
    }

    // The label is constructed from an existing slider, so the slider has to be placed first. It
    // gets no caption, because the slider's line already has one.
    void valueLabel (HorizontalSliderBase& slider, float y)
    {
        place (std::make_unique<EditableSliderValueLabel> (lookAndFeel, slider), {}, 470, y, 80, 20);
    }
};

//==============================================================================
class RangeWidgets : public WidgetPage
{
public:
    // Two parameter pairs, pitch and width, feed several sliders each, so the same values can be
    // compared in different looks: 12 and 30, for example, appear in each mirrored slider.
    explicit RangeWidgets (Environment& env) : WidgetPage (env, "Range sliders", 620, 250)
    {
        using namespace PluginParameters;
        setParameter (Analysis::PITCH_MIN, 40.0f);
        setParameter (Analysis::PITCH_MAX, 1200.0f);
        setParameter (Saturation::NARROW_LOW, 120.0f);
        setParameter (Saturation::NARROW_HIGH, 4000.0f);
        setParameter (SubLayer::WIDTH_LOW, 12.0f);
        setParameter (SubLayer::WIDTH_HIGH, 30.0f);

        auto& range = place (std::make_unique<RangeSlider> (lookAndFeel, "Range"), "range", 160, 40, 360, 20);
        // The id of the low end comes first, then that of the high end.
        range.attachToParameters (parameters, idOf (Analysis::PITCH_MIN), idOf (Analysis::PITCH_MAX));

        auto& narrow = place (std::make_unique<RangeSlider> (lookAndFeel, "Narrow"), "range, highlighted", 160, 66, 360, 20);
        narrow.attachToParameters (parameters, idOf (Saturation::NARROW_LOW), idOf (Saturation::NARROW_HIGH));
        narrow.highlighted = true;

        auto& band = place (std::make_unique<MirroredRangeSlider> (lookAndFeel, "Bandwidth"), "mirrored", 160, 92, 360, 20);
        band.attachToParameters (parameters, idOf (SubLayer::WIDTH_LOW), idOf (SubLayer::WIDTH_HIGH));

        auto& dragged = place (std::make_unique<MirroredRangeSlider> (lookAndFeel, "Width High"), "mirrored, high side dragged",
                               160, 118, 360, 20);
        dragged.attachToParameters (parameters, idOf (SubLayer::WIDTH_LOW), idOf (SubLayer::WIDTH_HIGH));
        // Puts the slider into the display it has while its high side is dragged, with no mouse
        // involved. The band above it has the same values, which makes the difference visible.
        dragged.displayMode = MirroredRangeSlider::highSide;

        // Only 300 wide where the plain rows have 360: a 360 wide slider would end at 520 and run
        // under the value label that starts at 470.
        auto& column = place (std::make_unique<RangeSlider> (lookAndFeel, "Range"), "column style, value label", 160, 154, 300, 20);
        column.attachToParameters (parameters, idOf (Analysis::PITCH_MIN), idOf (Analysis::PITCH_MAX));
        column.rowLabelStyle = column.columnStyle = true;
        column.getSlider().setColour (LookAndFeel::insetColourId, juce::Colours::white);
        place (std::make_unique<EditableSliderValueLabel> (lookAndFeel, column), {}, 470, 154, 80, 20);

        // The mirrored counterpart of the row above, with the same style flags, inset colour and
        // room for a label.
        auto& mirroredColumn = place (std::make_unique<MirroredRangeSlider> (lookAndFeel, "Bandwidth"), "mirrored column, value label",
                                      160, 180, 300, 20);
        mirroredColumn.attachToParameters (parameters, idOf (SubLayer::WIDTH_LOW), idOf (SubLayer::WIDTH_HIGH));
        mirroredColumn.rowLabelStyle = mirroredColumn.columnStyle = true;
        mirroredColumn.getSlider().setColour (LookAndFeel::insetColourId, juce::Colours::white);
        place (std::make_unique<EditableSliderValueLabel> (lookAndFeel, mirroredColumn), {}, 470, 180, 80, 20);

        auto& disabled = place (std::make_unique<RangeSlider> (lookAndFeel, "Range"), "disabled", 160, 206, 360, 20);
        disabled.attachToParameters (parameters, idOf (Analysis::PITCH_MIN), idOf (Analysis::PITCH_MAX));
        disabled.setEnabled (false);
    }
};

//==============================================================================
class GridWidgets : public WidgetPage
{
public:
    // The plain value of a choice parameter is its zero-based index, so MODEL at 3 selects
    // "Vintage" and SLOPE at 1 selects "24" wherever these parameters are shown on the page.
    explicit GridWidgets (Environment& env) : WidgetPage (env, "Option grids", 620, 300)
    {
        using namespace PluginParameters;
        setParameter (Saturation::MODEL, 3.0f);
        setParameter (Resonance::SLOPE, 1.0f);
        setParameter (Analysis::PITCH_FALLBACK_MODE, 2.0f);

        auto& models = grid ("grid, 3 columns", Saturation::MODEL, { "Tube", "Tape", "Diode", "Vintage", "Crystal" }, 40, 220, 48);
        // Five options in three columns make two rows, three cells and then two, within the height
        // of 48.
        models.columns = 3;
        // Cell indices start at 0, so this shows "Tape" as hovered while "Vintage" is the selected
        // one.
        models.hoveredCell = 1;

        auto& column = grid ("grid, column style", Saturation::MODEL, { "Tube", "Tape", "Diode", "Vintage", "Crystal" }, 96, 220, 48);
        column.columns = 3;
        column.columnStyle = true;

        auto& slope = grid ("segmented", Resonance::SLOPE, { "12", "24" }, 152, 90, 18);
        slope.segmented = true;
        // Hovers "12", the cell that is not selected, so both states can be seen side by side.
        slope.hoveredCell = 0;

        // Labels come in display order: the second cell shows choice 2.
        auto& fallback = grid ("segmented, order 0 2 1", Analysis::PITCH_FALLBACK_MODE, { "Manual", "Hybrid", "Hold" }, 178, 220, 18);
        fallback.segmented = true;
        fallback.columnStyle = true;
        // Entry n is the choice shown in cell n. The parameter is at 2, which is found at position
        // 1, so the second cell, "Hybrid", is the selected one.
        fallback.setDisplayOrder ({ 0, 2, 1 });

        // This page does not set the weighting parameter, so the selected cell follows its current
        // value.
        auto& weighting = grid ("full width, column style", Mix::AUTO_GAIN_WEIGHTING, { "RMS", "LUFS", "LUFS+", "LOUD" }, 204, 300, 18);
        weighting.segmented = true;
        weighting.columnStyle = true;

        auto& disabled = grid ("disabled", Resonance::SLOPE, { "12", "24" }, 230, 90, 18);
        disabled.segmented = true;
        disabled.setEnabled (false);

        // With one option, grid() does not attach the parameter; SLOPE is passed only because the
        // helper needs an argument. The segmented flag is set as well, to show that a lone option
        // still gets the grid look.
        auto& single = grid ("one option: grid look", Resonance::SLOPE, { "Only" }, 256, 90, 18);
        single.segmented = true;
        single.columns = 1;
    }

private:
    // Places a grid at the shared x of 160, gives it its labels and then binds it to the
    // parameter. Looks such as segmented or columnStyle are left to the caller.
    ModelGrid& grid (const juce::String& caption, const ParameterStruct& record, const juce::StringArray& options, float y, float w, float h)
    {
        auto& g = place (std::make_unique<ModelGrid> (lookAndFeel), caption, 160, y, w, h);
        g.setOptions (options);
        // A single option offers no choice to bind, so such a grid stays unattached and record
        // goes unused.
        if (options.size() > 1)
            g.attachToParameter (parameters, idOf (record));
        return g;
    }
};

//==============================================================================
class ScaleWidgets : public WidgetPage
{
public:
    // Type 3 is minor and root 4 is E, counting semitones up from C as 0, which gives the "E
    // minor" of the first caption.
    explicit ScaleWidgets (Environment& env) : WidgetPage (env, "Scale selector", 520, 170)
    {
        using namespace PluginParameters;
        setParameter (Analysis::SCALE_TYPE, 3.0f);
        setParameter (Analysis::SCALE_ROOT, 4.0f);

        const auto typeId = idOf (Analysis::SCALE_TYPE), rootId = idOf (Analysis::SCALE_ROOT);
        // The selector has no attach call here; its fields are filled one by one. The lambda
        // captures by reference, which is fine because it is only used inside this constructor.
        const auto add = [&] (const juce::String& caption, float y, float w) -> ScaleSelector&
        {
            auto& selector = place (std::make_unique<ScaleSelector> (lookAndFeel), caption, 160, y, w, 20);
            selector.typeParameter = parameters.getParameter (typeId);
            selector.undoManager = parameters.undoManager;
            // These point at the atomics behind the parameters instead of copying their values, so
            // the selector reads the current type and root.
            selector.typeValue = parameters.getRawParameterValue (typeId);
            selector.rootValue = parameters.getRawParameterValue (rootId);
            // The type to remember while the scale is off. It equals the type set above, so the
            // "off" row can still refer to minor.
            selector.lastType = 3;
            return selector;
        };

        add ("on: E minor", 40, 224.94f);
        auto& open = add ("hovered field, dropdown open", 66, 224.94f);
        // The open and hovered states are set as fields, so no click or pointer position is
        // needed.
        open.dropdownOpen = true;
        open.hoveredZone = ScaleSelector::middleField;

        // The selectors share one type parameter, so setting that to 0 would switch them all off.
        // This one reads its type from a value of the page instead, while its root still comes
        // from the real parameter.
        offTypeValue.store (0.0f);
        auto& off = add ("off (remembers minor)", 92, 224.94f);
        off.typeValue = &offTypeValue;
        off.hoveredZone = ScaleSelector::offPill;

        // Same state as the first row at 120 wide instead of 224.94, to show how the selector
        // copes with little room.
        add ("narrow", 118, 120.0f);
    }

private:
    // A member, not a local of the constructor, because the "off" selector keeps its address and
    // reads it when painting.
    std::atomic<float> offTypeValue { 0.0f };
};

//==============================================================================
/** A page shaped like the calibration overlay's sub layer page, plus a grid and an AUTO row. */
class DemoSliderPage : public SliderPage
{
public:
    explicit DemoSliderPage (Context& c) : SliderPage (c) {}

    // Returns the rows from top to bottom. The parameter records are passed by address, so they
    // have to outlive the returned definitions.
    std::vector<SliderDef> getSliderDefs() const override
    {
        using namespace PluginParameters;
        std::vector<SliderDef> defs;
        // Appends an empty definition, fills in the label and parameter, and returns it for
        // further settings. The reference points into the vector, and the next push_back may move
        // the elements, so finish with one row before calling row() again.
        const auto row = [&defs] (const juce::String& label, const ParameterStruct* param) -> SliderDef&
        {
            defs.push_back ({});
            defs.back().label = label;
            defs.back().param = param;
            return defs.back();
        };

        auto& band = row ("Bandwidth", &SubLayer::WIDTH_LOW);
        // A second parameter makes this a range row: param is the low end and secondParam the high
        // end.
        band.secondParam = &SubLayer::WIDTH_HIGH;
        row ("Gate", &SubLayer::ENV_DEPTH);
        row ("Attack", &SubLayer::ENV_ATTACK);
        row ("Threshold", &SubLayer::ENV_GATE_THRESHOLD);
        // An option row without labels of its own, unlike the "Mode" row below, which lists its
        // options.
        row ("Percussive", &SubLayer::PERCUSSIVE).isOptionRow = true;

        auto& makeUp = row ("Make Up", &Compression::MAKEUP_GAIN);
        makeUp.autoToggle = true;
        // The section title is stored on the row it belongs to, here "Make Up", not as an entry of
        // its own.
        makeUp.section = "Dynamics";

        auto& weighting = row ("Mode", &Mix::AUTO_GAIN_WEIGHTING);
        weighting.isOptionRow = weighting.fullWidthOptions = true;
        weighting.options = { "RMS", "LUFS", "LUFS+", "LOUD" };
        return defs;
    }

    // The result is optional, so a page can do without a grid; this one always returns a
    // definition. Two columns for two options put both in one row.
    std::optional<GridDef> getGridDef() const override
    {
        GridDef def;
        def.options = { "12", "24" };
        def.columns = 2;
        def.param = &PluginParameters::Resonance::SLOPE;
        def.segmented = true;
        def.title = "Slope";
        return def;
    }
};

class SliderPageView : public WidgetPage
{
public:
    // Sets only some of the parameters the page shows. Threshold, Make Up, Mode and Slope appear
    // with whatever values they hold.
    explicit SliderPageView (Environment& env) : WidgetPage (env, "Slider page", 420, 260)
    {
        using namespace PluginParameters;
        setParameter (SubLayer::WIDTH_LOW, 12.0f);
        setParameter (SubLayer::WIDTH_HIGH, 30.0f);
        setParameter (SubLayer::ENV_DEPTH, 0.4f);
        setParameter (SubLayer::ENV_ATTACK, 12.0f);
        setParameter (SubLayer::PERCUSSIVE, 1.0f);

        auto page = std::make_unique<DemoSliderPage> (context);
        page->topInset = 8.0f;
        // Called on the finished object, so virtual calls reach the definitions of DemoSliderPage;
        // from a base class constructor they would not. The inset is set beforehand and the column
        // style applied afterwards.
        page->rebuild();
        page->applyColumnSliderStyle (true);
        // Ownership passes to the widget list, so page must not be used after this. The caption
        // has to stay empty: at x = 15 its width would be 15 - 24 = -9.
        place (std::move (page), {}, 15.0f, 30.0f, SliderPage::pageUnits, 222.0f);
    }

protected:
    // Shows the page on the overlay's background colour instead of the window's.
    juce::Colour background (const ThemeColours& c) const override { return c.overlayBackground; }
};

//==============================================================================
class SettingsWidgets : public WidgetPage
{
public:
    // The rows bring their own labels, so place() gets empty captions throughout and the caption
    // column is not needed. With x = 20 and a width of 260, the 300 wide page keeps a margin of 20
    // on both sides.
    explicit SettingsWidgets (Environment& env) : WidgetPage (env, "Settings rows", 300, 290)
    {
        const auto& colours = lookAndFeel.getColours();
        const auto w = 260.0f, x = 20.0f;

        auto& themeRow = place (std::make_unique<MultiButtonRow> ("Theme", juce::StringArray { "Dark", "Light" }, lookAndFeel), {},
                             x, 40, w, 24);
        // Indices start at 0, so this picks "Light". It changes the pill shown in this row; the
        // colours of the page still come from the look and feel.
        themeRow.select (1);

        auto& smoothing = place (std::make_unique<MultiButtonRow> ("Curve speed", juce::StringArray { "Slow", "Mid", "Fast" }, lookAndFeel),
                                 {}, x, 66, w, 24);
        smoothing.setEnabled (false);

        auto& chip = place (std::make_unique<SliderChipRow> ("Refresh", lookAndFeel), {}, x, 92, w, 24);
        // The range has to come before the value: a slider limits a new value to its current
        // range, so 35 set first could be cut down to the default maximum. Notifications are off
        // because this is only initial state.
        chip.slider.setRange (0.0, 100.0, 1.0);
        chip.slider.setValue (35.0, juce::dontSendNotification);

        // The same chip at the bottom of its range, where nothing is filled, as the edge case to
        // the 35 above.
        auto& zero = place (std::make_unique<SliderChipRow> ("At zero", lookAndFeel), {}, x, 118, w, 24);
        zero.slider.setRange (0.0, 100.0, 1.0);
        zero.slider.setValue (0.0, juce::dontSendNotification);

        auto& hue = place (std::make_unique<SignatureHueRow> ("Signature", lookAndFeel), {}, x, 144, w, 24);
        hue.setHex ("#E0B3C8", juce::dontSendNotification);

        // A row with its primary button only: setHasSecondary() is not called, so the secondary
        // button needs no text or style.
        auto& single = place (std::make_unique<ActionButtonRow> (lookAndFeel), {}, x, 176, w, 20);
        single.primaryButton.setButtonText ("Save as default");
        styleButton (single.primaryButton, colours, true);

        auto& pair = place (std::make_unique<ActionButtonRow> (lookAndFeel), {}, x, 202, w, 20);
        pair.secondaryButton.setButtonText ("Audio settings");
        pair.primaryButton.setButtonText ("Reset");
        // Turns on the second button, which is why both buttons of this row are given a text and a
        // style.
        pair.setHasSecondary (true);
        styleButton (pair.secondaryButton, colours, false);
        styleButton (pair.primaryButton, colours, false);

        link ("Manual", WebLinks::manual, 232);
        link ("Send feedback", WebLinks::feedback, 254);
    }

private:
    // Gives a button the theme's text, outline and accent colours. The callers differ only in
    // accented, which is true for "Save as default" and false for the pair.
    static void styleButton (OutlinePillButton& button, const ThemeColours& colours, bool accented)
    {
        button.textColour = colours.textPrimary;
        button.outlineColour = colours.segmentOutline;
        button.accentColour = colours.controlAccent;
        button.accented = accented;
    }

    // Adds a link row with the left edge and width of the other rows; 20 and 260 repeat x and w,
    // which are local to the constructor. The address and colour are fields set after placing.
    void link (const juce::String& text, const char* address, float y)
    {
        auto& row = place (std::make_unique<LinkRow> (text, lookAndFeel), {}, 20, y, 260, 18);
        row.url = juce::URL (address);
        row.colour = lookAndFeel.getColours().textPrimary;
    }
};

//==============================================================================
template <typename View>
Builder makeWidgets()
{
    return [] (Environment& env) -> std::unique_ptr<juce::Component>
    {
        auto view = std::make_unique<View> (env);
        // Must follow the construction of the whole View: its constructor fills the layout, and
        // this call gives the page its size.
        view->sizeToDesign (env);
        return view;
    };
}

// These objects are constructed during static initialisation, when there is no Environment yet.
// That is why each one takes a builder and not a finished page.
const Registration slidersView { "widgets-sliders", "horizontal sliders: plain, centre mark, AUTO pill, disabled, value labels",
                                 makeWidgets<SliderWidgets>() };
const Registration rangesView { "widgets-range-sliders", "range and mirrored range sliders with their read-outs",
                                makeWidgets<RangeWidgets>() };
const Registration gridsView { "widgets-option-grids", "option grids: grid and segmented looks, display order, disabled",
                               makeWidgets<GridWidgets>() };
const Registration scaleSelectorView { "widgets-scale-selector", "the scale selector on, off, hovered and narrow", makeWidgets<ScaleWidgets>() };
const Registration sliderPageView { "widgets-slider-page", "a slider page in column style with a grid, a mirrored row and option rows",
                              makeWidgets<SliderPageView>() };
const Registration settingsRowsView { "widgets-settings-rows", "settings rows: choice pills, chips, hue strip, buttons, links",
                                  makeWidgets<SettingsWidgets>() };
} // namespace
} // namespace vandrelith::snapshot
