#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace vandrelith::snapshot
{
/** The snapshot command's line:
    --view NAME --scale S --theme dark|light [--signature #RRGGBB]
    [--signal saw:HZ|sine:HZ|noise|silence|FILE.wav] [--seconds N]
    [--set PARAM_ID=VALUE ...] [--ui PROPERTY=VALUE ...] --out FILE.png
    or --list. */
struct Options
{
    enum class Signal { silence, sine, saw, noise, file };

    bool list = false;
    juce::String view;
    float scale = 1.0f;
    int theme = 0;
    juce::uint32 signatureArgb = 0xFFB3E0EC;
    Signal signal = Signal::silence;
    double signalHz = 0.0;
    juce::File signalFile;
    double seconds = 1.0;
    std::vector<std::pair<juce::String, juce::String>> parameterValues; // --set
    std::vector<std::pair<juce::String, juce::String>> uiValues;        // --ui
    juce::File out;

    /** The options, or nothing with the reason in error. */
    static std::optional<Options> parse (const juce::StringArray& arguments, juce::String& error);

    static const char* usage();
};
} // namespace vandrelith::snapshot
