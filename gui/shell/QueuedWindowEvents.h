#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrelith
{
/** At every display refresh of the editor's window, has the framework handle the window events it
    has read but left in its queue (see NativeWindow::deliverQueuedEvents): an area that a closed
    dialog or menu uncovered is repainted within a frame, not when the display next sends something.
    Message thread only. */
class QueuedWindowEvents
{
public:
    explicit QueuedWindowEvents (juce::Component& editor);

private:
    juce::Component& editor;
    juce::VBlankAttachment refresh;

    JUCE_DECLARE_NON_COPYABLE (QueuedWindowEvents)
};
} // namespace vandrelith
