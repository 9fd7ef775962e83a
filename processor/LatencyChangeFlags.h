#pragma once

#include "processor/PluginParameters.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace vandrelith
{
/** The latency-affecting changes waiting for the message thread: one flag per id of
    PluginParameters::getLatencyAffectingIds, in its order. A change on any thread, the audio thread
    included, only raises its flag; the message thread takes them all at once and applies them
    while processing is suspended. Several changes of one id before that collapse into one. */
class LatencyChangeFlags
{
public:
    using Taken = std::array<bool, PluginParameters::numLatencyAffectingIds>;

    /** Any thread: raises the flag of a latency-affecting id; false for every other id. */
    bool raise (const juce::String& parameterID) noexcept;

    /** Message thread: the raised flags, each lowered as it is taken. */
    Taken takeAll() noexcept;

    bool isRaised (size_t index) const noexcept { return pending[index].load(); }

private:
    // Raised by a plain store on whichever thread changed the parameter; taken by exchange on the
    // message thread.
    std::array<std::atomic<bool>, PluginParameters::numLatencyAffectingIds> pending {};
};
} // namespace vandrelith
