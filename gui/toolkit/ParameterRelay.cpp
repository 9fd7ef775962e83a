#include "gui/toolkit/ParameterRelay.h"

namespace vandrelith
{
ParameterRelay::ParameterRelay (juce::AudioProcessorValueTreeState& t, const juce::String& id, FrameUpdates::Client& f,
                                std::function<void (float)> callback)
    : tree (t), parameterId (id), frame (f), onMessageThread (std::move (callback))
{
    if (const auto* raw = tree.getRawParameterValue (parameterId))
        latest.store (raw->load(), std::memory_order_relaxed);

    tree.addParameterListener (parameterId, this);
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
