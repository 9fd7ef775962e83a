/*
 * Turns the command line into an Options value, or into an empty result with the reason in error.
 * One pass runs from left to right, and each flag consumes its values by moving the shared index
 * forward. The first fault ends the pass. A repeated flag replaces its earlier value, except that
 * --set and --ui add to their lists. Whether the required flags were given is checked after the
 * pass, because they may come in any order.
 */
#include "SnapshotOptions.h"

namespace vandrelith::snapshot
{
namespace
{
    // The # is optional, so "#102030" and "102030" both pass, while short forms and colours with
    // alpha do not.
    bool isHexColour (const juce::String& text)
    {
        const auto digits = text.trim().trimCharactersAtStart ("#");
        return digits.length() == 6 && digits.containsOnly ("0123456789abcdefABCDEF");
    }

    bool parseAssignment (const juce::String& text, std::pair<juce::String, juce::String>& assignment)
    {
        // Splits at the first equals sign, so "name=a=b" gives the key "name" and the value "a=b".
        // A text without the sign would come back whole as the key, hence the second test. An
        // empty value is allowed.
        const auto key = text.upToFirstOccurrenceOf ("=", false, false).trim();
        if (key.isEmpty() || ! text.contains ("="))
            return false;

        assignment = { key, text.fromFirstOccurrenceOf ("=", false, false).trim() };
        return true;
    }

    bool parsePositiveNumber (const juce::String& text, double& value)
    {
        // The character test shuts out signs and exponents such as "-1" and "1e3". An empty text
        // would pass it and is tested separately. Zero passes too, so callers that need more than
        // zero check that themselves.
        if (! text.trim().containsOnly ("0123456789.") || text.trim().isEmpty())
            return false;
        value = text.getDoubleValue();
        return true;
    }
}

const char* Options::usage()
{
    return "usage: vandrelith_snapshot --view NAME --scale S --theme dark|light [--signature #RRGGBB]\n"
           "                           [--signal saw:HZ|sine:HZ|noise|silence|FILE.wav] [--seconds N]\n"
           "                           [--set PARAM_ID=VALUE ...] [--ui PROPERTY=VALUE ...] --out FILE.png\n"
           "       vandrelith_snapshot --list\n"
           "Builds the plug-in at 48 kHz, plays the signal through it (default: 1 s of silence), builds the\n"
           "view at the UI scale and theme, lets its timers and animations settle and writes the PNG.\n"
           "--set takes plain parameter values (choice index, 0/1 for switches); --ui sets UI-state properties.\n";
}

std::optional<Options> Options::parse (const juce::StringArray& arguments, juce::String& error)
{
    Options options;
    // Records which required flags were seen, since the option fields alone do not tell a given
    // value from a default.
    bool haveView = false, haveScale = false, haveTheme = false, haveOut = false;

    const auto valueAfter = [&] (int& i, const juce::String& flag, juce::String& value)
    {
        // A following text that starts with two dashes counts as the next flag, so "--view --scale
        // 1" reports that --view needs a value. The index moves only on success.
        if (i + 1 >= arguments.size() || arguments[i + 1].startsWith ("--"))
        {
            error = flag + " needs a value";
            return false;
        }
        value = arguments[++i];
        return true;
    };

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& flag = arguments[i];
        juce::String value;

        if (flag == "--list")
        {
            options.list = true;
        }
        else if (flag == "--view")
        {
            if (! valueAfter (i, flag, value))
                return {};
            options.view = value;
            haveView = true;
        }
        else if (flag == "--scale")
        {
            double scale = 0.0;
            if (! valueAfter (i, flag, value) || ! parsePositiveNumber (value, scale) || scale <= 0.0 || scale > 4.0)
            {
                // If the value was missing, valueAfter has already written the more exact reason,
                // which is kept.
                error = error.isNotEmpty() ? error : "--scale takes a number above 0 and at most 4";
                return {};
            }
            options.scale = (float) scale;
            haveScale = true;
        }
        else if (flag == "--theme")
        {
            if (! valueAfter (i, flag, value))
                return {};
            if (value != "dark" && value != "light")
            {
                error = "--theme takes dark or light";
                return {};
            }
            // The number goes into the UI state and is cast to Theme when rendering, so it has to
            // match that enumeration.
            options.theme = value == "light" ? 1 : 0;
            haveTheme = true;
        }
        else if (flag == "--signature")
        {
            if (! valueAfter (i, flag, value))
                return {};
            if (! isHexColour (value))
            {
                error = "--signature takes a colour as #RRGGBB";
                return {};
            }
            // The text has six digits, so the top byte is free for full opacity: "#102030" becomes
            // 0xFF102030.
            options.signatureArgb = 0xFF000000u | (juce::uint32) value.trim().trimCharactersAtStart ("#").getHexValue32();
        }
        else if (flag == "--signal")
        {
            if (! valueAfter (i, flag, value))
                return {};

            // Without a colon this is the whole value. A bare "saw" therefore misses the branch
            // below and ends in the general error.
            const auto kind = value.upToFirstOccurrenceOf (":", false, false);
            double hz = 0.0;
            if ((kind == "saw" || kind == "sine") && value.contains (":"))
            {
                // The upper limit is half of the 48 kHz rate at which the signal is played.
                if (! parsePositiveNumber (value.fromFirstOccurrenceOf (":", false, false), hz) || hz <= 0.0 || hz >= 24000.0)
                {
                    error = "--signal " + kind + ":HZ takes a frequency above 0 and below 24000";
                    return {};
                }
                options.signal = kind == "saw" ? Signal::saw : Signal::sine;
                options.signalHz = hz;
            }
            else if (value == "noise")
                options.signal = Signal::noise;
            else if (value == "silence")
                options.signal = Signal::silence;
            else if (value.endsWithIgnoreCase (".wav"))
            {
                options.signal = Signal::file;
                // A relative path starts at the working directory and an absolute one is taken as
                // it is. Whether the file can be read shows only when it is played.
                options.signalFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            }
            else
            {
                error = "--signal takes saw:HZ, sine:HZ, noise, silence or a .wav file";
                return {};
            }
        }
        else if (flag == "--seconds")
        {
            // The number goes straight into the options. Zero is accepted and means that no block
            // is played.
            if (! valueAfter (i, flag, value) || ! parsePositiveNumber (value, options.seconds) || options.seconds > 600.0)
            {
                error = error.isNotEmpty() ? error : "--seconds takes a number from 0 to 600";
                return {};
            }
        }
        else if (flag == "--set" || flag == "--ui")
        {
            auto& list = flag == "--set" ? options.parameterValues : options.uiValues;
            int taken = 0;
            // One flag takes every assignment up to the next flag: "--set a=1 b=2 --out x.png"
            // adds two entries. Their order is kept, and so are duplicates, so a later one is
            // applied last.
            while (i + 1 < arguments.size() && ! arguments[i + 1].startsWith ("--"))
            {
                std::pair<juce::String, juce::String> assignment;
                if (! parseAssignment (arguments[++i], assignment))
                {
                    error = flag + " takes NAME=VALUE, not '" + arguments[i] + "'";
                    return {};
                }
                list.push_back (assignment);
                ++taken;
            }
            if (taken == 0)
            {
                error = flag + " needs NAME=VALUE";
                return {};
            }
        }
        else if (flag == "--out")
        {
            if (! valueAfter (i, flag, value))
                return {};
            options.out = juce::File::getCurrentWorkingDirectory().getChildFile (value);
            haveOut = true;
        }
        else
        {
            error = "unknown argument '" + flag + "'";
            return {};
        }
    }

    // A list request needs no other flag, so it returns before the check for required ones. Faults
    // in other arguments have already been reported by then.
    if (options.list)
        return options;

    if (! (haveView && haveScale && haveTheme && haveOut))
    {
        error = "--view, --scale, --theme and --out are required";
        return {};
    }

    return options;
}
} // namespace vandrelith::snapshot
