/*
 * Pins down which folder the plug-in's data goes to, given the two environment variables that
 * decide it. The tests put values into the real process environment through a scoped guard, ask
 * for the root and compare it with a path written out by hand. The guards nest, so the variables
 * return to their old values in reverse order of setting. Because the environment belongs to the
 * whole process, these tests must not run beside threads that read or change it.
 */
#include "processor/DataPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <optional>
#include <string>

namespace
{
/** Sets or unsets an environment variable for its lifetime and puts the old value back after. */
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* variableName, std::optional<std::string> value) : name (variableName)
    {
        // The text is copied before the variable changes, since setenv and unsetenv may invalidate
        // the pointer getenv returned. A variable that was unset leaves this empty, so the
        // destructor unsets it again instead of leaving an empty one.
        if (const auto* old = std::getenv (name))
            previous = old;

        if (value)
            ::setenv (name, value->c_str(), 1);
        else
            ::unsetenv (name);
    }

    ~ScopedEnvironmentVariable()
    {
        if (previous)
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

    ScopedEnvironmentVariable (const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator= (const ScopedEnvironmentVariable&) = delete;

private:
    // Not a copy: the string passed in must outlive the guard, as the literals used here do.
    const char* name;
    std::optional<std::string> previous;
};
} // namespace

TEST (DataPaths, theRootFollowsAnAbsoluteXdgDataHomeAndOtherwiseFallsBackToTheHomeShareFolder)
{
    // A made-up home: the helper only computes paths, and the expectation must not depend on the real one.
    const std::string home = "/nonexistent-vandrelith-home";
    const auto fallback = home + "/.local/share/ZORV Audio";

    struct Case { const char* name; std::optional<std::string> xdgDataHome; std::string expectedRoot; };
    const Case cases[] = {
        { "absolute", "/tmp/vandrelith-xdg", "/tmp/vandrelith-xdg/ZORV Audio" },
        { "absolute with a trailing slash", "/tmp/vandrelith-xdg/", "/tmp/vandrelith-xdg/ZORV Audio" },
        { "unset", std::nullopt, fallback },
        { "empty", "", fallback },
        { "relative", "relative/data", fallback },
        { "relative to the current folder", "./data", fallback },
        { "home-relative (no shell expansion)", "~/data", fallback },
        { "not UTF-8 (no path made of it would open the folder)", "/tmp/caf\xe9 \xc0\x80", fallback },
    };

    const ScopedEnvironmentVariable fakeHome ("HOME", home);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ScopedEnvironmentVariable xdg ("XDG_DATA_HOME", c.xdgDataHome);

        const auto root = vandrelith::DataPaths::makerRoot();
        EXPECT_EQ (root.getFullPathName().toStdString(), c.expectedRoot);
        EXPECT_EQ (vandrelith::DataPaths::presetsFolder ("Vandrelith"), root.getChildFile ("presets/Vandrelith"));
        EXPECT_EQ (vandrelith::DataPaths::settingsFolder ("Vandrelith"), root.getChildFile ("settings/Vandrelith"));
    }
}

TEST (DataPaths, aHomeWhoseNameIsNotUtf8GivesWayToTheAccountsHome)
{
    // With this variable unset, the home folder alone decides the result.
    const ScopedEnvironmentVariable xdg ("XDG_DATA_HOME", std::nullopt);
    const auto* account = ::getpwuid (::getuid());
    ASSERT_NE (account, nullptr);

    // A lone 0xE9 opens a three-byte UTF-8 sequence that never comes, and 0xC0 occurs in no valid
    // UTF-8. The last entry is plain ASCII but not absolute, and must give way too.
    for (const auto* home : { "/home/caf\xe9", "/home/\xc0 la carte", "relative" })
    {
        const ScopedEnvironmentVariable fakeHome ("HOME", std::string (home));
        EXPECT_EQ (vandrelith::DataPaths::makerRoot().getFullPathName().toStdString(),
                   std::string (account->pw_dir) + "/.local/share/ZORV Audio");
    }
}
