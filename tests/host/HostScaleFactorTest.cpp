#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace
{
constexpr int scaleBlockSize = 512;
// Waits end when the editor has settled; a factor of four draws the editor at 4040 x 2764, which a
// busy machine under a sanitizer takes a while to paint.
constexpr int scaleSettleMs = 30000;

/** What HiDPI hosts send when the display's scale changes: the vendor-specific call 'PreS' with
    the value 'AeCs' and the factor as its float argument. */
void sendContentScale (VstHost& host, float factor)
{
    const auto fourCharacters = [] (const char* text)
    {
        return (int) ((uint32_t) (unsigned char) text[0] << 24 | (uint32_t) (unsigned char) text[1] << 16
                      | (uint32_t) (unsigned char) text[2] << 8 | (uint32_t) (unsigned char) text[3]);
    };
    host.dispatch (effVendorSpecific, fourCharacters ("PreS"), fourCharacters ("AeCs"), nullptr, factor);
}

/** The editor size the state chunk keeps ("editorWidth" x "editorHeight"), 0 x 0 when it holds none. */
WindowSize storedEditorSize (VstHost& host)
{
    const auto text = chunkText (host.getChunk());
    const auto number = [&] (const std::string& name)
    {
        const auto at = text.find (name + "=\"");
        return at == std::string::npos ? 0 : std::atoi (text.c_str() + at + name.size() + 2);
    };
    return { number ("editorWidth"), number ("editorHeight") };
}

/** The window around the default editor drawn at a scale: each side to within the pixel the
    framework's rounding may add; exactly the default size at the scale of one. */
bool fitsScale (WindowSize size, float scale)
{
    const auto base = editorFromTheHost::defaultSize;
    if (scale == 1.0f)
        return size == base;
    return std::abs ((float) size.width - (float) base.width * scale) <= 1.0f
        && std::abs ((float) size.height - (float) base.height * scale) <= 1.0f;
}
} // namespace

TEST (HostScaleFactor, everyFactorAHostSendsLeavesTheEditorAtItsOwnSizeDrawnAtAScaleDisplaysUse)
{
    // A factor no display has is refused (the editor keeps its scale) or brought within a half to
    // four; the editor's own size, and so the size the host's project keeps, never changes, and
    // every visit to a scale gives the window of the first visit, however often the factor changes.
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    struct Step
    {
        float sent, drawnAt;
    };
    const struct
    {
        const char* what;
        std::vector<Step> steps;
    } sequences[] = {
        { "round trips", { { 1, 1 }, { 2, 2 }, { 1, 1 }, { 1.5f, 1.5f }, { 1, 1 }, { 1.25f, 1.25f }, { 1, 1 },
                           { 1.25f, 1.25f }, { 1, 1 }, { 1.5f, 1.5f }, { 1.1f, 1.1f }, { 1.75f, 1.75f }, { 1, 1 } } },
        // The framework's wrapper takes every finite factor after an infinite one for the same factor
        // and passes none on: the infinite factor comes last.
        { "factors no display has", { { 0, 1 }, { 1, 1 }, { -1, 1 }, { nan, 1 }, { 2, 2 }, { 0, 2 }, { nan, 2 },
                                      { -infinity, 2 }, { -0.0f, 2 }, { 1, 1 }, { infinity, 1 } } },
        { "a huge factor", { { 25, 4 }, { 1, 1 }, { 1.0e30f, 4 }, { 1, 1 } } },
        { "a tiny factor", { { 0.3f, 0.5f }, { 1, 1 }, { 1.0e-30f, 0.5f }, { 1, 1 } } },
    };

    for (const auto& sequence : sequences)
    {
        SCOPED_TRACE (sequence.what);
        VstHost host (pluginPath());
        host.start (44100.0, scaleBlockSize);
        EditorHostWindow editor (host);
        ASSERT_TRUE (editor.open());
        const auto storedAtOpen = storedEditorSize (host);
        ASSERT_EQ (storedAtOpen, (WindowSize { 1000, 681 }));

        std::map<float, WindowSize> firstVisit;
        for (const auto& [sent, drawnAt] : sequence.steps)
        {
            const auto where = "factor " + std::to_string (sent) + ", drawn at " + std::to_string (drawnAt);
            sendContentScale (host, sent);

            // The framework's own window inside the host's is left out: after a scale change its Linux
            // wrapper sets that window to the new size and at times back to its component's former size.
            const auto settled = [&]
            {
                const auto rect = editor.editorRect();
                return fitsScale (rect, drawnAt) && editor.windowSize() == rect;
            };
            if (! editor.idleUntil (settled, scaleSettleMs))
            {
                ADD_FAILURE() << where << ": editor " << describe (editor.editorRect()) << ", host window "
                              << describe (editor.windowSize()) << ", plug-in window " << describe (editor.pluginWindowSize())
                              << ", stored " << describe (storedEditorSize (host));
                break; // the steps after it start from a wrong window
            }

            const auto size = editor.editorRect();
            const auto [visit, first] = firstVisit.try_emplace (drawnAt, size);
            if (! first)
                EXPECT_EQ (size, visit->second) << where << ": " << describe (size) << " now, " << describe (visit->second) << " before";

            EXPECT_EQ (storedEditorSize (host), storedAtOpen) << where << ": stored " << describe (storedEditorSize (host));
        }

        EXPECT_TRUE (editor.idleUntil ([&] { return editorFromTheHost::showsTheEditor (editor.capture()); }, scaleSettleMs))
            << "the editor does not show after the last factor";
    }
}
