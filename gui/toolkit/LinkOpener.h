#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vandrelith
{
/** Opens web links for the whole process. By default a link opens in the system's web browser on a
    short-lived thread of its own, because starting the browser can take a while and must never hold
    up the message thread. Tests replace the opener with a recorder. */
struct LinkOpener
{
    using Function = std::function<void (const juce::URL&)>;

    /** Hands the link to the current opener; nothing is reported either way. */
    static void open (const juce::URL& url);

    /** Installs an opener and returns the one it replaces; an empty function restores the default. */
    static Function replace (Function opener);

    /** The system's web browser, on its own thread. */
    static void openInDefaultBrowser (const juce::URL& url);

    /** Installs an opener for its own lifetime. */
    struct ScopedReplacement
    {
        explicit ScopedReplacement (Function opener) : previous (replace (std::move (opener))) {}
        ~ScopedReplacement() { replace (std::move (previous)); }

        Function previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedReplacement)
    };
};
} // namespace vandrelith
