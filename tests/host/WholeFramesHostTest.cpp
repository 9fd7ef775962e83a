#include "EditorTestSupport.h"
#include "PrivateXServer.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int wholeFramesBlockSize = 512;
constexpr int settleTimeoutMs = 60000; // the most any wait may take; it ends once what it waits for shows

// The editors take their turns one after another, and a whole paint takes many times longer under a
// sanitizer or on a loaded machine: after the last change the test waits until each editor shows the
// picture it showed of that state before (at most settleTimeoutMs), then checks that it is whole and
// current. How soon that comes is a figure for a benchmark, not a bound for a test.

/** The box around the pixels in which two pictures of one size differ. */
std::string whereTheyDiffer (const WindowPixels& a, const WindowPixels& b)
{
    if (a.width != b.width || a.height != b.height)
        return " sizes differ";
    int left = a.width, top = a.height, right = -1, bottom = -1;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at (x, y) != b.at (x, y))
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
    char colours[64] = {};
    if (right >= 0)
        std::snprintf (colours, sizeof (colours), ", #%06x against #%06x", a.at (left, top), b.at (left, top));
    return " (" + std::to_string (left) + ", " + std::to_string (top) + ") to (" + std::to_string (right) + ", " + std::to_string (bottom) + ")" + colours;
}

size_t pixelsThatDiffer (const WindowPixels& a, const WindowPixels& b);

/** Editors of one process in windows side by side, idled round by round from one thread as a
    host's UI thread does, with a frame budget that fits one editor's paint: they take turns. */
struct BusyEditors
{
    explicit BusyEditors (int count)
    {
        // The pointer away from every editor: a hovered plot fades curves in and out.
        X11Display pointer;
        ::XWarpPointer (pointer.get(), 0, DefaultRootWindow (pointer.get()), 0, 0, 0, 0, 2500, 1550);
        ::XSync (pointer.get(), False);

        for (int i = 0; i < count; ++i)
            openAnother ([] (VstHost&) {});
    }

    /** Starts another instance, lets the host do what it likes to it, and opens its editor. */
    void openAnother (const std::function<void (VstHost&)>& beforeOpening)
    {
        const auto i = (int) windows.size();
        hosts.push_back (std::make_unique<VstHost> (pluginPath()));
        hosts.back()->start (44100.0, wholeFramesBlockSize);
        beforeOpening (*hosts.back());
        windows.push_back (std::make_unique<EditorHostWindow> (*hosts.back()));
        if (! windows.back()->open (1020 * (i % 2), 700 * (i / 2)))
            throw std::runtime_error ("the plug-in did not open its editor");
    }

    /** One round of the host's loop: every editor's events and idle call. */
    void idleRound()
    {
        for (auto& window : windows)
            window->idleOnce();
        std::this_thread::sleep_for (std::chrono::milliseconds (16));
    }

    /** Idles until every window shows the picture given for it, or for the time given. */
    void idleUntilShowing (const std::vector<WindowPixels>& pictures, int milliseconds)
    {
        for (const auto start = std::chrono::steady_clock::now();
             std::chrono::steady_clock::now() - start < std::chrono::milliseconds (milliseconds);)
        {
            idleRound();
            auto all = true;
            for (size_t i = 0; i < windows.size() && all; ++i)
                all = pixelsThatDiffer (windows[i]->capture(), pictures[i]) == 0;
            if (all)
                return;
        }
    }

    /** Idles until no window shows the picture given for it any more, or for the time given: a
        change held for a later idle call (a busy editor waits for its turn) has reached the screen. */
    void idleUntilEachDiffersFrom (const std::vector<WindowPixels>& pictures, int milliseconds)
    {
        for (const auto start = std::chrono::steady_clock::now();
             std::chrono::steady_clock::now() - start < std::chrono::milliseconds (milliseconds);)
        {
            idleRound();
            auto all = true;
            for (size_t i = 0; i < windows.size() && all; ++i)
                all = pixelsThatDiffer (windows[i]->capture(), pictures[i]) > 0;
            if (all)
                return;
        }
    }

    /** Idles until every window shows the same picture for half a second: what it settles at. */
    std::vector<WindowPixels> settled()
    {
        const auto count = windows.size();
        std::vector<WindowPixels> last (count);
        auto stillSince = std::chrono::steady_clock::now();
        for (const auto start = stillSince; std::chrono::steady_clock::now() - start < std::chrono::milliseconds (settleTimeoutMs);)
        {
            idleRound();
            auto same = true;
            for (size_t i = 0; i < count; ++i)
            {
                auto now = windows[i]->capture();
                if (last[i].rgb.empty() || pixelsThatDiffer (now, last[i]) > 0)
                {
                    same = false;
                    lastChange = "editor " + std::to_string (i) + ":" + whereTheyDiffer (now, last[i]);
                }
                last[i] = std::move (now);
            }
            if (! same)
                stillSince = std::chrono::steady_clock::now();
            else if (std::chrono::steady_clock::now() - stillSince > std::chrono::milliseconds (500))
                return last;
        }
        throw std::runtime_error ("the editors never came to rest; the last change: " + lastChange);
    }

    /** What each editor paints of all of itself now: its window exposed whole, as when uncovered. */
    std::vector<WindowPixels> fullRepaints()
    {
        for (auto& window : windows)
            window->exposeWhole();
        return settled();
    }

    void setEverywhere (const std::vector<std::pair<int, float>>& values)
    {
        for (auto& host : hosts)
            for (const auto& [index, value] : values)
                host->setParameter (index, value);
    }

    std::vector<std::unique_ptr<VstHost>> hosts;
    std::vector<std::unique_ptr<EditorHostWindow>> windows;
    std::string lastChange;
};

/** The areas in which two pictures differ, each a 4-connected set of differing pixels; tiny ones
    (anti-aliased specks) are left out. */
std::vector<std::vector<size_t>> areasThatDiffer (const WindowPixels& a, const WindowPixels& b)
{
    const auto w = a.width, h = a.height;
    std::vector<char> seen (a.rgb.size(), 0);
    std::vector<std::vector<size_t>> areas;
    for (size_t start = 0; start < a.rgb.size(); ++start)
    {
        if (seen[start] || a.rgb[start] == b.rgb[start])
            continue;

        std::vector<size_t> area, stack { start };
        seen[start] = 1;
        while (! stack.empty())
        {
            const auto p = stack.back();
            stack.pop_back();
            area.push_back (p);
            const auto x = (int) (p % (size_t) w), y = (int) (p / (size_t) w);
            const int dx[] = { 1, -1, 0, 0 }, dy[] = { 0, 0, 1, -1 };
            for (int k = 0; k < 4; ++k)
            {
                const auto nx = x + dx[k], ny = y + dy[k];
                if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                    continue;
                const auto q = (size_t) ny * (size_t) w + (size_t) nx;
                if (! seen[q] && a.rgb[q] != b.rgb[q])
                {
                    seen[q] = 1;
                    stack.push_back (q);
                }
            }
        }
        if (area.size() >= 40)
            areas.push_back (std::move (area));
    }
    return areas;
}

/** An area that shows part of one state and part of the other: a picture made of two moments. */
std::string tornAreas (const WindowPixels& shown, const WindowPixels& a, const WindowPixels& b,
                       const std::vector<std::vector<size_t>>& areas)
{
    std::string torn;
    for (const auto& area : areas)
    {
        size_t likeA = 0, likeB = 0;
        for (const auto p : area)
        {
            likeA += shown.rgb[p] == a.rgb[p] ? 1 : 0;
            likeB += shown.rgb[p] == b.rgb[p] ? 1 : 0;
        }
        if (likeA > area.size() / 20 && likeB > area.size() / 20)
        {
            const auto first = area.front();
            torn += " area of " + std::to_string (area.size()) + " pixels at (" + std::to_string (first % (size_t) a.width) + ", "
                  + std::to_string (first / (size_t) a.width) + "): " + std::to_string (likeA) + " as before, "
                  + std::to_string (likeB) + " as after;";
        }
    }
    return torn;
}

/** Pixels that differ by more than the renderer's rounding: a view painted clipped to part of itself
    (a neighbour's repaint) may blend a translucent edge a level or two off its whole paint. */
size_t pixelsThatDiffer (const WindowPixels& a, const WindowPixels& b)
{
    constexpr int rounding = 4;
    const auto channelsDiffer = [] (uint32_t p, uint32_t q)
    {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs ((int) ((p >> shift) & 0xff) - (int) ((q >> shift) & 0xff)) > rounding)
                return true;
        return false;
    };
    const auto common = std::min (a.rgb.size(), b.rgb.size());
    size_t differ = std::max (a.rgb.size(), b.rgb.size()) - common;
    const auto* p = a.rgb.data();
    const auto* q = b.rgb.data();
    if (common > 0 && std::memcmp (p, q, common * sizeof (*p)) == 0)
        return differ;
    for (size_t i = 0; i < common; ++i)
        if (p[i] != q[i] && channelsDiffer (p[i], q[i]))
            ++differ;
    return differ;
}

/** Windows of other tests on a shared display could cover these: a display of their own, with
    room for four editors side by side, and a frame budget that only a turn at a time fits (taken
    when the process's first editor opens). */
void useOwnDisplayWithTurns()
{
    static PrivateXServer ownDisplay (PrivateXServer::WindowManager::none);
    ::setenv ("DISPLAY", ownDisplay.name().c_str(), 1);
    ::setenv ("VANDRELITH_PAINT_BUDGET_MS", "0", 1);
}

/** Two states of the output stage and the sub layer, which the mixer's cells and curves draw. */
struct TwoStates
{
    explicit TwoStates (VstHost& host)
    {
        for (const auto* name : { "Output Gain", "Output Mix", "Sub Layer Gain", "Sub Layer Width Low", "Sub Layer Width High",
                                  "Saturation Drive", "Root Boost Gain", "Resonance Amount" })
            if (const auto index = parameterIndex (host, name); index >= 0)
            {
                before.emplace_back (index, 0.2f);
                after.emplace_back (index, 0.8f);
            }
    }

    std::vector<std::pair<int, float>> before, after;
};
} // namespace

TEST (WholeFrames, busyEditorsInOneProcessShowOnlyWholePicturesAndTheirCurrentStateSoonAfterTheLastChange)
{
    useOwnDisplayWithTurns();
    BusyEditors editors (4);
    const TwoStates states (*editors.hosts.front());
    const auto& before = states.before;
    const auto& after = states.after;
    ASSERT_GE (before.size(), 4u) << "the parameters the test moves";

    // Each state is taken once it shows: an editor still waiting for its turn is at rest too.
    const auto picturesAtStart = editors.fullRepaints();
    editors.setEverywhere (before);
    editors.idleUntilEachDiffersFrom (picturesAtStart, settleTimeoutMs);
    const auto picturesBefore = editors.fullRepaints();
    editors.setEverywhere (after);
    editors.idleUntilEachDiffersFrom (picturesBefore, settleTimeoutMs);
    const auto picturesAfter = editors.fullRepaints();
    std::vector<std::vector<std::vector<size_t>>> areas;
    for (size_t e = 0; e < picturesBefore.size(); ++e)
    {
        areas.push_back (areasThatDiffer (picturesBefore[e], picturesAfter[e]));
        ASSERT_FALSE (areas.back().empty()) << "editor " << e << ": the two states look alike";
    }

    // Back and forth every few frames: every capture between idle calls is one whole picture.
    editors.setEverywhere (before);
    for (int change = 0; change < 8; ++change)
    {
        editors.setEverywhere (change % 2 == 0 ? after : before);
        for (int round = 0; round < 3; ++round)
        {
            editors.idleRound();
            for (size_t e = 0; e < editors.windows.size(); ++e)
            {
                const auto shown = editors.windows[e]->capture();
                const auto torn = tornAreas (shown, picturesBefore[e], picturesAfter[e], areas[e]);
                EXPECT_TRUE (torn.empty()) << "editor " << e << ", change " << change << ":" << torn;
                if (! torn.empty())
                    keepCapture (shown, "whole-frames-torn-" + std::to_string (e));
            }
        }
    }

    // After the last change every window comes to show its editor's whole current picture.
    editors.setEverywhere (after);
    editors.idleUntilShowing (picturesAfter, settleTimeoutMs);
    std::vector<WindowPixels> shown;
    for (auto& window : editors.windows)
        shown.push_back (window->capture());
    const auto current = editors.fullRepaints();
    for (size_t e = 0; e < shown.size(); ++e)
    {
        EXPECT_EQ (pixelsThatDiffer (shown[e], current[e]), 0u) << "editor " << e << ":" << whereTheyDiffer (shown[e], current[e]);
        keepCapture (shown[e], "whole-frames-current-" + std::to_string (e));
    }
}

TEST (WholeFrames, anEditorOpenedBesideThreeBusyOnesShowsItsWholeCurrentStateInItsFirstFrame)
{
    useOwnDisplayWithTurns();
    BusyEditors editors (3);
    const TwoStates states (*editors.hosts.front());
    ASSERT_GE (states.before.size(), 4u) << "the parameters the test moves";

    // A fourth editor opens while the three keep changing: the state its host set before opening it,
    // or a change made between opening and the first paint, shows in its first frame.
    struct Case
    {
        const char* what;
        bool setBeforeOpening, changeAfterOpening;
    };
    const Case cases[] = {
        { "a state set before opening", true, false },
        { "a change between opening and the first paint", false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        editors.openAnother ([&] (VstHost& host)
        {
            if (c.setBeforeOpening)
                for (const auto& [index, value] : states.before)
                    host.setParameter (index, value);
        });
        auto& opened = *editors.windows.back();
        if (c.changeAfterOpening)
            for (const auto& [index, value] : states.after)
                editors.hosts.back()->setParameter (index, value);

        WindowPixels first;
        for (int round = 0; round < 600 && first.rgb.empty(); ++round)
        {
            for (size_t e = 0; e + 1 < editors.hosts.size(); ++e)
                for (const auto& [index, value] : round % 2 == 0 ? states.after : states.before)
                    editors.hosts[e]->setParameter (index, value);
            editors.idleRound();
            if (opened.editorHasPainted())
                first = opened.capture();
        }
        ASSERT_FALSE (first.rgb.empty()) << "the new editor never painted";

        // Its level meters move on between the two pictures; the state shown, or a part not drawn,
        // differs in tens of thousands of pixels.
        const auto current = editors.fullRepaints().back();
        EXPECT_LT (pixelsThatDiffer (first, current), first.rgb.size() / 100) << "its first frame:" << whereTheyDiffer (first, current);
        const std::string name = c.setBeforeOpening ? "set-before" : "changed-after";
        keepCapture (first, "whole-frames-first-" + name);
        keepCapture (current, "whole-frames-first-" + name + "-current");

        opened.close();
        editors.windows.pop_back();
        editors.hosts.pop_back();
    }
}
