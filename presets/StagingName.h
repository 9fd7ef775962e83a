#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

namespace plain_preset_manager::presets
{
/** The names under which the library's tasks stage their work beside the files they change:
    hidden (a leading dot), so no scan lists them, and saying what they hold and at which step,
    ".<name>.<step>-<unique>". The name is the pack's or file's own, cut short at the end of a
    character where the whole would be too long for a file name. Whoever tidies up after a task
    that died knows its leftovers by these names. */
struct StagingName
{
    enum class Step
    {
        incoming, // a folder where an install copies a pack before the copy takes its place
        removing, // a pack or folder that left its place and is being emptied
        part      // a file being written, before it is renamed over its target
    };

    /** unique: what tells two stagings of one name apart (a mkdtemp pattern, or uniqueInProcess()). */
    static juce::String make (const juce::String& holds, Step step, const juce::String& unique);

    /** Unique among the names made by every process: this one's id and a count, "<process>-<count>"
        (thisProcess(), then a hexadecimal number). */
    static juce::String uniqueInProcess();

    /** This process as uniqueInProcess() names it: its id in hexadecimal. */
    static juce::String thisProcess();

    /** Whether the unique part is written as uniqueInProcess() writes one: two hexadecimal numbers
        in small letters without leading zeros. */
    static bool isUniqueInProcess (const std::string& unique);

    struct Parsed
    {
        Step step;
        std::string holds;  // the name it was made with, as far as the name kept it
        std::string unique; // what tells it apart
    };

    /** What a name says, when it is one of these. */
    static std::optional<Parsed> parse (const std::string& bytes);

    /** The name as make() keeps it. */
    static std::string shortened (const juce::String& holds);
};
} // namespace plain_preset_manager::presets
