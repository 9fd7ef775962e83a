#pragma once

#include "PackTestSupport.h"
#include "ZipTestSupport.h"

#include <ostream>
#include <vector>

namespace preset_test
{
using ppm::ArchiveProblem;

/** One report of onArchiveRefused: the archive's file name, the pack's name (empty for the whole
    archive) and the reason. */
struct Refusal
{
    juce::String archive, pack;
    ArchiveProblem problem;

    bool operator== (const Refusal&) const = default;
    friend std::ostream& operator<< (std::ostream& out, const Refusal& r)
    {
        return out << r.archive << " / \"" << r.pack << "\": " << (int) r.problem;
    }
};

/** Records what an import asked and reported; questions are answered by the test. */
struct ImportRecorder
{
    ppm::PresetManager::ImportCallbacks callbacks (bool withQuestions = true)
    {
        ppm::PresetManager::ImportCallbacks result;
        result.onRejected = [this] (const juce::String& name) { rejected.add (name); };
        result.onArchiveRefused = [this] (const juce::File& archive, ArchiveProblem problem, const juce::String& packName, ppm::FileFailure cause)
        {
            refused.push_back ({ archive.getFileName(), packName, problem });
            causes.push_back (cause);
        };
        if (withQuestions)
            result.askOverwrite = [this] (const juce::String& name, std::function<void (bool)> reply)
            {
                asked.add (name);
                replies.push_back (std::move (reply));
            };
        return result;
    }

    juce::StringArray rejected, asked;
    std::vector<Refusal> refused;
    std::vector<ppm::FileFailure> causes; // of each refusal, in the same order
    std::vector<std::function<void (bool)>> replies;
};

inline juce::String presetText (const juce::String& name, const juce::String& plugin = "Vandrelith")
{
    const auto preset = makeObject ({ { "name", name }, { "plugin", plugin }, { "preset_id", name + "-id" },
                                      { "state", makeObject ({ { "valueTreeXml", "<Vandrelith/>" } }) } });
    auto xml = ppm::varToXmlElement (preset, "plainPresetManager");
    return xml->toString();
}

inline ZipItem presetEntry (const juce::String& path, const juce::String& name, const juce::String& plugin = "Vandrelith")
{
    return zipText (path, presetText (name, plugin));
}
} // namespace preset_test
