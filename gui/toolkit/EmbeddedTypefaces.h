#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace vandrelith
{
/** The editor's 13 embedded faces, in the look-and-feel's slot order: Inter Regular, Medium,
    SemiBold, Bold, ExtraBold; JetBrains Mono Regular to ExtraBold; Cousine Regular and Bold;
    Bricolage Grotesque SemiBold. */
struct EmbeddedTypefaces
{
    static constexpr int numFaces = 13;

    struct Face
    {
        const char* name;
        const void* data;
        size_t size;
    };

    static const std::array<Face, numFaces>& faces();

    /** Loads one face, which draws the characters it lacks from the system's faces (a user's names
        in any script). Data that does not hold a usable face gives the system's default sans-serif
        face instead, and a log line once per face name, so a damaged font never takes a host down. */
    static juce::Typeface::Ptr load (const Face& face);

    using Loaded = std::array<juce::Typeface::Ptr, numFaces>;

    /** Every face, loaded once for the whole process (every editor shares them): by the first caller,
        or by loadInBackground, whose end a caller then waits for. Message thread, or that thread. */
    static const Loaded& shared();

    /** Loads the faces (and with them the framework's index of the system's fonts, which it builds
        with its first typeface: a tenth of a second to seconds) on a thread of its own, so that the
        host's first editor call need not. Call before anything of the process makes a typeface
        (the framework's font index is not made for two threads); the thread ends once they are
        loaded, and is waited for when the library unloads. Calls after the first do nothing. */
    static void loadInBackground();

    /** Waits until loadInBackground's thread has ended, if it ran: before the framework shuts down
        (it deletes its font index then), however soon after loading a host closes the plug-in. */
    static void waitForBackgroundLoad();
};
} // namespace vandrelith
