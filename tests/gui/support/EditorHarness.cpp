/*
 * Builds the processor, look-and-feel and context a view needs, and passes time and messages on to
 * the manual clock.
 */
#include "EditorHarness.h"

#include "processor/PluginProcessor.h"

namespace vandrelith::test
{
namespace
{
    std::unique_ptr<AudioPluginAudioProcessor> makeProcessor()
    {
        // The plugin's factory returns the base class and leaves ownership to the caller, hence
        // the cast and the immediate wrapping.
        return std::unique_ptr<AudioPluginAudioProcessor> (static_cast<AudioPluginAudioProcessor*> (createPluginFilter()));
    }
}

EditorHarness::EditorHarness (float uiScale, Theme theme, juce::uint32 signatureArgb)
    : processor (makeProcessor()),
      context (makeContext (*processor, lookAndFeel))
{
    lookAndFeel.setUiScale (uiScale);
    lookAndFeel.applyPrefs ({ static_cast<int> (theme), signatureArgb });
}

EditorHarness::~EditorHarness()
{
    // Whatever the processor posted for the message thread runs while it still exists.
    dispatchMessages();
}

void EditorHarness::advance (double milliseconds)
{
    clock.advance (milliseconds);
}

void EditorHarness::dispatchMessages()
{
    ManualUiClock::dispatchPendingMessages();
}
} // namespace vandrelith::test
