/*
 * Finds an id's index to set the atomic flag there, and later reads and lowers each flag in one
 * step, so a change arriving in between stays for the next take.
 */
#include "processor/LatencyChangeFlags.h"

namespace vandrelith
{
bool LatencyChangeFlags::raise (const juce::String& parameterID) noexcept
{
    const auto& ids = PluginParameters::getLatencyAffectingIds();
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (ids[i] == parameterID)
        {
            pending[i].store (true);
            return true;
        }
    }

    return false;
}

LatencyChangeFlags::Taken LatencyChangeFlags::takeAll() noexcept
{
    Taken taken {};
    for (size_t i = 0; i < taken.size(); ++i)
        taken[i] = pending[i].exchange (false);
    return taken;
}
} // namespace vandrelith
