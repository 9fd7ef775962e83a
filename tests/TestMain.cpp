#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig leaks a few hundred bytes of its own while it loads the system's configuration, once a
// process (a program that only substitutes one pattern shows it); tests that draw characters the
// embedded fonts lack ask it for a font.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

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
