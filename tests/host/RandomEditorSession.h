#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

/** A user and a host at their most careless, replayable from a seed: the real plug-in in our host
    with audio and host automation running, random clicks, drags, wheel steps, keys and hovering over
    its editor (whatever popup or browser is open in it), file dialogs answered with files prepared
    for them or cancelled, now and then a host resize or the editor closed and opened again. At the
    end the editor closes and the state chunk the instance saves must read back byte-identical in a
    fresh instance, and both instances must still process audio. */
struct RandomEditorSession
{
    unsigned seed = 1;
    int actions = 1000;
    /** Where the prepared answers to file dialogs and the exported archives go: a temporary folder. */
    std::filesystem::path workFolder;
    /** Prints every action to stderr as it starts, to follow a run that ends the process. */
    bool trace = false;

    struct Report
    {
        int actionsDone = 0;
        double seconds = 0.0;
        double longestIdleMs = 0.0;          // the longest single effEditIdle call
        std::map<std::string, int> counts;   // per kind of action, answer and link
        std::vector<std::string> failures;   // what did not hold; empty when all did
        std::vector<std::string> lastActions; // the last few actions before the end, oldest first
    };

    Report run (const std::string& pluginPath) const;
};

/** Fills a data root with a small library for the session to work on: a copy of the factory pack and
    two packs of the user's, one with a picture and one with a damaged picture. */
void prepareRandomSessionLibrary (const std::filesystem::path& dataRoot, const std::filesystem::path& factoryPack);
