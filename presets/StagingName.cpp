/*
 * Builds and reads back the hidden names under which work is staged. make() cuts the staged name
 * to length and wraps it in a dot, a step word and a unique part; parse() takes such a name apart
 * again, so both depend on the same step words. make() does not check the unique part it is given,
 * and a name whose unique part isUniquePart() refuses is not recognised by parse().
 */
#include "presets/StagingName.h"

#include <atomic>
#include <unistd.h>

namespace plain_preset_manager::presets
{
namespace
{
// What a name keeps of the name it stages: with the dots, the step and the longest unique part it
// stays within the 255 bytes a file name may have.
constexpr size_t longestStagedName = 200;
// The longest name is 1 + 200 + 1 + 8 + 1 + 24 = 235 bytes; two 8-digit hexadecimal numbers and
// their dash take 17 of the 24.
constexpr size_t longestUniquePart = 24;

const char* wordFor (StagingName::Step step)
{
    switch (step)
    {
        case StagingName::Step::incoming: return "incoming";
        case StagingName::Step::removing: return "removing";
        case StagingName::Step::part:     return "part";
    }
    return "";
}

bool isUniquePart (const std::string& bytes, size_t from)
{
    const auto length = bytes.size() - from;
    if (length == 0 || length > longestUniquePart)
        return false;
    for (auto i = from; i < bytes.size(); ++i)
    {
        const auto c = bytes[i];
        if (! ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'))
            return false;
    }
    return true;
}
} // namespace

std::string StagingName::shortened (const juce::String& holds)
{
    std::string bytes (holds.toRawUTF8());
    if (bytes.size() <= longestStagedName)
        return bytes;

    // Never half a character: back to the first byte of one.
    auto end = longestStagedName;
    // bytes[end] is the first byte cut off. With a three-byte character at 199 to 201, it is a
    // continuation byte, so end steps back to 199 and the whole character goes.
    while (end > 0 && (static_cast<unsigned char> (bytes[end]) & 0xc0) == 0x80)
        --end;
    bytes.resize (end);
    return bytes;
}

juce::String StagingName::make (const juce::String& holds, Step step, const juce::String& unique)
{
    const auto kept = shortened (holds);
    return "." + juce::String::fromUTF8 (kept.data(), (int) kept.size()) + "." + wordFor (step) + "-" + unique;
}

juce::String StagingName::uniqueInProcess()
{
    // Relaxed order is enough: threads need different numbers, not an order between them.
    static std::atomic<juce::uint32> count { 0 };
    return thisProcess() + "-" + juce::String::toHexString ((int) count.fetch_add (1, std::memory_order_relaxed));
}

juce::String StagingName::thisProcess()
{
    return juce::String::toHexString ((int) ::getpid());
}

bool StagingName::isUniqueInProcess (const std::string& unique)
{
    const auto isNumber = [&unique] (size_t begin, size_t end)
    {
        // A lone zero passes, as the count starts there: "1a2b-0" is accepted, "1a2b-00" is not.
        if (end <= begin || (unique[begin] == '0' && end - begin > 1))
            return false;
        for (auto i = begin; i < end; ++i)
            if (! ((unique[i] >= '0' && unique[i] <= '9') || (unique[i] >= 'a' && unique[i] <= 'f')))
                return false;
        return true;
    };
    const auto dash = unique.find ('-');
    return dash != std::string::npos && isNumber (0, dash) && isNumber (dash + 1, unique.size());
}

std::optional<StagingName::Parsed> StagingName::parse (const std::string& bytes)
{
    if (bytes.size() < 2 || bytes.front() != '.')
        return std::nullopt;

    // The step word that comes last: a staged name may hold any of the words itself.
    std::optional<Parsed> found;
    size_t foundAt = 0;
    for (const auto step : { Step::incoming, Step::removing, Step::part })
    {
        const auto marker = std::string (".") + wordFor (step) + "-";
        const auto at = bytes.rfind (marker);
        // At 0 the marker would begin with the leading dot, leaving no staged name.
        // ".a.part-b.removing-1f" parses as removing, "a.part-b" and "1f": after ".part-" the rest
        // holds a dot, which no unique part may.
        if (at == std::string::npos || at == 0 || (found && at < foundAt) || ! isUniquePart (bytes, at + marker.size()))
            continue;
        found = Parsed { step, bytes.substr (1, at - 1), bytes.substr (at + marker.size()) };
        foundAt = at;
    }
    return found;
}
} // namespace plain_preset_manager::presets
