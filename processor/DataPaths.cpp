#include "processor/DataPaths.h"

#include "presets/Utf8Text.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace vandrelith
{
namespace
{
using plain_preset_manager::presets::Utf8Text;

// Paths longer than this are no paths a file system takes.
constexpr size_t longestPath = 4096;

/** The text of an absolute path from the environment; nothing when it is missing, not absolute or
    not UTF-8 (no path made of it would open the folder it names, and the framework would read it
    past its end). */
std::optional<juce::String> absolutePathText (const char* value)
{
    if (value == nullptr)
        return std::nullopt;

    const auto length = ::strnlen (value, longestPath);
    auto text = length < longestPath ? Utf8Text::toString (value, length) : std::nullopt;

    // The XDG rules ignore values that are not absolute; "~" counts as relative there, since no
    // shell expands it (juce::File::isAbsolutePath would accept it).
    if (! text || ! text->startsWithChar ('/'))
        return std::nullopt;
    return text;
}

std::optional<juce::String> homeFolder()
{
    if (auto home = absolutePathText (std::getenv ("HOME")))
        return home;

    if (const auto* account = ::getpwuid (::getuid()))
        return absolutePathText (account->pw_dir);

    return std::nullopt;
}
} // namespace

juce::File DataPaths::makerRoot()
{
    if (const auto base = absolutePathText (std::getenv ("XDG_DATA_HOME")))
        return juce::File (*base).getChildFile ("ZORV Audio");

    // Without a home that can be named, a folder of this user's own under /tmp.
    const auto home = homeFolder();
    const auto share = home ? juce::File (*home).getChildFile (".local/share")
                            : juce::File ("/tmp").getChildFile ("ZORV Audio data " + juce::String ((int) ::getuid()));
    return share.getChildFile ("ZORV Audio");
}

juce::File DataPaths::presetsFolder (const juce::String& pluginName)
{
    return makerRoot().getChildFile ("presets").getChildFile (pluginName);
}

juce::File DataPaths::settingsFolder (const juce::String& pluginName)
{
    return makerRoot().getChildFile ("settings").getChildFile (pluginName);
}
} // namespace vandrelith
