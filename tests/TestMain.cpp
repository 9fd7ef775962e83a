#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

// Every test run gets its own data root, so no test ever reads or writes the real home.
static std::filesystem::path makeTemporaryDataHome()
{
    char pattern[] = "/tmp/vandrelith-tests-XXXXXX";
    const auto* folder = ::mkdtemp (pattern);
    if (folder == nullptr)
        std::abort();
    ::setenv ("XDG_DATA_HOME", folder, 1);
    return folder;
}

int main (int argc, char** argv)
{
    const auto dataHome = makeTemporaryDataHome();
    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    std::error_code ignored;
    std::filesystem::remove_all (dataHome, ignored);
    return result;
}
