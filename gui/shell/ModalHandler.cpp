/*
 * Shows the settings or the bypass popup on a layer over the editor, with a confirm question on
 * top when one is asked. show() and dismiss() move activeModal first and write the open flags
 * afterwards, so a listener of those flags sees the new state. Questions carry a running number,
 * by which a late answer or withdrawal is told from the current one. The settings panel is
 * frosted: a picture of the editor is taken with the popup hidden, blurred, and drawn by paint(),
 * and a timer delays it while the pointer is busy.
 */
#include "gui/shell/ModalHandler.h"

#include "gui/shell/ParameterWrites.h"
#include "gui/toolkit/Layout.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/RepaintCount.h"
#include "processor/UIState.h"

namespace vandrelith
{
ModalHandler::ModalHandler (Context& c, bool isStandalone)
    : Component (c), settingsPopup (c, isStandalone), bypassPopup (c), confirmPopup (c)
{
    // The component takes ownership of this object, so it isn't deleted by hand.
    setCachedComponentImage (new RepaintCount::QuietLayer (*this));
    setInterceptsMouseClicks (true, true);

    for (auto* child : std::initializer_list<juce::Component*> { &backdrop, &settingsPopup, &bypassPopup, &confirmPopup })
    {
        child->setVisible (false);
        addChildComponent (child);
    }

    // True means the user closed it: for the bypass popup that also switches the bypass off.
    backdrop.onMouseDown = [this] { dismiss (true); };
    bypassPopup.onDismissClick = [this] { dismiss (true); };
    settingsPopup.confirmRequest = [this] (const juce::String& message, const juce::String& confirmLabel,
                                           const juce::String& cancelLabel, std::function<void()> onConfirm,
                                           std::function<void()> onCancel)
    { showConfirm (message, confirmLabel, cancelLabel, std::move (onConfirm), std::move (onCancel)); };
}

ModalHandler::~ModalHandler()
{
    // Stopped before the callbacks are emptied; these hold this layer, or whatever the asker of a
    // question captured.
    stopTimer();
    backdrop.onMouseDown = nullptr;
    bypassPopup.onDismissClick = nullptr;
    settingsPopup.confirmRequest = nullptr;
    confirmPopup.onConfirm = nullptr;
    confirmPopup.onCancel = nullptr;
}

void ModalHandler::setVisible (bool shouldBeVisible)
{
    const RepaintCount::Quiet own;
    Component::setVisible (shouldBeVisible);
}

// Null for none or an unknown id, so callers test the result.
juce::Component* ModalHandler::popupFor (int id) noexcept
{
    if (id == ModalId::settings)
        return &settingsPopup;
    if (id == ModalId::bypass)
        return &bypassPopup;
    return nullptr;
}

// Any id but bypass counts as settings, so callers pass one of the two. activeModal must have
// changed before this runs: the main view reacts to the flag and would otherwise dismiss the popup
// again.
void ModalHandler::writeClosedFlag (int id)
{
    const auto& flag = id == ModalId::bypass ? UIState::BYPASS_MODAL_OPEN : UIState::SETTINGS_MODAL_OPEN;
    if (static_cast<bool> (uiState.get (flag)))
        uiState.set (flag, false);
}

// Raises the backdrop over its siblings, so the caller has to raise the popup after it.
void ModalHandler::openBackdropFor (juce::Component& popup, bool blurAfterAFrame)
{
    backdrop.setBounds (getLocalBounds());
    backdrop.setTint (lookAndFeel.getColours().modalScrim);
    backdrop.toFront (false);
    if (blurAfterAFrame)
        backdrop.openAfterAFrame (&popup, backdropSource.getComponent());
    else
        backdrop.open (&popup, backdropSource.getComponent());
}

void ModalHandler::show (int id, juce::Component& source, bool switchBypassOn)
{
    // Remembered because a popup replaced here is merely hidden, without dismiss(), and the
    // settings flag still has to be cleared at the end.
    const auto previous = activeModal;
    if (auto* shown = popupFor (activeModal))
        shown->setVisible (false);

    activeModal = id;
    auto* popup = popupFor (id);
    if (popup == nullptr)
        return;

    backdropSource = &source;
    setBounds (source.getLocalBounds());

    if (id == ModalId::bypass && switchBypassOn)
        setBypassParam (context, true);

    popup->setVisible (true);
    setVisible (true);
    {
        const RepaintCount::Quiet raising; // raised above the panels, which stay as they were
        toFront (false);
    }
    // The layer is in front already, so this call just takes the keyboard focus.
    toFront (true);
    // Called by hand, because setBounds() with unchanged bounds doesn't lay the popups out.
    resized();

    if (id == ModalId::settings)
    {
        settingsPopup.toFront (true);
        if (settingsRecapturePending || ! settingsSnapshot.isValid()) // laying out may have taken it already
            requestSettingsRecapture();
    }
    else
    {
        // The bypass popup has no frosted panel, so a waiting capture and the old picture are
        // dropped.
        settingsRecapturePending = false;
        stopTimer();
        settingsSnapshot = {};
        backdrop.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        // Host automation may switch the bypass every frame: the blur waits until the popup stays.
        openBackdropFor (bypassPopup, true);
        bypassPopup.toFront (true);
    }

    // The open flags never disagree with what is shown.
    if (previous == ModalId::settings && id != ModalId::settings)
        writeClosedFlag (ModalId::settings);
}

// The parameter is written only for the bypass popup and only on request; a host that switched it
// off itself passes false. The id is copied first because activeModal is reset before the flag is
// written.
void ModalHandler::dismiss (bool switchBypassOff)
{
    const auto dismissed = activeModal;

    if (auto* popup = popupFor (dismissed))
    {
        if (dismissed == ModalId::bypass && switchBypassOff)
            setBypassParam (context, false);

        popup->setVisible (false);
    }

    settingsRecapturePending = false;
    stopTimer();
    backdrop.close();
    confirmPopup.setVisible (false);
    activeModal = ModalId::none;
    setVisible (false);
    settingsSnapshot = {};
    settingsPopup.setColourNotificationsSuppressed (false);

    if (dismissed == ModalId::bypass || dismissed == ModalId::settings)
        writeClosedFlag (dismissed);

    // A question nobody answered counts as declined, so its asker can put its control back.
    if (confirmPopup.isAwaitingAnswer())
        confirmPopup.resolve (0);
}

// The layer must already be visible, sized and have a backdrop source, as this only places the
// question on it. Returns the number that withdrawConfirm() expects.
int ModalHandler::showConfirm (const juce::String& message, const juce::String& confirmLabel, const juce::String& cancelLabel,
                               std::function<void()> onConfirm, std::function<void()> onCancel)
{
    // A question this one replaces is declined, so its asker can put its control back. Its answer
    // leaves the layer alone (its number is no longer current): the new question shows on it.
    ++confirmQuestion;
    // A loop, because a declined asker may ask something new at once, which is then declined too.
    // If question 4 is open, the number goes to 5, the old answer sees that it isn't 4 and leaves
    // the layer alone, and the new question becomes 6.
    while (confirmPopup.isAwaitingAnswer())
    {
        confirmPopup.onConfirm = nullptr;
        // Taken out of its slot before the call, so the function stays alive while it runs even if
        // it sets new callbacks.
        if (auto declined = std::exchange (confirmPopup.onCancel, nullptr))
            declined();
    }

    const auto question = ++confirmQuestion;

    // The layer is tidied before the asker's answer runs; the other way round, a popup or question
    // opened by the answer could be closed again. The SafePointer covers an answer that comes
    // after the layer is gone.
    const auto wrap = [safe = SafePointer<ModalHandler> (this), question] (std::function<void()> answer)
    {
        return [safe, question, answer = std::move (answer)]
        {
            if (auto* layer = safe.getComponent(); layer != nullptr && layer->confirmQuestion == question)
                layer->afterConfirmAnswered();

            if (answer)
                answer();
        };
    };

    confirmPopup.message = message;
    confirmPopup.confirmLabel = confirmLabel;
    confirmPopup.cancelLabel = cancelLabel;
    confirmPopup.singleButton = cancelLabel.isEmpty();
    confirmPopup.onConfirm = wrap (std::move (onConfirm));
    confirmPopup.onCancel = wrap (std::move (onCancel));
    confirmPopup.hoveredButton = -1;
    confirmPopup.repaint();

    confirmPopup.setBounds (getLocalBounds());
    openBackdropFor (confirmPopup);

    confirmPopup.setVisible (true);
    confirmPopup.toFront (true);
    // JUCE expects a component to be showing when it takes the focus.
    if (confirmPopup.isShowing())
        confirmPopup.grabKeyboardFocus(); // Return and Escape answer it
    return question;
}

// False if the question was replaced or already answered. Otherwise it counts as declined, so the
// asker's onCancel runs.
bool ModalHandler::withdrawConfirm (int question)
{
    if (question != confirmQuestion || ! confirmPopup.isAwaitingAnswer())
        return false;

    confirmPopup.resolve (0);
    return true;
}

void ModalHandler::afterConfirmAnswered()
{
    // The bypass popup keeps its backdrop; otherwise the backdrop goes with the dialog.
    if (activeModal == ModalId::bypass)
    {
        // The question had taken the backdrop over, so it is opened anew for the bypass popup.
        openBackdropFor (bypassPopup);
        bypassPopup.toFront (true);
        return;
    }

    backdrop.close();

    // With no popup underneath, the layer was up for the question alone.
    if (activeModal == ModalId::none)
        setVisible (false);
}

// Taking the picture hides the popup for a moment, which would disturb a hover or break off a
// drag.
bool ModalHandler::pointerIsBusy() const
{
    return settingsPopup.isMouseOver (true) || settingsPopup.isColourDragging()
        || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
}

// Force skips only the pointer test; the other conditions hold for every call.
void ModalHandler::captureSettingsBackdrop (bool force)
{
    auto* source = backdropSource.getComponent();

    if (source == nullptr || activeModal != ModalId::settings || ! isVisible() || captureRunning || captureSuspended)
        return;

    if (! force && pointerIsBusy())
        return;

    const auto area = settingsCaptureArea (*source);

    // Stored even if empty, since resized() compares against it to see whether the popup has
    // moved.
    captureArea = area;
    if (area.isEmpty())
        return;

    // While this is set, paint() draws nothing, so the old frosted panel doesn't end up in the new
    // picture, and a second capture can't start.
    captureRunning = true;
    settingsPopup.setColourNotificationsSuppressed (true);
    settingsPopup.setVisible (false);

    settingsSnapshot = source->createComponentSnapshot (area, true, 1.0f);

    // Checked again, as the popup must not come back if it was closed in the meantime.
    if (activeModal == ModalId::settings && isVisible())
        settingsPopup.setVisible (true);

    settingsPopup.setColourNotificationsSuppressed (false);
    captureRunning = false;

    settingsBlur.render (settingsSnapshot); // blurred now, so painting only draws
}

// Adds 40 units around the popup so the blur has real surroundings at the panel's edge, then clips
// to the source. At scale 1, a 200 x 300 popup at (3, 43) grows to start at (-37, 3) and is cut to
// x 0, width 243.
juce::Rectangle<int> ModalHandler::settingsCaptureArea (juce::Component& source) const
{
    const auto pad = Layout::toPixels (40.0f, lookAndFeel.getUiScale());
    return source.getLocalArea (this, settingsPopup.getBounds().expanded (pad)).getIntersection (source.getLocalBounds());
}

// Tries at once; if the pointer is busy or captures are suspended, the request stays pending and
// the timer tries again.
void ModalHandler::requestSettingsRecapture()
{
    settingsRecapturePending = true;
    takePendingSettingsRecapture();

    if (settingsRecapturePending && ! isTimerRunning())
        startTimerHz (30); // waits for the user to leave the popup alone
}

void ModalHandler::takePendingSettingsRecapture()
{
    if (activeModal != ModalId::settings || ! isVisible() || backdropSource == nullptr)
    {
        // The popup it was meant for is gone, so the request lapses and the timer can stop.
        settingsRecapturePending = false;
        return;
    }

    if (captureRunning || captureSuspended || pointerIsBusy())
        return;

    settingsRecapturePending = false;
    captureSettingsBackdrop (false);
    repaint (settingsPopup.getBounds());
}

void ModalHandler::setModalInset (int inset)
{
    if (inset == modalInset)
        return;

    // Kept while the settings are closed too; the next show() lays the popup out with it.
    modalInset = inset;

    if (activeModal != ModalId::settings || ! isVisible())
        return;

    resized();
    repaint();
}

void ModalHandler::timerCallback()
{
    takePendingSettingsRecapture();

    if (! settingsRecapturePending)
        stopTimer();
}

// Gets the clicks that no child took. Around the bypass popup any click closes; with the settings
// open, only one outside the panel does.
void ModalHandler::mouseDown (const juce::MouseEvent& event)
{
    if (activeModal == ModalId::bypass)
        dismiss (true);
    else if (activeModal == ModalId::settings && ! settingsPopup.getBounds().contains (event.getPosition()))
        dismiss (true);
}

void ModalHandler::paint (juce::Graphics& g)
{
    auto* source = backdropSource.getComponent();
    if (activeModal != ModalId::settings || captureRunning || ! settingsSnapshot.isValid() || source == nullptr)
        return;

    const auto s = lookAndFeel.getUiScale();
    const auto panel = settingsPopup.getBounds().toFloat();
    juce::Path rounded;
    rounded.addRoundedRectangle (panel, 10.0f * s);

    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (rounded);
        // The picture's corner is in the source's coordinates and is mapped to this layer's. The
        // picture is larger than the panel, and the clip cuts it to the rounded shape.
        const auto origin = getLocalPoint (source, captureArea.getPosition());
        g.drawImageAt (settingsBlur.render (settingsSnapshot), origin.x, origin.y);
    }

    g.setColour (lookAndFeel.getColours().widgetBackground.withAlpha (0.4f));
    g.fillPath (rounded);
}

void ModalHandler::resized()
{
    const auto s = lookAndFeel.getUiScale();
    const auto local = getLocalBounds();

    if (confirmPopup.isVisible())
        confirmPopup.setBounds (local);

    if (activeModal == ModalId::settings || activeModal == ModalId::bypass)
        backdrop.setBounds (local);

    // modalInset is in pixels already, so only the default of 43 units is scaled.
    settingsPopup.setBounds (Layout::toPixels (3.4838257f, s), modalInset >= 0 ? modalInset : Layout::toPixels (43.0f, s),
                             Layout::toPixels (SettingsPopup::designWidth, s), Layout::toPixels (settingsPopup.designHeight, s));
    bypassPopup.setBounds (local);

    // The frosted panel's picture is taken again only when the popup moved or changed size over it.
    if (activeModal == ModalId::settings && isVisible() && ! captureRunning)
        if (auto* source = backdropSource.getComponent(); source != nullptr && settingsCaptureArea (*source) != captureArea)
            requestSettingsRecapture();
}

void ModalHandler::themeChanged (Theme)
{
    if (! isVisible())
        return;

    if (activeModal == ModalId::bypass)
    {
        backdrop.setTint (lookAndFeel.getColours().modalScrim);
        resized();
    }
    else if (activeModal == ModalId::settings)
    {
        resized();
        // Put off until the theme change has gone through every view; a capture now could mix old
        // and new colours, and refreshAppearance() suspends captures meanwhile. The popup may be
        // closed by then, hence the checks. Forced, because the pointer may still rest on the
        // popup.
        juce::MessageManager::callAsync ([safe = SafePointer<ModalHandler> (this)]
                                         {
                                             auto* layer = safe.getComponent();
                                             if (layer == nullptr || layer->activeModal != ModalId::settings || ! layer->isVisible())
                                                 return;

                                             layer->captureSettingsBackdrop (true);
                                             layer->repaint (layer->settingsPopup.getBounds());
                                         });
        repaint (settingsPopup.getBounds());
    }
}
} // namespace vandrelith
