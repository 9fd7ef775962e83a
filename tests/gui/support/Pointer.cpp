#include "Pointer.h"

namespace vandrelith::test
{
juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers,
                               int numberOfClicks, bool wasDragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now,
                             numberOfClicks, wasDragged);
}

DesktopPointer::DesktopPointer (juce::Component& topLevelComponent)
    : component (topLevelComponent), time (juce::Time::currentTimeMillis())
{
    jassert (component.getParentComponent() == nullptr);
    component.setVisible (true);
    component.addToDesktop (0);
    peer = component.getPeer();
    jassert (peer != nullptr);
}

DesktopPointer::~DesktopPointer()
{
    leave();
    component.removeFromDesktop();
}

void DesktopPointer::send (juce::Point<float> position, juce::ModifierKeys modifiers)
{
    time += 100;
    lastPosition = position;
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, modifiers,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
}

void DesktopPointer::moveTo (juce::Point<float> position)
{
    send (position, heldModifiers);
}

void DesktopPointer::press (juce::Point<float> position, juce::ModifierKeys modifiers)
{
    send (position, modifiers);
    heldModifiers = modifiers.withFlags (juce::ModifierKeys::leftButtonModifier);
    send (position, heldModifiers);
}

void DesktopPointer::dragTo (juce::Point<float> position)
{
    send (position, heldModifiers);
}

void DesktopPointer::release()
{
    heldModifiers = heldModifiers.withoutMouseButtons();
    send (lastPosition, heldModifiers);
}

void DesktopPointer::click (juce::Point<float> position, juce::ModifierKeys modifiers)
{
    press (position, modifiers);
    release();
}

void DesktopPointer::leave()
{
    if (heldModifiers.isAnyMouseButtonDown())
        release();

    send ({ -1000.0f, -1000.0f }, heldModifiers);
}

void DesktopPointer::wheel (juce::Point<float> position, float deltaY)
{
    moveTo (position);
    juce::MouseWheelDetails details;
    details.deltaX = 0.0f;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    time += 100;
    peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, position, time, details);
}
} // namespace vandrelith::test
