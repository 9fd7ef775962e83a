// Snapshot views of the editor shell: header, tooltip bar, bypass and settings popups, confirm dialog
// and the frame. The popups sit over a stand-in of the editor (the real header over a painted spectrum
// and mixer), since the main view is built elsewhere.

#include "SnapshotViews.h"

#include "gui/shell/EditorFrame.h"
#include "gui/shell/EditorFrameConstrainer.h"
#include "gui/shell/Header.h"
#include "gui/shell/ModalHandler.h"
#include "gui/shell/TooltipBar.h"
#include "gui/toolkit/Layout.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Tokens.h"
#include "processor/PluginProcessor.h"
#include "processor/UIState.h"

namespace vandrelith::snapshot
{
namespace
{
// Both tooltip bar views show this text. It has to stay long enough to wrap, because the
// registration below promises a bar with two lines.
const char* const longTooltip = "Set the minimum detectable frequency for the auto pitch engine: the tracker ignores everything "
                                "below it, so lower values follow deeper notes but settle more slowly, and very low values may "
                                "lock onto rumble instead of the note. Raise it for instruments that never go that deep.";

/** The editor as the popups see it: the real header over a painted spectrum and six mixer cells. */
class EditorStandIn : public vandrelith::Component
{
public:
    explicit EditorStandIn (Environment& env)
        : vandrelith::Component (env.context), header (env.context, *env.processor.presetManager)
    {
        env.processor.uiState.set (UIState::CURRENT_PRESET_NAME, "Deep Growl 3");
    }

    // The figures are design units of an editor that is 1000 wide and 681 high. The header ends at
    // 39, where paint starts the spectrum, so the two numbers have to change together.
    void defineLayout() override { layout.add (header, 0, 0, 1000, 39); }

    void paint (juce::Graphics& g) override
    {
        const auto& c = lookAndFeel.getColours();
        const auto s = lookAndFeel.getUiScale();
        // The layout places the child components, but painting has to scale by itself, so area
        // turns design units into pixels. At a scale of 1.5 a mixer cell at x 8 with a width of
        // 156 is drawn at 12 with a width of 234.
        const auto area = [s] (float x, float y, float w, float h) { return juce::Rectangle<float> (x * s, y * s, w * s, h * s); };

        g.fillAll (c.windowBackground);

        // Spectrum: grid, a filled output spectrum and the detected pitch.
        const auto spectrum = area (0, 39, 1000, 264.04184f);
        g.setColour (c.spectrumBackground);
        g.fillRect (spectrum);
        g.setColour (c.gridLine);
        // Both loops leave out the outer edges: the vertical lines stand at 100 to 900, and the
        // horizontal ones at 105, 171 and 237, counted from the spectrum's top at 39.
        for (int i = 1; i < 10; ++i)
            g.fillRect (area (100.0f * (float) i, 39, 0.8f, 264));
        for (int i = 1; i < 4; ++i)
            g.fillRect (area (0, 39 + 66.0f * (float) i, 1000, 0.8f));

        // The curve starts in the bottom left corner and ends in the bottom right one, so closing
        // it runs along the lower edge and the fill covers the area under the line.
        juce::Path curve;
        curve.startNewSubPath (spectrum.getBottomLeft());
        for (int x = 0; x <= 1000; x += 4)
        {
            // u runs from 0 to 1 across the width. Two bell curves around 0.16 and 0.33 lie on a
            // falling slope with a small ripple. At u = 0.16 the level is about 1.09, and the
            // factor 0.9 below brings that to about 0.98 of the height, so the peak stays just
            // under the top edge.
            const auto u = (float) x / 1000.0f;
            const auto level = 0.78f * std::exp (-std::pow ((u - 0.16f) / 0.09f, 2.0f)) + 0.45f * std::exp (-std::pow ((u - 0.33f) / 0.12f, 2.0f))
                             + 0.25f * (1.0f - u) + 0.04f * std::sin (u * 90.0f);
            curve.lineTo ((float) x * s, spectrum.getBottom() - level * spectrum.getHeight() * 0.9f);
        }
        curve.lineTo (spectrum.getBottomRight());
        curve.closeSubPath();
        // Both gradient points have x 0, so the colour changes only from top to bottom, whatever
        // the width.
        g.setGradientFill (juce::ColourGradient (c.spectrumGradientTop, 0, spectrum.getY(), c.spectrumGradientBottom, 0, spectrum.getBottom(), false));
        g.fillPath (curve);
        g.setColour (c.spectrumLine);
        g.strokePath (curve, juce::PathStrokeType (1.2f * s));
        g.setColour (c.pitchLineColour);
        // The pitch line stands at 160, which is the centre of the first peak (0.16 of 1000).
        // Moving that peak means moving this line too.
        g.fillRect (area (160, 39, 1.2f, 264));

        // Mixer: six cells with their headlines.
        g.setColour (c.mixerBackground);
        // The mixer starts where the spectrum ends (39 + 264.04184 = 303.04184) and its height
        // fills the rest up to 681, the height that ModalOverEditor gives the view. A change to
        // one area has to be taken out of the other, or a gap or an overlap appears.
        g.fillRect (area (0, 303.04184f, 1000, 377.95816f));
        const char* titles[] = { "SUB LAYER", "RESONANCE", "ROOT BOOST", "SATURATION", "COMPRESSION", "OUTPUT" };
        for (int i = 0; i < 6; ++i)
        {
            // A step of 164 with a width of 156 leaves 8 units between cells. The first cell
            // starts at 8 and the sixth at 828, ending at 984.
            const auto cell = area (8.0f + 164.0f * (float) i, 312, 156, 360);
            g.setColour (c.widgetBackground);
            g.fillRoundedRectangle (cell, 6.0f * s);
            g.setColour (c.cellBorder);
            g.drawRoundedRectangle (cell, 6.0f * s, 1.0f * s);
            g.setFont (lookAndFeel.cachedFontForSpec (Tokens::Mixer::kCellHeadline));
            g.setColour (c.textSecondary);
            g.drawText (titles[i], cell.withHeight (30.0f * s), juce::Justification::centred);
            g.setColour (c.curveStroke().withAlpha (0.8f));
            // Taking 38 off the left and right of a cell of 156 by 360 leaves a width of 80, and
            // withHeight sets the same height, so the ellipse is a circle.
            g.drawEllipse (cell.reduced (38.0f * s, 120.0f * s).withHeight (80.0f * s), 2.0f * s);
        }
    }

    Header header;
};

/** The stand-in with the modal layer over it, as the main view holds it. */
class ModalOverEditor : public EditorStandIn
{
public:
    // The layer is added without being made visible, so the editor appears bare until a builder
    // opens a popup. The size is set here because the builders pass this view on as the surface
    // under the popup and need its final bounds.
    explicit ModalOverEditor (Environment& env) : EditorStandIn (env), layer (env.context, false)
    {
        addChildComponent (layer);
        setSize (env.pixels (1000), env.pixels (681));
    }

    // Public because the view builders drive it directly. As a member of the derived class it is
    // destroyed before the header beneath it.
    ModalHandler layer;
};

// The dirty flag and the name are set before the header is built, so it finds the edited preset
// from the start.
std::unique_ptr<juce::Component> headerView (Environment& env)
{
    auto& library = *env.processor.presetManager;
    env.processor.uiState.set (UIState::CURRENT_PRESET_NAME, "Deep Growl 3");
    library.setDirty (true);

    auto header = std::make_unique<Header> (env.context, library);
    header->setSize (env.pixels (1000), env.pixels (39));
    return header;
}

// A page other than 0 stands for an open settings page and selects the narrow bar; 0 selects the
// full width. The state goes in first, because the bar is then asked for its own height and that
// answer sets the size of the snapshot.
std::unique_ptr<juce::Component> tooltipBarView (Environment& env, int page)
{
    auto& ui = env.processor.uiState;
    ui.set (UIState::SHOW_TOOLTIPS, true);
    ui.set (UIState::ACTIVE_SETTINGS_SOURCE, page);
    ui.set (UIState::TOOLTIP_TEXT, longTooltip);

    auto bar = std::make_unique<TooltipBar> (env.context);
    const auto width = page != 0 ? TooltipBar::narrowWidth : TooltipBar::fullWidth;
    bar->setSize (Layout::toPixels (width, env.scale), Layout::toPixels (bar->heightInUnits(), env.scale));
    return bar;
}

std::unique_ptr<juce::Component> bypassView (Environment& env)
{
    auto view = std::make_unique<ModalOverEditor> (env);
    // The view passes itself as the component under the popup, which is possible only now that its
    // constructor has given it a size.
    view->layer.show (ModalId::bypass, *view, true);
    return view;
}

std::unique_ptr<juce::Component> settingsView (Environment& env)
{
    env.processor.uiState.set (UIState::SETTINGS_MODAL_OPEN, true); // the header's gear shows its ring
    auto view = std::make_unique<ModalOverEditor> (env);
    view->layer.show (ModalId::settings, *view, false);
    return view;
}

std::unique_ptr<juce::Component> confirmView (Environment& env, bool polyphony)
{
    auto view = std::make_unique<ModalOverEditor> (env);
    auto& layer = view->layer;

    // The polyphony warning has no popup beneath it, so the steps around showConfirm are done by
    // hand: backdrop, bounds, visibility and order. The other question belongs to the settings
    // popup, so show opens that first and the popup then raises the request itself.
    if (polyphony)
    {
        // A plain pointer is enough: the view lives on the heap, so its address stays the same
        // when the unique_ptr is returned, and the layer is a member of that same view.
        layer.backdropSource = view.get();
        layer.setBounds (view->getLocalBounds());
        layer.setVisible (true);
        layer.toFront (true);
        layer.showConfirm ("Polyphonic Signal Detected\n\nVandrelith's pitch detection is optimized for monophonic sources like bass, "
                           "vocals or drum hits. Polyphonic input may make pitch tracking unstable. If needed, use MIDI mode to "
                           "control pitch manually.",
                           "Proceed", "", {}, {});
    }
    else
    {
        env.processor.uiState.set (UIState::SETTINGS_MODAL_OPEN, true);
        layer.show (ModalId::settings, *view, false);
        layer.settingsPopup.confirmRequest ("Warning: Zero Latency mode disables automatic pitch tracking. You'll need to set a manual "
                                            "frequency for each main effect, and pitch shifting is limited to -12 or -24 semitones.",
                                            "Enable", "Cancel", {}, {});
    }

    return view;
}

/** The frame around a stand-in of the editor, at the window size of the snapshot's UI scale. */
class FrameView : public juce::Component
{
public:
    // The frame takes the constrainer by reference in the initialiser list, so the constrainer has
    // to be declared before it. The colours are read once here, which means the look-and-feel must
    // already have its theme and signature colour.
    explicit FrameView (Environment& env)
        : content (env), frame (*this, constrainer, env.processor.uiState)
    {
        frame.setFrameColour (env.lookAndFeel.getColours().windowBackground);
        frame.setCornerResizerAppearance (env.theme, juce::Colour (env.lookAndFeel.getPrefs().signatureArgb));
        // The frame decides how much room the content gets and reports it through this callback.
        // It is set before setSize, so the first layout already reaches the content.
        frame.onMetrics = [this] (const EditorFrameMetrics& metrics) { content.setBounds (0, 0, metrics.content.getWidth(), metrics.content.getHeight()); };
        frame.contentHost.addAndMakeVisible (content);
        addAndMakeVisible (frame);

        const auto contentWidth = Layout::toPixels (1000.0f, env.scale);
        // Only the lookup of the border is clamped, not the window itself: a content width of 500
        // pixels uses the border for 700, and one of 2000 the border for 1300. The border then
        // counts twice in each direction, once per side.
        const auto border = EditorSizeRules::borderForContentWidth (juce::jlimit (700, 1300, contentWidth));
        setSize (contentWidth + 2 * border, Layout::toPixels (681.0f, env.scale) + 2 * border);
    }

    void resized() override { frame.setBounds (getLocalBounds()); }

private:
    // The order matters at the end as well: the frame is destroyed first, while the content it
    // hosts and the constrainer it refers to still exist.
    EditorStandIn content;
    EditorFrameConstrainer constrainer;
    EditorFrame frame;
};

// These constants register the views while static objects are set up, before main looks a name up.
// The first text is what --view has to match, and the second is what --list prints beside it.
const Registration shellHeader { "shell-header", "the header with an edited preset", headerView };
// A builder takes only the environment, so a lambda fixes the extra argument: page 0 here, page 2
// in the next entry.
const Registration shellTooltipBar { "shell-tooltip-bar", "the tooltip bar across the spectrum, a long text in two lines",
                                     [] (Environment& env) { return tooltipBarView (env, 0); } };
const Registration shellTooltipBarPage { "shell-tooltip-bar-page", "the tooltip bar left of an open calibration page",
                                         [] (Environment& env) { return tooltipBarView (env, 2); } };
const Registration shellBypass { "shell-bypass", "the bypass popup over the blurred editor", bypassView };
const Registration shellSettings { "shell-settings", "the settings popup on its frosted panel", settingsView };
const Registration shellConfirm { "shell-confirm", "the zero-latency question over the settings popup",
                                  [] (Environment& env) { return confirmView (env, false); } };
const Registration shellConfirmPolyphony { "shell-confirm-polyphony", "the one-button polyphony warning over the editor",
                                           [] (Environment& env) { return confirmView (env, true); } };
// The written return type gives the lambda the same signature as the builder functions; without it
// the lambda would return a pointer to FrameView.
const Registration shellFrame { "shell-frame", "the editor frame: surround, rounded corners and the grip",
                                [] (Environment& env) -> std::unique_ptr<juce::Component> { return std::make_unique<FrameView> (env); } };
} // namespace
} // namespace vandrelith::snapshot
