#pragma once

#include "gui/toolkit/Context.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/UiClock.h"

#include <memory>

class AudioPluginAudioProcessor;

namespace vandrelith::test
{
/** What a view needs to be built in a test: a real processor (its data root is the test run's
    temporary folder), the editor's look-and-feel, the context made from both, and a manual clock
    that drives timers, one-shot calls and animations of everything built after it. One per test;
    build views after it and destroy them before it. */
class EditorHarness
{
public:
    explicit EditorHarness (float uiScale = 1.0f, Theme theme = Theme::dark, juce::uint32 signatureArgb = 0xFFB3E0EC);
    ~EditorHarness();

    /** Moves the clock forward: timers, one-shot calls, animation frames and posted messages run. */
    void advance (double milliseconds);

    /** Runs the messages waiting on the message queue (posted calls, asynchronous updates). */
    static void dispatchMessages();

    AudioPluginAudioProcessor& getProcessor() noexcept { return *processor; }
    UIState& getUiState() noexcept { return context.uiState; }

    ManualUiClock clock; // first, so whatever is built after it runs on it
    std::unique_ptr<AudioPluginAudioProcessor> processor;
    LookAndFeel lookAndFeel;
    Context context;
};
} // namespace vandrelith::test
