#include "gui/toolkit/BlurBackdrop.h"

namespace vandrelith
{
namespace
{
constexpr float fadeStep = 1.0f / 3.0f;  // a fade takes three ticks, 100 ms
constexpr float crossFadeStep = 1.0f / 6.0f;

/** Makes a component paint nothing for the life of this object without hiding it: hiding would hand its
    keyboard focus away. Painting is synchronous, so the popup is never seen transparent on screen. */
class ScopedTransparent
{
public:
    explicit ScopedTransparent (juce::Component* componentToHide)
        : component (componentToHide), alpha (component != nullptr ? component->getAlpha() : 1.0f)
    {
        if (component != nullptr)
            component->setAlpha (0.0f);
    }

    ~ScopedTransparent()
    {
        if (component != nullptr)
            component->setAlpha (alpha);
    }

private:
    juce::Component::SafePointer<juce::Component> component;
    float alpha;

    JUCE_DECLARE_NON_COPYABLE (ScopedTransparent)
};
} // namespace

BlurBackdrop::BlurBackdrop()
{
    setInterceptsMouseClicks (true, false);
    setVisible (false);
}

BlurBackdrop::~BlurBackdrop()
{
    stopTimer();
}

void BlurBackdrop::open (juce::Component* newPopup, juce::Component* newContent)
{
    popup = newPopup;
    content = newContent;
    wantOpen = true;
    setVisible (true);
    clearBlurs();

    if (capture())
    {
        if (! isTimerRunning())
            startTimerHz (timerHz);

        repaint();
        return;
    }

    closeNow();
}

void BlurBackdrop::close()
{
    wantOpen = false;

    if (! isTimerRunning())
        startTimerHz (timerHz);
}

void BlurBackdrop::closeNow()
{
    wantOpen = false;
    opacity = 0.0f;
    crossFade = 1.0f;
    stopTimer();
    snapshot = {};
    clearBlurs();
    setVisible (false);
}

bool BlurBackdrop::capture()
{
    juce::Component* source = content != nullptr ? content.getComponent() : getParentComponent();

    if (source == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return false;

    const auto area = source->getLocalArea (this, getLocalBounds());

    if (area.isEmpty())
        return false;

    {
        // The backdrop itself draws nothing while capturing; the popup is made transparent, not hidden.
        const juce::ScopedValueSetter<bool> capturingNow (capturing, true);
        const ScopedTransparent popupLeftOut (popup != nullptr && popup->isVisible() ? popup.getComponent() : nullptr);
        snapshot = source->createComponentSnapshot (area, true, snapshotScale);
    }

    if (! snapshot.isValid())
    {
        clearBlurs();
        return false;
    }

    previousBlur = currentBlur;
    currentBlur = blur.render (snapshot); // shares the blurred pixels: each render makes a new image
    crossFade = previousBlur.isValid() ? 0.0f : 1.0f;
    return currentBlur.isValid();
}

void BlurBackdrop::clearBlurs()
{
    previousBlur = {};
    currentBlur = {};
}

void BlurBackdrop::timerCallback()
{
    const auto target = wantOpen ? 1.0f : 0.0f;
    opacity = opacity < target ? juce::jmin (target, opacity + fadeStep) : juce::jmax (target, opacity - fadeStep);

    if (crossFade < 1.0f)
        crossFade = juce::jmin (1.0f, crossFade + crossFadeStep);

    if (wantOpen)
    {
        ++tickCount;

        if (tickCount % ticksPerRecapture == 0 && ! pointerIsBusy())
            capture();
    }

    repaint();

    if (! wantOpen && opacity <= 0.0f)
    {
        setVisible (false);
        stopTimer();
    }
}

bool BlurBackdrop::pointerIsBusy() const
{
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return true;

    return popup != nullptr && popup->isMouseOver (true);
}

void BlurBackdrop::paint (juce::Graphics& g)
{
    if (capturing || opacity <= 0.0f)
        return;

    const auto bounds = getLocalBounds().toFloat();
    const auto stretched = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit);

    if (previousBlur.isValid() && crossFade < 1.0f)
    {
        g.setOpacity (opacity);
        g.drawImage (previousBlur, bounds, stretched);

        if (currentBlur.isValid())
        {
            g.setOpacity (crossFade * opacity);
            g.drawImage (currentBlur, bounds, stretched);
        }
    }
    else if (currentBlur.isValid())
    {
        g.setOpacity (opacity);
        g.drawImage (currentBlur, bounds, stretched);
    }

    g.setColour (tint.withMultipliedAlpha (opacity));
    g.fillRect (bounds);
}

void BlurBackdrop::mouseDown (const juce::MouseEvent&)
{
    if (onMouseDown)
        onMouseDown();
}
} // namespace vandrelith
