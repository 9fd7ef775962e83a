#pragma once

#include "processor/DummyProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <mutex>

namespace vandrelith::test
{
/** A parameter tree of its own with an undo manager, for widget tests that need parameters of
    particular ranges and labels: "freq" 20..200 Hz (default 50), "percent" 0..1 "%" (default 0.25),
    "seconds" 0.001..1 shown in ms (default 0.1), "gain" -12..12 dB (default 0). */
struct WidgetTestTree
{
    WidgetTestTree();

    float valueOf (const juce::String& id) const;

    zorv::DummyProcessor processor;
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState tree;
};

/** What a host sees of a processor's parameters: "begin id", "set id" and "end id" in the order
    they arrive (consecutive sets of one id count once). */
class HostRecorder : private juce::AudioProcessorListener
{
public:
    explicit HostRecorder (juce::AudioProcessor& processor);
    ~HostRecorder() override;

    juce::StringArray takeEvents();
    int countOf (const juce::String& event);

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void record (const juce::String& kind, int index);

    juce::AudioProcessor& processor;
    std::mutex lock; // parameters may change on other threads
    juce::StringArray events;
};
} // namespace vandrelith::test
