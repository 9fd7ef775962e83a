#include "presets/browser/CountText.h"

namespace plain_preset_manager::gui::presets
{
juce::String countText (juce::int64 count)
{
    // Built from the magnitude as unsigned: the most negative count has no positive twin.
    auto magnitude = count < 0 ? 0 - (juce::uint64) count : (juce::uint64) count;
    juce::String digits;
    for (int written = 0; written == 0 || magnitude > 0; ++written, magnitude /= 10)
    {
        if (written > 0 && written % 3 == 0)
            digits = "," + digits;
        digits = juce::String::charToString ((juce::juce_wchar) ('0' + (int) (magnitude % 10))) + digits;
    }
    return count < 0 ? "-" + digits : digits;
}

juce::String countOfTotal (juce::int64 done, juce::int64 total)
{
    return countText (done) + " of " + countText (total);
}
} // namespace plain_preset_manager::gui::presets
