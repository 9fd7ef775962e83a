#pragma once

#include "gui/toolkit/CachedBlur.h"
#include "gui/toolkit/RepaintCount.h"
#include "gui/toolkit/UiTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vandrelith
{
/** Laid over the editor while a popup is open: shows a blurred, darkened, quarter-size snapshot of what
    lies beneath it and fades in and out over 100 ms. The blur is taken when the popup opens and again
    when the backdrop changes size or its owner tells it that everything beneath changed (cross-fading
    from the previous one), never while it just stays open: the timer runs only while a fade does. Once shown in full over an opaque picture it is
    opaque, so nothing beneath it is painted. It draws one picture, the tinted blur at its pixels, made
    once per blur in an image kept while it exists.
    The popup is left out of every snapshot without being hidden, so a text field in it keeps the
    keyboard focus. Its ticks come from the editor's UiTimer, so a manual clock drives them in tests
    and snapshots. It repaints quietly (RepaintCount): what it draws is no change of what it blurs.
    Message thread only. */
class BlurBackdrop : public juce::Component,
                     public UiTimer
{
public:
    BlurBackdrop();
    ~BlurBackdrop() override;

    /** Called on every mouse press on the backdrop. */
    std::function<void()> onMouseDown;

    /** Starts showing the backdrop for popup over content (either may be null; without content the
        parent is blurred). Stays hidden when nothing can be captured. */
    void open (juce::Component* popup, juce::Component* content);

    /** As open, but the blur is taken only once the backdrop has stayed open for a frame (its first
        fade step) and its editor has a paint turn: until then neither the backdrop nor the popup draws
        anything, and a close before then costs no blur. For what host automation may open and close every frame:
        a blur of the same content taken less than blurReuseMs ago is shown again instead, without a
        new one, while nothing beneath has asked for a repaint since it was taken (a view that
        changed, a page opened, a new theme, a new size). */
    void openAfterAFrame (juce::Component* popup, juce::Component* content);

    /** Opened after a frame, and its blur not taken yet. */
    bool isCapturePending() const noexcept { return capturePending; }

    /** What lies beneath changed as a whole (a new theme or signature colour): an open backdrop takes
        a new blur and cross-fades to it. */
    void refresh();

    /** Fades out from the current opacity, then hides and stops. */
    void close();

    /** Hides at once, without a fade: stops and lets its pictures go (the next opening takes new ones). */
    void closeNow();

    void setTint (juce::Colour newTint);

    bool wantsOpen() const noexcept                { return wantOpen; }
    float getOpacity() const noexcept              { return opacity; }
    float getCrossFade() const noexcept            { return crossFade; }
    const juce::Image& getSnapshot() const noexcept     { return snapshot; }
    const juce::Image& getCurrentBlur() const noexcept  { return currentBlur; }
    const juce::Image& getPreviousBlur() const noexcept { return previousBlur; }

    /** Fully shown, no fade running: what it draws no longer changes by itself. */
    bool isSettled() const noexcept;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    /** Showing and hiding itself changes nothing of what lies beneath. */
    void setVisible (bool shouldBeVisible) override;

    /** One 30 Hz step of the fades; stops the timer once they are done. */
    void timerCallback() override;

    static constexpr int timerHz = 30;
    static constexpr float snapshotScale = 0.25f;
    static constexpr double blurReuseMs = 2000.0;

private:
    bool capture();
    void clearBlurs();
    void beginOpening (juce::Component* popup, juce::Component* content);
    void releaseHeldPopup();
    bool takePendingCapture();
    void paintBlurAndTint (juce::Graphics&, float alpha) const;
    bool paintPicture (juce::Graphics&, float alpha);
    bool canShowBlurAgain (juce::Component* newContent) const;
    bool nothingChangedBeneath() const;
    void startFading();

    /** Follows the settled state: opaque while settled over an opaque blur. */
    void updateOpaqueness();

    melatonin::CachedBlur blur { 10 };
    juce::Image snapshot, previousBlur, currentBlur;
    juce::Image picture; // the blur stretched to the backdrop's pixels with the tint over it
    float pictureScale = 1.0f; // pixels per unit of the picture
    bool pictureIsStale = true;
    double capturedAtMs = 0.0;
    juce::WeakReference<RepaintCount> beneath; // the repaints of what the last blur was taken of
    std::uint64_t repaintsBeneathAtCapture = 0;
    bool blurIsOpaque = false;
    juce::Rectangle<int> capturedBounds;
    float crossFade = 1.0f;
    juce::Component::SafePointer<juce::Component> popup, content;
    juce::Colour tint = juce::Colours::black.withAlpha (0.3f);
    bool wantOpen = false;
    bool capturing = false;
    bool capturePending = false;
    juce::Component::SafePointer<juce::Component> heldPopup; // kept transparent while the blur is pending
    float heldPopupAlpha = 1.0f;
    float opacity = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BlurBackdrop)
};
} // namespace vandrelith
