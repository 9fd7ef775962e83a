/*
 * Ends a failure report with advice the user can act on where the cause allows it, and with a
 * plain full stop where it does not.
 */
#include "presets/browser/FailureMessage.h"

namespace plain_preset_manager::gui::presets
{
using plain_preset_manager::presets::FileFailure;

juce::String failureMessage (const juce::String& sentence, FileFailure cause)
{
    // Every cause is listed and there is no default, so a compiler that warns about unhandled
    // enumerators points here when one is added.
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
} // namespace plain_preset_manager::gui::presets
