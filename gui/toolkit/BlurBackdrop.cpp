#include "gui/toolkit/BlurBackdrop.h"

#include "gui/toolkit/ImageStretch.h"
#include "gui/toolkit/PaintTurns.h"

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

bool isFullyOpaque (const juce::Image& image)
{
    if (! image.isValid())
        return false;
    if (! image.hasAlphaChannel())
        return true;

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (pixels.getPixelColour (x, y).getAlpha() != 255)
                return false;
    return true;
}
} // namespace

BlurBackdrop::BlurBackdrop()
{
    setCachedComponentImage (new RepaintCount::QuietLayer (*this));
    setInterceptsMouseClicks (true, false);
    setVisible (false);
}

void BlurBackdrop::setVisible (bool shouldBeVisible)
{
    const RepaintCount::Quiet own;
    juce::Component::setVisible (shouldBeVisible);
}

BlurBackdrop::~BlurBackdrop()
{
    stopTimer();
    releaseHeldPopup();
}

void BlurBackdrop::beginOpening (juce::Component* newPopup, juce::Component* newContent)
{
    releaseHeldPopup();
    popup = newPopup;
    content = newContent;
    wantOpen = true;
    setVisible (true);
    clearBlurs();
}

void BlurBackdrop::releaseHeldPopup()
{
    capturePending = false;
    if (auto* held = heldPopup.getComponent())
        held->setAlpha (heldPopupAlpha);
    heldPopup = nullptr;
}

bool BlurBackdrop::canShowBlurAgain (juce::Component* newContent) const
{
    return currentBlur.isValid() && crossFade >= 1.0f && ! capturePending && content.getComponent() == newContent
           && capturedBounds == getLocalBounds() && UiClock::nowMs() - capturedAtMs < blurReuseMs && nothingChangedBeneath();
}

bool BlurBackdrop::nothingChangedBeneath() const
{
    const auto* count = beneath.get();
    return count != nullptr && count->count() == repaintsBeneathAtCapture;
}

void BlurBackdrop::openAfterAFrame (juce::Component* newPopup, juce::Component* newContent)
{
    // Switched off and on again within moments (host automation): what lies beneath is blurred
    // already, so the backdrop fades in again from where it is over the same blur.
    if (canShowBlurAgain (newContent))
    {
        releaseHeldPopup();
        popup = newPopup;
        wantOpen = true;
        setVisible (true);
        updateOpaqueness();
        startFading();
        repaint();
        return;
    }

    beginOpening (newPopup, newContent);

    // The popup waits with the blur: shown over the bare editor it would flash for a frame.
    capturePending = true;
    if (popup != nullptr)
    {
        heldPopup = popup;
        heldPopupAlpha = popup->getAlpha();
        popup->setAlpha (0.0f);
    }
    opacity = 0.0f;
    crossFade = 1.0f;
    updateOpaqueness();
    startFading();
}

bool BlurBackdrop::takePendingCapture()
{
    releaseHeldPopup();
    if (capture())
        return true;

    closeNow();
    return false;
}

void BlurBackdrop::open (juce::Component* newPopup, juce::Component* newContent)
{
    beginOpening (newPopup, newContent);

    if (capture())
    {
        startFading();
        updateOpaqueness();
        repaint();
        return;
    }

    closeNow();
}

void BlurBackdrop::refresh()
{
    if (! wantOpen || ! isVisible() || capturing || capturePending)
        return;

    if (capture())
        startFading();
    updateOpaqueness();
    repaint();
}

void BlurBackdrop::close()
{
    releaseHeldPopup();
    wantOpen = false;
    updateOpaqueness(); // what lies beneath shows through again from the first step of the fade
    startFading();
}

void BlurBackdrop::closeNow()
{
    releaseHeldPopup();
    wantOpen = false;
    opacity = 0.0f;
    crossFade = 1.0f;
    stopTimer();
    snapshot = {};
    clearBlurs();
    picture = {};
    capturedBounds = {};
    updateOpaqueness();
    setVisible (false);
}

void BlurBackdrop::setTint (juce::Colour newTint)
{
    if (newTint == tint)
        return;

    tint = newTint;
    pictureIsStale = true;
    updateOpaqueness();
    repaint();
}

bool BlurBackdrop::isSettled() const noexcept
{
    return wantOpen && opacity >= 1.0f && crossFade >= 1.0f;
}

void BlurBackdrop::startFading()
{
    if (! isTimerRunning())
        startTimerHz (timerHz);
}

bool BlurBackdrop::capture()
{
    juce::Component* source = content != nullptr ? content.getComponent() : getParentComponent();

    if (source == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return false;

    const auto area = source->getLocalArea (this, getLocalBounds());

    if (area.isEmpty())
        return false;

    // An opaque backdrop would hide what lies beneath it from the snapshot too.
    setOpaque (false);

    {
        // The backdrop itself draws nothing while capturing; the popup is made transparent, not hidden.
        const juce::ScopedValueSetter<bool> capturingNow (capturing, true);
        const ScopedTransparent popupLeftOut (popup != nullptr && popup->isVisible() ? popup.getComponent() : nullptr);
        snapshot = source->createComponentSnapshot (area, true, snapshotScale);
    }

    capturedBounds = getLocalBounds();
    capturedAtMs = UiClock::nowMs();
    pictureIsStale = true;

    // Whatever asks for a repaint beneath from now on makes this blur out of date.
    beneath = RepaintCount::of (*source);
    repaintsBeneathAtCapture = beneath != nullptr ? beneath->count() : 0;

    if (! snapshot.isValid())
    {
        clearBlurs();
        return false;
    }

    previousBlur = currentBlur;
    currentBlur = blur.render (snapshot); // shares the blurred pixels: each render makes a new image
    blurIsOpaque = isFullyOpaque (currentBlur);
    crossFade = previousBlur.isValid() ? 0.0f : 1.0f;
    return currentBlur.isValid();
}

void BlurBackdrop::clearBlurs()
{
    previousBlur = {};
    currentBlur = {};
    blurIsOpaque = false;
    pictureIsStale = true; // its pixels are kept for the next blur: fresh pages cost more than drawing
}

void BlurBackdrop::resized()
{
    // What lies behind changed size: its old blur would show stretched, so a new one is taken.
    if (getLocalBounds() != capturedBounds)
        refresh();
    updateOpaqueness();
}

void BlurBackdrop::timerCallback()
{
    // Open for a frame now: the blur is taken before the first step shows anything, and only on a
    // frame its editor paints, as the other editors' turns may leave it nothing to show on this one.
    if (capturePending && (! PaintTurns::hasTurn (*this) || ! takePendingCapture()))
        return;

    const auto target = wantOpen ? 1.0f : 0.0f;
    opacity = opacity < target ? juce::jmin (target, opacity + fadeStep) : juce::jmax (target, opacity - fadeStep);

    if (crossFade < 1.0f)
        crossFade = juce::jmin (1.0f, crossFade + crossFadeStep);

    repaint();

    if (! wantOpen && opacity <= 0.0f)
    {
        setVisible (false);
        stopTimer();
    }
    else if (opacity == target && crossFade >= 1.0f)
    {
        stopTimer(); // nothing moves until the next opening, closing or size change
    }

    updateOpaqueness();
}

void BlurBackdrop::updateOpaqueness()
{
    setOpaque (isSettled() && blurIsOpaque && currentBlur.isValid() && ! getLocalBounds().isEmpty());
}

bool BlurBackdrop::paintPicture (juce::Graphics& g, float alpha)
{
    // The tinted blur is stretched to the backdrop's pixels once per blur, into an image kept while
    // the editor is open: each fade step and every paint once settled then copy it. A new image for
    // every opening cost more in fresh pages than in drawing.
    if (! currentBlur.isValid() || crossFade < 1.0f || getLocalBounds().isEmpty())
        return false;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto width = juce::roundToInt ((float) getWidth() * scale);
    const auto height = juce::roundToInt ((float) getHeight() * scale);
    if (! picture.isValid() || picture.getWidth() != width || picture.getHeight() != height)
    {
        picture = juce::Image (juce::Image::ARGB, width, height, true);
        pictureIsStale = true;
    }
    if (pictureIsStale || pictureScale != scale)
    {
        pictureScale = scale;
        pictureIsStale = false;
        stretchImage (currentBlur, picture);
        juce::Graphics inPicture (picture);
        inPicture.fillAll (tint);
    }

    g.setOpacity (alpha);
    g.drawImage (picture, getLocalBounds().toFloat());
    return true;
}

void BlurBackdrop::paintBlurAndTint (juce::Graphics& g, float alpha) const
{
    const auto bounds = getLocalBounds().toFloat();
    const auto stretched = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit);

    if (previousBlur.isValid() && crossFade < 1.0f)
    {
        g.setOpacity (alpha);
        g.drawImage (previousBlur, bounds, stretched);

        if (currentBlur.isValid())
        {
            g.setOpacity (crossFade * alpha);
            g.drawImage (currentBlur, bounds, stretched);
        }
    }
    else if (currentBlur.isValid())
    {
        g.setOpacity (alpha);
        g.drawImage (currentBlur, bounds, stretched);
    }

    g.setColour (tint.withMultipliedAlpha (alpha));
    g.fillRect (bounds);
}

void BlurBackdrop::paint (juce::Graphics& g)
{
    if (capturing || opacity <= 0.0f)
        return;

    if (! paintPicture (g, opacity))
        paintBlurAndTint (g, opacity);
}

void BlurBackdrop::mouseDown (const juce::MouseEvent&)
{
    if (onMouseDown)
        onMouseDown();
}
} // namespace vandrelith
