// What the mixer tests share: a pointer that sends events straight to a component's handlers (with
// the press position carried through a drag), and the parameter helpers.
#pragma once

#include "gui/support/EditorHarness.h"
#include "processor/PluginProcessor.h"
#include "processor/UIState.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vandrelith::test
{
/** Calls a component's mouse handlers directly, as the framework would for one pointer. */
class HandlerPointer
{
public:
    explicit HandlerPointer (juce::Component& target) : component (target) {}

    void move (juce::Point<float> p) { component.mouseMove (event (p, {}, 1, false)); }
    void exit (juce::Point<float> p) { component.mouseExit (event (p, {}, 1, false)); }

    void press (juce::Point<float> p, juce::ModifierKeys modifiers = {}, int clicks = 1)
    {
        downAt = p;
        held = modifiers;
        dragged = false;
        component.mouseDown (event (p, held, clicks, false));
    }

    void dragTo (juce::Point<float> p)
    {
        dragged = true;
        component.mouseDrag (event (p, held, 1, true));
    }

    void release (juce::Point<float> p, int clicks = 1)
    {
        component.mouseUp (event (p, held, clicks, dragged));
        held = {};
    }

    /** Press, release, press, release and the double-click, as the framework sends them. */
    void doubleClick (juce::Point<float> p, juce::ModifierKeys modifiers = {})
    {
        press (p, modifiers, 1);
        release (p, 1);
        press (p, modifiers, 2);
        release (p, 2);
        component.mouseDoubleClick (event (p, modifiers, 2, false));
    }

    void click (juce::Point<float> p, juce::ModifierKeys modifiers = {})
    {
        press (p, modifiers);
        release (p);
    }

    void drag (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys modifiers = {})
    {
        press (from, modifiers);
        dragTo (from + (to - from) * 0.5f);
        dragTo (to);
        release (to);
    }

    void wheel (juce::Point<float> p, float deltaX, float deltaY, juce::ModifierKeys modifiers = {})
    {
        juce::MouseWheelDetails details {};
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        component.mouseWheelMove (event (p, modifiers, 1, false), details);
    }

    juce::MouseEvent event (juce::Point<float> p, juce::ModifierKeys modifiers, int clicks, bool wasDragged) const
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), p, modifiers, juce::MouseInputSource::defaultPressure,
                 juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                 juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component, &component, now,
                 downAt, now, clicks, wasDragged };
    }

private:
    juce::Component& component;
    juce::Point<float> downAt;
    juce::ModifierKeys held;
    bool dragged = false;
};

inline const juce::ModifierKeys alt { juce::ModifierKeys::altModifier };
inline const juce::ModifierKeys command { juce::ModifierKeys::commandModifier };

inline juce::RangedAudioParameter& parameterOf (EditorHarness& h, const juce::String& id)
{
    auto* parameter = h.getProcessor().parameters.getParameter (id);
    if (parameter == nullptr)
        parameter = h.getProcessor().hiddenParameters.getParameter (id);
    jassert (parameter != nullptr);
    return *parameter;
}

/** The parameter's value in its own units. */
inline float plainOf (EditorHarness& h, const juce::String& id)
{
    auto& parameter = parameterOf (h, id);
    return parameter.convertFrom0to1 (parameter.getValue());
}

/** Sets a parameter as a host would (no undo step of its own). */
inline void setPlain (EditorHarness& h, const juce::String& id, float plain)
{
    auto& parameter = parameterOf (h, id);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plain));
}

/** The name of the undo step an Undo would revert now (values still on their way to the tree
    counted in). */
inline juce::String undoName (EditorHarness& h)
{
    [[maybe_unused]] const auto state = h.getProcessor().parameters.copyState();
    return h.getProcessor().undoManager.getUndoDescription();
}

/** The undo step open once the action has run: "marker" when the action opened none of its own.
    (An undoable write made afterwards shows which step is open.) */
inline juce::String stepOpenAfter (EditorHarness& h, const std::function<void()>& action)
{
    auto& undoManager = h.getProcessor().undoManager;
    [[maybe_unused]] const auto before = h.getProcessor().parameters.copyState();
    undoManager.beginNewTransaction ("marker");
    action();
    [[maybe_unused]] const auto after = h.getProcessor().parameters.copyState();
    auto& ui = h.getUiState();
    ui.set (UIState::THEME, 1 - static_cast<int> (ui.get (UIState::THEME)));
    return undoManager.getUndoDescription();
}

/** Reverts the last undo step. */
inline void undo (EditorHarness& h)
{
    [[maybe_unused]] const auto state = h.getProcessor().parameters.copyState();
    h.getProcessor().undoManager.undo();
}

/** Lets every cell's poll see the values written so far. */
inline void tick (EditorHarness& h)
{
    h.advance (34.0);
}
} // namespace vandrelith::test
