// The framework's window system is declared only with its X headers (this file is built without the
// shared precompiled header for that).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "Pointer.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vandrelith::test
{
namespace
{
    int ignoreXError (::Display*, ::XErrorEvent*) { return 0; }

    Bool isPointerEvent (::Display*, ::XEvent* event, ::XPointer)
    {
        switch (event->type)
        {
            case MotionNotify:
            case EnterNotify:
            case LeaveNotify:
            case ButtonPress:
            case ButtonRelease:
                return True;
            default:
                return False;
        }
    }

    /** Warps the window system's pointer and drops the events the warp sends the framework's windows.
        Left queued, the framework would read them at some later dispatch (when depends on how busy the
        display is) and replay a stale position after the events sent since: the pointer here is the
        one the test drives. */
    void warpWindowSystemPointer (juce::Point<int> onScreen)
    {
        juce::Desktop::setMousePosition (onScreen);

        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
        if (display == nullptr)
            return;

        const juce::XWindowSystemUtilities::ScopedXLock lock;
        ::XSync (display, False); // every event of the warp is queued once the display has answered
        ::XEvent event;
        while (::XCheckIfEvent (display, &event, isPointerEvent, nullptr))
        {
        }
    }
}

void installNonFatalXErrorHandler()
{
    static const bool installed = [] { ::XSetErrorHandler (ignoreXError); return true; }();
    juce::ignoreUnused (installed);
}

/** Holds the display's pointer for one test process at a time (ctest runs test processes side by side). */
class DesktopPointer::DisplayTurn
{
public:
    DisplayTurn()
    {
        const juce::String display (std::getenv ("DISPLAY") != nullptr ? std::getenv ("DISPLAY") : "none");
        const auto path = "/tmp/vandrelith-pointer-" + display.retainCharacters ("0123456789") + ".lock";
        descriptor = ::open (path.toRawUTF8(), O_CREAT | O_RDWR, 0666);
        if (descriptor >= 0)
            ::flock (descriptor, LOCK_EX);
    }

    ~DisplayTurn()
    {
        if (descriptor >= 0)
        {
            ::flock (descriptor, LOCK_UN);
            ::close (descriptor);
        }
    }

private:
    int descriptor = -1;
};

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
    : turn (std::make_unique<DisplayTurn>()), component (topLevelComponent), time (juce::Time::currentTimeMillis())
{
    jassert (component.getParentComponent() == nullptr);
    installNonFatalXErrorHandler();
    component.setTopLeftPosition (100, 100); // away from the screen's corner, where leave() parks the pointer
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

    // The framework asks the window system where the pointer is (isMouseOver), so it goes there too.
    const auto onScreen = component.getLocalBounds().contains (position.roundToInt())
                              ? component.localPointToGlobal (position).roundToInt()
                              : juce::Point<int> (0, 0);
    warpWindowSystemPointer (onScreen);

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
