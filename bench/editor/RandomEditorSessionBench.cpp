// Random input over the editor in a VST2 host, as long as asked and from any seed: the tests' short
// session, longer (run it under an X display: xvfb-run -a build/bench/vandrelith_editor_fuzz).
// Prints the actions per second and what did not hold; exits with 1 when anything did not.

#include "tests/host/RandomEditorSession.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

int main (int argc, char** argv)
{
    RandomEditorSession session;
    session.seed = 1;
    session.actions = 8500;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--seed") == 0 && i + 1 < argc)
            session.seed = (unsigned) std::strtoul (argv[++i], nullptr, 10);
        else if (std::strcmp (argv[i], "--count") == 0 && i + 1 < argc)
            session.actions = std::max (1, std::atoi (argv[++i]));
        else if (std::strcmp (argv[i], "--trace") == 0)
            session.trace = true;
        else
        {
            std::fprintf (stderr, "usage: %s [--seed N] [--count ACTIONS] [--trace]   (under an X display, e.g. xvfb-run -a)\n", argv[0]);
            return 2;
        }
    }

    // The session changes presets and settings: it gets a data root of its own, set before any instance.
    char pattern[] = "/tmp/vandrelith-editor-fuzz-XXXXXX";
    if (::mkdtemp (pattern) == nullptr)
        return 1;
    const std::filesystem::path root = pattern;
    ::setenv ("XDG_DATA_HOME", (root / "data").c_str(), 1);
    session.workFolder = root / "work";

    RandomEditorSession::Report report;
    try
    {
        prepareRandomSessionLibrary (root / "data", VANDRELITH_FACTORY_PACK);
        report = session.run (VANDRELITH_PLUGIN_PATH);
    }
    catch (const std::exception& error)
    {
        report.failures.push_back (error.what());
    }
    std::filesystem::remove_all (root);

    std::printf ("Random editor input in a VST2 host: seed %u, %d of %d actions in %.1f s: %.0f actions per second\n",
                 session.seed, report.actionsDone, session.actions, report.seconds,
                 report.seconds > 0.0 ? report.actionsDone / report.seconds : 0.0);
    std::printf ("  the longest single editor idle call: %.1f ms\n", report.longestIdleMs);
    for (const auto& [what, count] : report.counts)
        std::printf ("  %-40s %d\n", what.c_str(), count);

    if (report.failures.empty())
    {
        std::printf ("Everything held: the state chunk read back byte-identical and both instances processed audio.\n");
        return 0;
    }
    for (const auto& failure : report.failures)
        std::printf ("FAILED: %s\n", failure.c_str());
    std::printf ("The last actions:\n");
    for (const auto& action : report.lastActions)
        std::printf ("  %s\n", action.c_str());
    return 1;
}
