#pragma once

#include "gui/toolkit/CachedBlur.h"
#include "gui/toolkit/UiTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vandrelith
{
/** Laid over the editor while a popup is open: shows a blurred, darkened, quarter-size snapshot of what
    lies beneath it, fades in and out over 100 ms and re-blurs five times a second so that moving content
    stays live behind the popup, cross-fading between successive blurs. The popup is left out of every
    snapshot without being hidden, so a text field in it keeps the keyboard focus. Its ticks come from
    the editor's UiTimer, so a manual clock drives them in tests and snapshots. Message thread only. */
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

    /** Fades out from the current opacity, then hides and stops. */
    void close();

    /** Hides at once, without a fade: stops and lets its pictures go (the next opening takes new ones). */
    void closeNow();

    void setTint (juce::Colour newTint)            { tint = newTint; repaint(); }

    bool wantsOpen() const noexcept                { return wantOpen; }
    float getOpacity() const noexcept              { return opacity; }
    float getCrossFade() const noexcept            { return crossFade; }
    int getTickCount() const noexcept              { return tickCount; }
    const juce::Image& getSnapshot() const noexcept     { return snapshot; }
    const juce::Image& getCurrentBlur() const noexcept  { return currentBlur; }
    const juce::Image& getPreviousBlur() const noexcept { return previousBlur; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

    /** One 30 Hz step: the fades, and a re-capture every sixth tick while open. */
    void timerCallback() override;

    static constexpr int timerHz = 30;
    static constexpr int ticksPerRecapture = 6;
    static constexpr float snapshotScale = 0.25f;

protected:
    /** True while the pointer is over the popup (or its children) or a mouse button is down: a re-capture
        then waits, so that it never stutters under a drag or a hover. */
    virtual bool pointerIsBusy() const;

private:
    bool capture();
    void clearBlurs();

    melatonin::CachedBlur blur { 10 };
    juce::Image snapshot, previousBlur, currentBlur;
    float crossFade = 1.0f;
    juce::Component::SafePointer<juce::Component> popup, content;
    juce::Colour tint = juce::Colours::black.withAlpha (0.3f);
    bool wantOpen = false;
    bool capturing = false;
    float opacity = 0.0f;
    int tickCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BlurBackdrop)
};
} // namespace vandrelith
