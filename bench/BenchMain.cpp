#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    // Every processor writes its INIT preset at start-up: keep that out of the real home.
    const auto dataHome = juce::File::createTempFile ("vandrelith-bench-data");
    dataHome.createDirectory();
    ::setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);

    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);
        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    dataHome.deleteRecursively();
    return 0;
}
