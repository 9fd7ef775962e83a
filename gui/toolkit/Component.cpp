/*
 * Ties a view to the plugin's state and passes changes on to the hooks a subclass overrides. A
 * parameter change made on the message thread goes straight to onParameterChanged and marks the
 * frame client; others wait in their relays for deliverParameterChanges on the next frame.
 * UI-state changes are brought to the message thread before handleUiStateChange sees them. Theme
 * and frequency-display mode pass from a view to its child views by recursion. Tooltips go into
 * the shared UI state, and a per-view generation count decides whether a delayed clear still
 * applies.
 */
#include "gui/toolkit/Component.h"

#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/UiClock.h"
#include "processor/UIState.h"

namespace vandrelith
{
juce::String formatParamValue (const juce::RangedAudioParameter* parameter)
{
    if (parameter == nullptr)
        return {};

    auto text = parameter->getCurrentValueAsText();
    const auto label = parameter->getLabel();
    if (label.isNotEmpty())
        text << " " << label;
    return text;
}

//==============================================================================
class Component::ChildTooltipListener : public juce::MouseListener
{
public:
    ChildTooltipListener (Component& ownerView, juce::Component& childComponent, const juce::String& tooltip)
        : owner (ownerView), child (&childComponent), text (tooltip)
    {
    }

    void mouseEnter (const juce::MouseEvent&) override { owner.publishTooltipText (text); }

    void mouseExit (const juce::MouseEvent&) override
    {
        // Moving between nested parts of the child keeps its tooltip.
        if (auto* c = child.getComponent(); c != nullptr && c->isMouseOver (true))
            return;

        owner.deferTooltipClear();
    }

    Component& owner;
    // The child may be deleted before the view, whose destructor still looks at it, hence the
    // SafePointer.
    juce::Component::SafePointer<juce::Component> child;
    juce::String text;
};

class Component::ClickableHoverListener : public juce::MouseListener
{
public:
    ClickableHoverListener (juce::Component& childComponent, float idle, float hover)
        : child (&childComponent), idleAlpha (idle), hoverAlpha (hover)
    {
    }

    void mouseEnter (const juce::MouseEvent&) override
    {
        if (auto* c = child.getComponent())
            c->setAlpha (hoverAlpha);
    }

    void mouseExit (const juce::MouseEvent&) override
    {
        if (auto* c = child.getComponent())
            c->setAlpha (idleAlpha);
    }

    juce::Component::SafePointer<juce::Component> child;
    float idleAlpha, hoverAlpha;
};

/** Takes a view's parameter changes to its next frame. */
class Component::ParameterFrameClient : public FrameUpdates::Client
{
public:
    explicit ParameterFrameClient (Component& ownerView) : view (ownerView) {}
    void updateForFrame() override { view.deliverParameterChanges(); }
    const juce::Component* viewUpdated() const noexcept override { return &view; }

private:
    Component& view;
};

//==============================================================================
Component::Component (Context& c)
    : context (c),
      parameters (c.parameters),
      hiddenParameters (c.hiddenParameters),
      lookAndFeel (c.lookAndFeel),
      uiState (c.uiState),
      liveness (std::make_shared<Liveness> (Liveness { this }))
{
    layout.owner = this;
    setLookAndFeel (&lookAndFeel);
    uiState.tree.addListener (this);
}

Component::~Component()
{
    // From here on, a call already posted by valueTreePropertyChanged finds null and does nothing.
    // The relays go next, while the frame client they refer to still exists.
    liveness->view = nullptr;
    parameterRelays.clear();

    // Children still alive hold raw pointers to these listeners, which die with the view's arrays,
    // so they are detached first.
    for (auto* listener : childTooltipListeners)
        if (auto* child = listener->child.getComponent())
            child->removeMouseListener (listener);
    for (auto* listener : clickableListeners)
        if (auto* child = listener->child.getComponent())
            child->removeMouseListener (listener);

    uiState.tree.removeListener (this);
    setLookAndFeel (nullptr);
}

void Component::deliverParameterChanges()
{
    for (auto* relay : parameterRelays)
        if (relay->takeChange())
            onParameterChanged (relay->getParameterId(), relay->latestValue());

    parametersChanged();
}

void Component::onParameterChanged (const juce::String&, float) {}
void Component::parametersChanged() {}
void Component::themeChanged (Theme) {}
void Component::defineLayout() {}
void Component::freqDisplayChanged (bool) {}
void Component::uiStateChanged (const juce::Identifier&) {}

void Component::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A ValueTree listener also hears of changes in nested trees. The comparison is by identity,
    // so only properties of the UI-state tree itself pass.
    if (tree != uiState.tree)
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        handleUiStateChange (property);
        return;
    }

    // A host may restore state from any thread; views only ever hear of it on the message thread.
    juce::MessageManager::callAsync ([alive = liveness, property]
                                     {
                                         // The lambda shares ownership of the Liveness record, so
                                         // the pointer can be read even after the view is gone.
                                         if (auto* view = alive->view)
                                             view->handleUiStateChange (property);
                                     });
}

void Component::handleUiStateChange (const juce::Identifier& property)
{
    // A nested view hears of this from its own listener and again through its parent view's
    // recursion, so freqDisplayChanged must tolerate repeated calls with the same value.
    if (property == UIState::FREQ_DISPLAY.key)
        setFreqDisplayMode (static_cast<int> (uiState.get (UIState::FREQ_DISPLAY)) == 1);

    uiStateChanged (property);
}

void Component::mouseEnter (const juce::MouseEvent&)
{
    if (tooltipText.isNotEmpty())
        publishTooltipText (tooltipText);
}

void Component::mouseExit (const juce::MouseEvent&)
{
    if (tooltipText.isNotEmpty())
        deferTooltipClear();
}

void Component::resized()
{
    // Left to the first resize because a virtual call from the base constructor would not reach
    // the subclass's override.
    if (layout.items.isEmpty())
        defineLayout();

    layout.apply (lookAndFeel.getUiScale());
}

void Component::registerParameter (const juce::String& id)
{
    listenTo (parameters, id);
}

void Component::registerHiddenParameter (const juce::String& id)
{
    listenTo (hiddenParameters, id);
}

// Register an id once per view and tree: each call adds a relay without looking for an earlier
// one, so a repeat would deliver each change twice.
void Component::listenTo (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    // Kept until the last relay is gone.
    if (parameterFrameClient == nullptr)
        parameterFrameClient = std::make_unique<ParameterFrameClient> (*this);

    parameterRelays.add (new ParameterRelay (tree, id, *parameterFrameClient,
                                             [this, id] (float value)
                                             {
                                                 onParameterChanged (id, value);
                                                 parameterFrameClient->markChanged();
                                             }));
}

void Component::setChildTooltip (juce::Component& child, const juce::String& text)
{
    if (text.isEmpty())
        return;

    for (auto* existing : childTooltipListeners)
    {
        if (existing->child.getComponent() != &child)
            continue;

        if (existing->text == text)
            return;

        // Detached before removeObject deletes it, or the child would keep a dangling pointer.
        child.removeMouseListener (existing);
        childTooltipListeners.removeObject (existing);
        break;
    }

    auto* listener = childTooltipListeners.add (new ChildTooltipListener (*this, child, text));
    // Passing true includes events from everything nested in the child, which is why mouseExit
    // checks whether the pointer is still inside.
    child.addMouseListener (listener, true);
}

void Component::setChildClickable (juce::Component& child, float idleAlpha, float hoverAlpha)
{
    child.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    if (juce::approximatelyEqual (idleAlpha, hoverAlpha))
        return;

    child.setAlpha (idleAlpha);
    auto* listener = clickableListeners.add (new ClickableHoverListener (child, idleAlpha, hoverAlpha));
    child.addMouseListener (listener, false);
}

void Component::publishTooltipText (const juce::String& text)
{
    // Raised before the early return, so even a text that is not published voids this view's
    // pending clear.
    ++tooltipGeneration;

    // An empty text skips this check, so a tooltip can still be cleared after tooltips are
    // switched off.
    if (text.isNotEmpty() && ! static_cast<bool> (uiState.get (UIState::SHOW_TOOLTIPS)))
        return;

    uiState.set (UIState::TOOLTIP_TEXT, text);
}

void Component::deferTooltipClear()
{
    // With the count at 4, leaving a child makes it 5 and captures 5. Entering a neighbour within
    // 50 ms publishes and makes it 6, so the callback sees 6 against 5 and leaves the new text
    // alone.
    const auto generation = ++tooltipGeneration;
    const auto textAtDefer = uiState.get (UIState::TOOLTIP_TEXT).toString();

    UiClock::callAfterDelay (50, [safe = SafePointer<Component> (this), generation, textAtDefer]
                             {
                                 auto* view = safe.getComponent();
                                 if (view == nullptr || view->tooltipGeneration != generation)
                                     return;

                                 // The count belongs to this view alone; a different text written
                                 // by another view shows up only in this comparison.
                                 if (view->uiState.get (UIState::TOOLTIP_TEXT).toString() != textAtDefer)
                                     return;

                                 view->publishTooltipText ({});
                             });
}

void Component::setTheme (Theme newTheme)
{
    if (newTheme == theme)
    {
        refreshThemeAppearance();
        return;
    }

    // Stored before the hook runs, so getTheme already gives the new theme inside themeChanged.
    theme = newTheme;
    themeChanged (newTheme);

    for (auto* child : getChildren())
        if (auto* view = dynamic_cast<Component*> (child))
            view->setTheme (newTheme);
}

void Component::refreshThemeAppearance()
{
    themeChanged (theme);

    for (auto* child : getChildren())
        if (auto* view = dynamic_cast<Component*> (child))
            view->refreshThemeAppearance();

    repaint();
}

void Component::setFreqDisplayMode (bool on)
{
    freqDisplay = on;
    freqDisplayChanged (on);

    for (auto* child : getChildren())
        if (auto* view = dynamic_cast<Component*> (child))
            view->setFreqDisplayMode (on);
}
} // namespace vandrelith
