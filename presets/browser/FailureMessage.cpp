#include "presets/browser/FailureMessage.h"

#include "presets/DisplayName.h"

namespace plain_preset_manager::gui::presets
{
using plain_preset_manager::presets::FileFailure;

juce::String failureMessage (const juce::String& sentence, FileFailure cause)
{
    switch (cause)
    {
        case FileFailure::noSpace:     return sentence + ": the disk may be full.";
        case FileFailure::notWritable: return sentence + ": the folder is not writable.";
        case FileFailure::damaged:     return sentence + ": the file is damaged.";
        case FileFailure::busy:        return sentence + ": another task of the library was using its files. Please try again.";
        case FileFailure::none:
        case FileFailure::cancelled:
        case FileFailure::other:       break;
    }
    return sentence + ".";
}

juce::String withNamesFitted (const std::function<juce::String (int nameLimit)>& compose, const std::function<bool (const juce::String&)>& fits)
{
    // A few characters and an ellipsis still tell one name from another.
    constexpr int shortestName = 4;
    for (auto limit = plain_preset_manager::presets::quotedNameLimit; limit > shortestName; --limit)
        if (auto message = compose (limit); fits (message))
            return message;
    return compose (shortestName);
}
} // namespace plain_preset_manager::gui::presets
