/*
 * Hooks a display-refresh callback to the editor and, while the editor has a native peer, delivers
 * that peer's queued events.
 */
#include "gui/shell/QueuedWindowEvents.h"

#include "gui/shell/NativeWindow.h"

namespace vandrelith
{
QueuedWindowEvents::QueuedWindowEvents (juce::Component& editorInWindow)
    : editor (editorInWindow), refresh (&editorInWindow, [this]
      {
          if (auto* peer = editor.getPeer())
              NativeWindow::deliverQueuedEvents (*peer);
      })
{
}
} // namespace vandrelith
