#include "EditorTestSupport.h"
#include "PrivateXServer.h"
#include "bench/ResidentMemory.h"
#include "tests/support/SanitizerBuild.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>

#include <algorithm>

namespace
{
constexpr int editorBlockSize = 512;
constexpr int editorSettleMs = 120000; // the most any wait for the editor may take (a busy machine, valgrind); it ends when the editor is there

/** A host running the plug-in with the editor open in its window. */
struct HostWithEditor
{
    VstHost host { pluginPath() };
    EditorHostWindow editor { host };

    explicit HostWithEditor (int screenX = 0, int screenY = 0)
    {
        host.start (44100.0, editorBlockSize);
        if (! editor.open (screenX, screenY) || ! editor.idleUntil ([this] { return editor.editorHasPainted(); }, editorSettleMs))
            throw std::runtime_error ("the plug-in did not open its editor");
    }
};

bool settledAt (EditorHostWindow& editor, WindowSize size)
{
    return editor.editorRect() == size && editor.windowSize() == size && editor.pluginWindowSize() == size;
}

/** "Compression Style" picks a ready-made compressor setting; the editor writes that style's ratio
    (the link lives in the editor and runs on the thread that idles it). */
struct CompressionStyle
{
    int style = -1, ratio = -1;

    explicit CompressionStyle (VstHost& host)
        : style (parameterIndex (host, "Compression Style")), ratio (parameterIndex (host, "Compression Ratio"))
    {
    }

    static constexpr float punch = 1.0f / 3.0f; // the second of four choices
    static constexpr const char* punchRatio = "4.0";

    std::string ratioText (VstHost& host) const { return host.dispatchString (effGetParamDisplay, ratio); }
};

size_t heapInUse()
{
    const auto info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace

TEST (EditorHost, opensAtItsStoredSizeAndShowsTheEditorInTheHostsWindow)
{
    VstHost host (pluginPath());
    EditorHostWindow editor (host);

    EXPECT_EQ (editor.editorRect(), editorFromTheHost::defaultSize) << "before opening";
    ASSERT_TRUE (editor.open());

    // The editor covers the host's black window once it has painted.
    const auto painted = editor.idleUntil ([&]
    {
        return editorFromTheHost::showsTheEditor (editor.capture());
    }, editorSettleMs);

    const auto pixels = editor.capture();
    keepCapture (pixels, "editor-default-size");
    EXPECT_TRUE (painted) << "share of the editor's background: " << pixels.shareNear (editorFromTheHost::backgroundColour, 3)
                          << ", of black: " << pixels.shareNear (0x000000, 0);
    EXPECT_GT (pixels.shareNear (0xffffff, 48), 0.0) << "no light pixels: the editor drew nothing on its background";

    EXPECT_TRUE (settledAt (editor, editorFromTheHost::defaultSize))
        << "editor " << describe (editor.editorRect()) << ", host window " << describe (editor.windowSize())
        << ", plug-in window " << describe (editor.pluginWindowSize());
}

TEST (EditorHost, takesTheAllowedSizeNearestToWhatTheHostGivesItAndAsksTheHostForIt)
{
    // The host resizes its window and the plug-in's; the editor keeps the 1000 : 681 aspect within
    // its limits (the width decides) and asks the host for that size.
    HostWithEditor running;
    auto& editor = running.editor;
    for (const auto& [request, expected] : editorFromTheHost::hostRequests)
    {
        // A resize the plug-in still held from the previous request can land after the host's and
        // undo it on a slow machine; a host then resizes again, as this one does (three times at most).
        const auto settled = [&] { return settledAt (editor, expected) && editor.lastSizeRequest() == expected; };
        for (int attempt = 0; attempt < 3 && ! settled(); ++attempt)
        {
            editor.requestSize (request);
            editor.idleUntil (settled, editorSettleMs / 3);
        }
        EXPECT_TRUE (settled())
            << "asked for " << describe (request) << ": editor " << describe (editor.editorRect()) << ", host window "
            << describe (editor.windowSize()) << ", plug-in window " << describe (editor.pluginWindowSize())
            << ", last request to the host " << describe (editor.lastSizeRequest());
    }
}

TEST (EditorHost, hostAutomationWhileTheEditorIsOpenReachesTheParameters)
{
    // The same automation reaches a second instance without an editor: the open editor must neither
    // lose nor change a value. The compressor values that a style writes are left out (next test).
    const std::string styledByTheEditor[] = { "Compression Style", "Compression Ratio", "Compression Attack",
                                              "Compression Release", "Compression Detection", "Compression Auto Makeup" };

    HostWithEditor running;
    VstHost reference (pluginPath()), untouched (pluginPath());
    reference.start (44100.0, editorBlockSize);
    auto& host = running.host;

    std::vector<int> automated;
    for (int i = 0; i < host.numParameters(); ++i)
        if (std::find (std::begin (styledByTheEditor), std::end (styledByTheEditor), host.dispatchString (effGetParamName, i))
            == std::end (styledByTheEditor))
            automated.push_back (i);
    ASSERT_EQ (automated.size(), (size_t) host.numParameters() - std::size (styledByTheEditor));

    {
        AudioThread audio (host, editorBlockSize);
        std::atomic<bool> automationDone { false };
        std::thread automation ([&]
        {
            for (int pass = 1; pass <= 3; ++pass)
                for (auto index : automated)
                {
                    const auto value = (float) ((index * 37 + pass * 11) % 100) / 99.0f;
                    host.setParameter (index, value);
                    reference.setParameter (index, value);
                }
            automationDone = true;
        });

        running.editor.idleUntil ([&] { return automationDone.load(); }, 60000);
        automation.join();
        running.editor.idleFor (100); // whatever the editor does in answer has happened
    }

    int moved = 0;
    for (auto index : automated)
    {
        const auto name = host.dispatchString (effGetParamName, index);
        EXPECT_EQ (host.getParameter (index), reference.getParameter (index)) << name;
        EXPECT_EQ (host.dispatchString (effGetParamDisplay, index), reference.dispatchString (effGetParamDisplay, index)) << name;
        moved += host.dispatchString (effGetParamDisplay, index) != untouched.dispatchString (effGetParamDisplay, index) ? 1 : 0;
    }
    EXPECT_GT (moved, (int) automated.size() / 2) << "the automation left most parameters where they were";
}

TEST (EditorHost, aStyleTheHostAutomatesWhileTheEditorIsOpenSetsTheCompressor)
{
    HostWithEditor running;
    auto& host = running.host;
    const CompressionStyle compression (host);
    ASSERT_GE (compression.style, 0);
    ASSERT_GE (compression.ratio, 0);

    AudioThread audio (host, editorBlockSize);
    std::thread automation ([&] { host.setParameter (compression.style, CompressionStyle::punch); });
    automation.join();

    EXPECT_TRUE (running.editor.idleUntil ([&] { return compression.ratioText (host) == CompressionStyle::punchRatio; }, editorSettleMs))
        << "ratio " << compression.ratioText (host);
}

TEST (EditorHost, closesAndReopensAHundredTimesWithoutGrowingMemory)
{
    // Long for a test (about 2 s): the cycles are what shows a leak of a few kilobytes per editor.
    // A leak grows the heap in each half of the run alike; a cache the process fills once (glyphs,
    // a message still queued on a loaded machine) shows as a single step in one half only.
    // The sanitizers' own allocators make the heap figure meaningless there: a few cycles look for faults.
    constexpr int warmUpCycles = 5, cyclesPerHalf = test_support::sanitizerBuild ? 5 : 50;
    constexpr size_t toleranceBytesPerHalf = 128 * 1024;

    VstHost host (pluginPath());
    host.start (44100.0, editorBlockSize);
    EditorHostWindow editor (host, 250); // idled faster than hosts do, to reach each first paint sooner

    const auto cycle = [&]
    {
        ASSERT_TRUE (editor.open());
        EXPECT_TRUE (editor.idleUntil ([&] { return editor.editorHasPainted(); }, editorSettleMs));
        editor.close();
    };

    for (int i = 0; i < warmUpCycles; ++i)
        cycle();

    const auto residentBefore = resident_kib();
    size_t heap[3] = { heapInUse(), 0, 0 };
    for (int half = 1; half <= 2; ++half)
    {
        for (int i = 0; i < cyclesPerHalf; ++i)
            cycle();
        heap[half] = heapInUse();
    }

    const auto grewBy = [&] (int half) { return (long) heap[half] - (long) heap[half - 1]; };
    EXPECT_FALSE (grewBy (1) > (long) toleranceBytesPerHalf && grewBy (2) > (long) toleranceBytesPerHalf)
        << "heap grew by " << grewBy (1) / 1024 << " KiB, then " << grewBy (2) / 1024 << " KiB, over "
        << cyclesPerHalf << " cycles each; resident memory by " << resident_kib() - residentBefore << " KiB";
}

TEST (EditorHost, theFirstFrameOfEveryOpeningShowsTheWholeEditorHoweverTheHostShowsItsWindow)
{
    // Hosts show their window before opening the editor in it, right after, or once they have idled
    // it for a while (what the editor draws before then goes nowhere): whichever, the first frame
    // that shows anything of the editor shows all of it, never the live views alone on black.
    using Showing = EditorHostWindow::Showing;
    const struct
    {
        const char* what;
        Showing showing;
        int idlesBeforeShowing;
    } orders[] = {
        { "shown before opening", Showing::beforeOpening, 0 },
        { "shown right after opening", Showing::afterOpening, 0 },
        { "shown after one idle", Showing::onShow, 1 },
        { "shown after three idles", Showing::onShow, 3 },
        { "shown as hosts do, on the screen", Showing::asHostsDo, 0 },
    };
    constexpr int reopenings = test_support::sanitizerBuild ? 3 : 8; // the sanitizers' builds take a few

    // Windows of tests running beside this one on a shared display may cover the editor's window and
    // blacken its captures: this process gets a display of its own before anything opens one.
    static PrivateXServer ownDisplay (PrivateXServer::WindowManager::none);
    ::setenv ("DISPLAY", ownDisplay.name().c_str(), 1);

    VstHost host (pluginPath());
    host.start (44100.0, editorBlockSize);
    EditorHostWindow editor (host);
    AudioThread audio (host, editorBlockSize); // the live views draw between the editor's full frames

    for (const auto& order : orders)
        for (int opening = 1; opening <= reopenings; ++opening)
        {
            const auto where = std::string (order.what) + ", opening " + std::to_string (opening);
            ASSERT_TRUE (editor.open (0, 0, order.showing)) << where;
            for (int idle = 0; idle < order.idlesBeforeShowing; ++idle)
                editor.idleFor (16);
            editor.show();

            // Until then the window shows the host's black or the background it is filled with.
            WindowPixels first;
            const auto drawn = editor.idleUntil ([&]
            {
                first = editor.capture();
                return first.shareNear (0x000000, 8) + first.shareNear (editorFromTheHost::backgroundColour, 0) < 1.0;
            }, editorSettleMs);
            keepCapture (first, "editor-first-frame");
            EXPECT_TRUE (drawn) << where << ": nothing drawn";
            // The frame's thin black surround too: live views alone on the background would lack it.
            EXPECT_TRUE (editorFromTheHost::showsTheEditor (first) && first.shareNear (0x000000, 0) > 0.01)
                << where << ": black " << first.shareNear (0x000000, 0) << ", background "
                << first.shareNear (editorFromTheHost::backgroundColour, 3);
            editor.close();
        }
}

TEST (EditorHost, twoInstancesEditorsOpenAtOnceStayIndependent)
{
    HostWithEditor first (0, 0);
    HostWithEditor second (200, 150);
    const CompressionStyle firstCompression (first.host), secondCompression (second.host);
    const auto secondRatio = secondCompression.ratioText (second.host);

    const auto idleBoth = [&] (int ms)
    {
        first.editor.idleFor (ms / 2);
        second.editor.idleFor (ms / 2);
    };

    // A size and a style for the first leave the second as it was.
    const WindowSize resized { 1200, 821 }; // an allowed size
    first.editor.requestSize (resized);
    first.host.setParameter (firstCompression.style, CompressionStyle::punch);
    EXPECT_TRUE (first.editor.idleUntil ([&] { return settledAt (first.editor, resized)
                                                      && firstCompression.ratioText (first.host) == CompressionStyle::punchRatio; }, editorSettleMs));
    idleBoth (100);
    EXPECT_TRUE (settledAt (second.editor, editorFromTheHost::defaultSize)) << describe (second.editor.editorRect());
    EXPECT_EQ (secondCompression.ratioText (second.host), secondRatio);

    // The second editor keeps working after the first has closed.
    first.editor.close();
    second.host.setParameter (secondCompression.style, CompressionStyle::punch);
    EXPECT_TRUE (second.editor.idleUntil ([&] { return secondCompression.ratioText (second.host) == CompressionStyle::punchRatio; }, editorSettleMs))
        << "ratio " << secondCompression.ratioText (second.host);
    EXPECT_TRUE (settledAt (second.editor, editorFromTheHost::defaultSize));
}

TEST (EditorHost, aGearClickOpensTheCalibrationPageAndTheSettingsSwitchTheTheme)
{
    using namespace editorFromTheHost;
    HostWithEditor running;
    auto& editor = running.editor;

    // Each step waits for what the previous one shows, never for a time: the tests share the machine
    // and the display with others, so any time can be too short.
    const auto pageArea = [] (const WindowPixels& before, const WindowPixels& after) { return changedShare (before, after, 640, 50, 1000, 290); };
    auto before = editor.capture();
    ASSERT_TRUE (editor.idleUntil ([&]
                                   {
                                       const auto now = editor.capture();
                                       const auto still = pageArea (before, now) < 0.01;
                                       before = now;
                                       return still;
                                   }, editorSettleMs)) << "the editor never came to rest";

    // The sub layer cell's gear: its page covers the right of the spectrum.
    editor.click (subLayerGear.x, subLayerGear.y);
    EXPECT_TRUE (editor.idleUntil ([&] { return pageArea (before, editor.capture()) > 0.1; }, editorSettleMs))
        << "changed: " << pageArea (before, editor.capture());
    keepCapture (editor.capture(), "editor-calibration-page");

    // The header's gear opens the settings; "LIGHT" switches the whole editor to the light theme.
    const auto [left, top, right, bottom] = settingsRowsArea;
    const auto withoutSettings = editor.capture();
    editor.click (settingsGear.x, settingsGear.y);
    ASSERT_TRUE (editor.idleUntil ([&] { return changedShare (withoutSettings, editor.capture(), left, top, right, bottom) > 0.08; }, editorSettleMs))
        << "the settings did not open: " << changedShare (withoutSettings, editor.capture(), left, top, right, bottom);
    keepCapture (editor.capture(), "editor-settings");
    editor.click (lightThemeButton.x, lightThemeButton.y);
    EXPECT_TRUE (editor.idleUntil ([&] { return editor.capture().shareNear (0xf5f5f5, 12) > 0.2; }, editorSettleMs))
        << "light share: " << editor.capture().shareNear (0xf5f5f5, 12);
    keepCapture (editor.capture(), "editor-light-theme");
}

TEST (EditorHost, closingTheEditorWhileTheNoteOfTheUnavailablePitchButtonShowsLeavesTheHostRunning)
{
    // With MIDI pitch on, the header's pitch button only explains itself: the pointer resting on it
    // (tooltips off) shows a note under it. The note is the editor's own and closes with it, whatever
    // the host's side of the window holds. Closing it wrongly aborts the whole host.
    using namespace editorFromTheHost;
    VstHost host (pluginPath());
    host.start (44100.0, editorBlockSize);
    const auto midiInput = parameterIndex (host, "Auto Pitch MIDI Input");
    ASSERT_GE (midiInput, 0);
    host.setParameter (midiInput, 1.0f);
    EditorHostWindow editor (host);

    const auto [left, top, right, bottom] = pitchNoteArea;
    const auto noteArea = [&] (const WindowPixels& before, const WindowPixels& after) { return changedShare (before, after, left, top, right, bottom, 12); };

    for (int cycle = 0; cycle < 4; ++cycle)
    {
        SCOPED_TRACE ("cycle " + std::to_string (cycle));
        ASSERT_TRUE (editor.open());
        auto withoutNote = editor.capture();
        ASSERT_TRUE (editor.idleUntil ([&]
                                       {
                                           const auto now = editor.capture();
                                           const auto still = showsTheEditor (now) && noteArea (withoutNote, now) < 0.01;
                                           withoutNote = now;
                                           return still;
                                       }, editorSettleMs)) << "the editor never came to rest";

        // The header takes the mode at its next tick: the pointer leaves and rests on the button again
        // until the note shows.
        const auto shown = editor.idleUntil ([&]
                                             {
                                                 editor.movePointer (productLogo.x, productLogo.y);
                                                 editor.movePointer (pitchButton.x, pitchButton.y);
                                                 return noteArea (withoutNote, editor.capture()) > 0.5;
                                             }, editorSettleMs);
        keepCapture (editor.capture(), "editor-pitch-note");
        EXPECT_TRUE (shown) << "changed under the button: " << noteArea (withoutNote, editor.capture());

        editor.close();
    }

    EXPECT_EQ (host.getParameter (midiInput), 1.0f) << "the host and its plug-in live on";
}

TEST (EditorHost, aHugeOrTinySizeTheHostImposesNeverReachesTheEditor)
{
    // The editor takes its allowed size inside the call that hands it the host's size: it never lays
    // its views out, paints them or asks the host for a size outside its rules (drawn at 16000 x 12000
    // they stalled the host for seconds), and the framework's window around it never draws a frame of
    // the host's size (at 32000 x 32000 that crashed the host). The sanitizers' builds try a smaller huge size.
    using namespace editorFromTheHost;
    const WindowSize huge = test_support::sanitizerBuild ? WindowSize { 4000, 3000 } : WindowSize { 32000, 32000 };
    const HostRequest requests[] = { { huge, maximumSize }, { { 1, 1 }, minimumSize } };
    const auto allowed = [] (WindowSize size)
    {
        return size.width >= minimumSize.width && size.width <= maximumSize.width && size.height >= minimumSize.height
            && size.height <= maximumSize.height;
    };

    HostWithEditor running;
    auto& editor = running.editor;
    for (const auto& [request, expected] : requests)
    {
        editor.requestSize (request);
        EXPECT_TRUE (editor.idleUntil ([&] { return settledAt (editor, expected) && editor.lastSizeRequest() == expected; }, editorSettleMs))
            << "asked for " << describe (request) << ": editor " << describe (editor.editorRect()) << ", host window "
            << describe (editor.windowSize()) << ", last request to the host " << describe (editor.lastSizeRequest());

        for (const auto& size : editor.sizesRequested())
            EXPECT_TRUE (allowed (size)) << "host imposed " << describe (request) << ", the plug-in asked for " << describe (size);
    }

    EXPECT_TRUE (editor.idleUntil ([&] { return showsTheEditor (editor.capture()); }, editorSettleMs));
}
