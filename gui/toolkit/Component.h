#pragma once

#include "gui/toolkit/Context.h"
#include "gui/toolkit/FrameUpdates.h"
#include "gui/toolkit/Layout.h"
#include "gui/toolkit/ParameterRelay.h"
#include "gui/toolkit/ThemeColours.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vandrelith
{
/** "value label": the parameter's current text, then a space and its label when it has one; empty
    for a null parameter. */
juce::String formatParamValue (const juce::RangedAudioParameter* parameter);

/** The base of every editor view. It binds the view to the context, lets it listen to parameters of
    both trees and to the UI state (always on the message thread), carries the theme and the
    frequency-display mode down the view tree, lays out children in design units at each resize, and
    publishes tooltips into the UI state for the tooltip bar instead of drawing them. The parameters
    are listened to by relays of the view's own, so a host's automation thread never calls into a
    view, whatever state of being built or taken apart it is in. */
class Component : public juce::Component,
                  public juce::ValueTree::Listener
{
public:
    explicit Component (Context& context);
    ~Component() override;

    /** Message thread: a registered parameter changed to the plain value given. A change made on the
        message thread arrives at once; one from another thread (host automation) arrives on the
        view's next frame with the latest value, once however many came. parametersChanged follows
        on that frame either way. */
    virtual void onParameterChanged (const juce::String& parameterID, float newValue);

    /** Message thread, once on the frame after one or more of the registered parameters changed,
        however many changes came since the previous frame. */
    virtual void parametersChanged();

    virtual void themeChanged (Theme newTheme);

    /** Adds the children to `layout`; called at the first resize (and again while it adds nothing). */
    virtual void defineLayout();

    virtual void freqDisplayChanged (bool frequencyDisplayOn);

    /** A property of the UI-state tree changed; always on the message thread. */
    virtual void uiStateChanged (const juce::Identifier& property);

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void resized() override;

    void registerParameter (const juce::String& id);
    void registerHiddenParameter (const juce::String& id);

    /** Gives a child (and everything nested in it) a tooltip; an empty text leaves an earlier one. */
    void setChildTooltip (juce::Component& child, const juce::String& text);

    /** Gives a child the pointing-hand cursor and, when the alphas differ, a fade under the pointer. */
    void setChildClickable (juce::Component& child, float idleAlpha, float hoverAlpha);

    /** Writes the text into "tooltipText": always when empty, otherwise only while tooltips are on. */
    void publishTooltipText (const juce::String& text);

    /** Clears "tooltipText" 50 ms from now, unless this view publishes or defers again, or another
        view writes a text, before then. */
    void deferTooltipClear();

    /** Sets the theme here and in every descendant view; the same theme re-applies the colours. */
    void setTheme (Theme newTheme);
    void refreshThemeAppearance();
    void setFreqDisplayMode (bool on);

    Theme getTheme() const noexcept { return theme; }
    bool getFreqDisplayMode() const noexcept { return freqDisplay; }
    const Layout& getLayout() const noexcept { return layout; }

protected:
    class ChildTooltipListener;
    class ClickableHoverListener;

    Context& context;
    juce::AudioProcessorValueTreeState& parameters;
    juce::AudioProcessorValueTreeState& hiddenParameters;
    LookAndFeel& lookAndFeel;
    UIState& uiState;
    Theme theme = Theme::dark;
    bool freqDisplay = false;
    Layout layout;
    juce::String tooltipText;
    int tooltipGeneration = 0;
    juce::OwnedArray<ChildTooltipListener> childTooltipListeners;
    juce::OwnedArray<ClickableHoverListener> clickableListeners;

private:
    class ParameterFrameClient;

    /** Runs the UI-state reaction on the message thread. */
    void handleUiStateChange (const juce::Identifier& property);

    void listenTo (juce::AudioProcessorValueTreeState& tree, const juce::String& id);

    /** Message thread, on the frame: the changes the relays took from other threads, then parametersChanged. */
    void deliverParameterChanges();

    /** Lets calls posted from other threads find out, on the message thread, whether the view still
        exists; cleared by the destructor. */
    struct Liveness
    {
        Component* view;
    };
    std::shared_ptr<Liveness> liveness;
    std::unique_ptr<ParameterFrameClient> parameterFrameClient; // made with the first registered parameter
    juce::OwnedArray<ParameterRelay> parameterRelays;           // one per registered id, both trees

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Component)
};
} // namespace vandrelith
