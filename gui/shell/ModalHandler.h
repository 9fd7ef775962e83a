#pragma once

#include "gui/shell/BypassPopup.h"
#include "gui/shell/ConfirmPopup.h"
#include "gui/shell/SettingsPopup.h"
#include "gui/toolkit/BlurBackdrop.h"
#include "gui/toolkit/CachedBlur.h"
#include "gui/toolkit/Component.h"
#include "gui/toolkit/UiTimer.h"

#include <functional>

namespace vandrelith
{
/** Which popup the modal layer shows. */
namespace ModalId
{
    enum : int
    {
        none = 0,
        settings = 1,
        bypass = 3
    };
}

/** The editor's modal layer, kept hidden above all panels and shown at the main view's size while a
    popup is open. The settings popup floats at the left under the header on a frosted panel (a
    blurred snapshot of what lies behind it, taken when the popup opens and again when the popup moves
    or changes size, once the user is not busy with it); the bypass popup and the confirm dialog sit
    on the full-size blurred backdrop. A click
    beside a popup closes it; closing the bypass popup switches "out_bypass" off again. Closing a
    popup writes its open flag in the UI state back to false. The layer repaints quietly
    (RepaintCount): what it shows of itself is no change of the editor beneath its backdrop.
    Message thread only. */
class ModalHandler : public Component,
                     private UiTimer
{
public:
    ModalHandler (Context& context, bool isStandalone);
    ~ModalHandler() override;

    /** Shows a popup (ModalId::settings or ModalId::bypass) over the source's picture, replacing the
        one shown; switchBypassOn also switches "out_bypass" on. Replacing the settings popup writes
        "settingsModalOpen" false. */
    void show (int id, juce::Component& source, bool switchBypassOn);

    /** Hides the shown popup (switchBypassOff: the bypass popup also switches "out_bypass" off), fades
        the backdrop out, hides the layer and writes the popup's open flag false. A confirm dialog still
        open is answered with its cancel function. */
    void dismiss (bool switchBypassOff);

    /** Asks a question on the confirm dialog over the backdrop; an empty cancel label shows one button.
        The caller has made the layer visible with a backdrop source (the settings popup's requests come
        while it is shown). An unanswered earlier question is declined first: its cancel function runs
        once, as for a dismissed one. Returns the question's number for withdrawConfirm. */
    int showConfirm (const juce::String& message, const juce::String& confirmLabel, const juce::String& cancelLabel,
                     std::function<void()> onConfirm, std::function<void()> onCancel);

    /** Answers the numbered question with its cancel function when it is still open; true when it was.
        Nothing else shown is touched. */
    bool withdrawConfirm (int question);

    /** Takes the picture behind the settings popup (the popup and 40 units around it) for its frosted
        panel. Nothing while suspended; unless forced, nothing while the user is busy with the popup. */
    void captureSettingsBackdrop (bool force);

    /** The settings popup's top edge in pixels (-1: the default under the header). A change lays out,
        recaptures (once the user is not busy with the popup) and repaints an open settings popup. */
    void setModalInset (int inset);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void themeChanged (Theme) override;

    /** Showing and hiding the layer changes nothing beneath it. */
    void setVisible (bool shouldBeVisible) override;

    int activeModal = ModalId::none;
    int modalInset = -1;
    juce::Component::SafePointer<juce::Component> backdropSource;
    juce::Rectangle<int> captureArea;
    bool captureRunning = false;
    bool captureSuspended = false;

    SettingsPopup settingsPopup;
    BypassPopup bypassPopup;
    ConfirmPopup confirmPopup;

    juce::Image settingsSnapshot;
    melatonin::CachedBlur settingsBlur { 40 };
    BlurBackdrop backdrop;

protected:
    /** The pointer is over the settings popup, its hue strip is being dragged or a mouse button is down:
        a new picture for the frosted panel then waits. */
    virtual bool pointerIsBusy() const;

private:
    /** Runs only while a new picture of the frosted panel waits for the user to leave the popup alone. */
    void timerCallback() override;
    juce::Rectangle<int> settingsCaptureArea (juce::Component& source) const;
    void requestSettingsRecapture();
    void takePendingSettingsRecapture();
    juce::Component* popupFor (int id) noexcept;
    void writeClosedFlag (int id);
    void afterConfirmAnswered();
    void openBackdropFor (juce::Component& popup, bool blurAfterAFrame = false);

    int confirmQuestion = 0;
    bool settingsRecapturePending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalHandler)
};
} // namespace vandrelith
