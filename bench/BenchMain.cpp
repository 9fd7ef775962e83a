/*
 * Runs one report chosen by a "--name=value" option or, without one, the registered benchmarks.
 * The data folder is redirected before JUCE starts, and the program's own options are taken out
 * first so that the benchmark library does not reject them. If several reports are asked for, the
 * first branch in main wins.
 */
#include "ArchiveCancelTable.h"
#include "ArchiveStallTable.h"
#include "LibraryAtScaleTable.h"
#include "support/ChunkFuzz.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>

namespace
{
/** The value of "--name=value" among the arguments, which it then removes. */
std::optional<long> takeOption (int& argc, char** argv, const char* name)
{
    const auto prefixLength = std::strlen (name);
    for (int i = 1; i < argc; ++i)
    {
        // The "=" must follow the name directly, so a longer option with the same beginning is
        // left alone.
        if (std::strncmp (argv[i], name, prefixLength) != 0 || argv[i][prefixLength] != '=')
            continue;

        // Text that is not a number gives 0, and the option still counts as given.
        const auto value = std::strtol (argv[i] + prefixLength + 1, nullptr, 10);
        // Later arguments move down one place: "bench --fuzz-chunks=10 --x" becomes "bench --x".
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        return value;
    }
    return std::nullopt;
}

/** --fuzz-chunks=N [--fuzz-seed=S]: the tests' chunk fuzz, N chunks long; fails on any fault. */
int runChunkFuzz (long chunks, unsigned seed)
{
    const auto report = chunk_fuzz::run ((int) chunks, seed);
    std::cout << chunk_fuzz::describe (report);
    return report.totalFaults == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    // Every processor writes its INIT preset at start-up: keep that out of the real home.
    const auto dataHome = juce::File::createTempFile ("vandrelith-bench-data");
    // createTempFile only picks an unused name, so the folder has to be made here.
    dataHome.createDirectory();
    ::setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);

    const auto libraryTable = takeOption (argc, argv, "--library-table");
    const auto archiveStalls = takeOption (argc, argv, "--archive-stalls");
    const auto archiveCancel = takeOption (argc, argv, "--archive-cancel");
    const auto fuzzChunks = takeOption (argc, argv, "--fuzz-chunks");
    const auto fuzzSeed = takeOption (argc, argv, "--fuzz-seed");
    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        if (libraryTable)
        {
            result = runLibraryAtScaleTable ((int) *libraryTable);
        }
        else if (archiveStalls)
        {
            result = runArchiveStallTable ((int) *archiveStalls);
        }
        else if (archiveCancel)
        {
            result = runArchiveCancelTable ((int) *archiveCancel);
        }
        else if (fuzzChunks)
        {
            result = runChunkFuzz (*fuzzChunks, (unsigned) fuzzSeed.value_or (1));
        }
        else
        {
            benchmark::Initialize (&argc, argv);
            // Any argument left over stops the run before a benchmark starts and makes the exit
            // code 1.
            if (benchmark::ReportUnrecognizedArguments (argc, argv))
                result = 1;
            else
                benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
        }
    }

    // JUCE has shut down with the scope above, so the folder is removed after its last use.
    dataHome.deleteRecursively();
    return result;
}
