#include "gui/toolkit/ParameterRelay.h"

namespace vandrelith
{
ParameterRelay::ParameterRelay (juce::AudioProcessorValueTreeState& t, const juce::String& id, FrameUpdates::Client& f,
                                std::function<void (float)> callback)
    : tree (t), parameterId (id), frame (f), onMessageThread (std::move (callback))
{
    // Listening first: a change between reading the value and listening would otherwise never be
    // heard. A change while the value is taken may store its value first; the value is then read
    // again until it holds, so the latest one is kept.
    tree.addParameterListener (parameterId, this);
    if (const auto* raw = tree.getRawParameterValue (parameterId))
        for (auto value = raw->load(); ; value = raw->load())
        {
            latest.store (value, std::memory_order_relaxed);
            if (raw->load() == value)
                break;
        }
}

ParameterRelay::~ParameterRelay()
{
    // The tree calls its listeners under its lock: once removed, no callback is running.
    tree.removeParameterListener (parameterId, this);
}

void ParameterRelay::parameterChanged (const juce::String&, float newValue)
{
    latest.store (newValue, std::memory_order_relaxed);

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (onMessageThread != nullptr)
            onMessageThread (newValue);
        return;
    }

    changedElsewhere.store (true, std::memory_order_release);
    frame.markChanged();
}
} // namespace vandrelith
