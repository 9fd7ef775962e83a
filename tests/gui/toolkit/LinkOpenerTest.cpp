/*
 * Installs link handlers in nested scopes and records which one receives each URL. The innermost
 * handler wins while it lives, and its end brings back the one before.
 */
#include "gui/toolkit/LinkOpener.h"

#include <gtest/gtest.h>

using vandrelith::LinkOpener;

TEST (LinkOpener, linksGoToTheInstalledOpenerUntilItIsRemoved)
{
    // Both lists are declared outside the blocks because the handlers hold them by reference.
    juce::StringArray outer, inner;
    {
        const LinkOpener::ScopedReplacement first ([&outer] (const juce::URL& url) { outer.add (url.toString (false)); });
        LinkOpener::open (juce::URL ("https://example.com/a"));
        {
            const LinkOpener::ScopedReplacement second ([&inner] (const juce::URL& url) { inner.add (url.toString (false)); });
            LinkOpener::open (juce::URL ("https://example.com/b"));
        }
        LinkOpener::open (juce::URL ("https://example.com/c"));
    }

    EXPECT_EQ (outer, juce::StringArray ({ "https://example.com/a", "https://example.com/c" }));
    EXPECT_EQ (inner, juce::StringArray ({ "https://example.com/b" }));

    // Back to the default: replacing now hands back an empty function.
    const auto previous = LinkOpener::replace (nullptr);
    EXPECT_EQ (previous, nullptr);
}
