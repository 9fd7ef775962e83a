// A large preset library in the tests' VST2 host: the host's UI thread restores the plug-in's state
// while its editor is open, and types into the open browser's search field. Each measurement is the
// wall time of what the host's thread spent in the plug-in for it: the restore call and the idle
// calls after it, the idle calls after a keystroke.

#include "LibraryEditorBench.h"

#include "bench/SampleSeries.h"

#include "tests/host/EditorHostWindow.h"

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point from)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - from).count();
}

/** The calling thread's processor time: what a busy machine does not add to, unlike the wall time. */
double threadCpuMilliseconds()
{
    timespec now {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return 1.0e3 * (double) now.tv_sec + 1.0e-6 * (double) now.tv_nsec;
}

std::string readFile (const fs::path& file)
{
    std::ifstream in (file, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

/** The factory presets as text, each with its name and id replaceable. */
struct PresetTemplate
{
    std::string text, name, id;
};

std::vector<PresetTemplate> factoryTemplates()
{
    std::vector<PresetTemplate> templates;
    for (const auto& entry : fs::directory_iterator (VANDRELITH_FACTORY_PACK))
    {
        if (entry.path().extension() != ".zorv")
            continue;
        PresetTemplate t { readFile (entry.path()), {}, {} };
        const auto field = [&t] (const std::string& property)
        {
            const auto at = t.text.find ("<property name=\"" + property + "\">");
            const auto start = t.text.find ("<value type=\"string\">", at) + 21;
            return t.text.substr (start, t.text.find ("</value>", start) - start);
        };
        t.name = field ("name");
        t.id = field ("preset_id");
        templates.push_back (std::move (t));
    }
    if (templates.empty())
        throw std::runtime_error ("no factory presets in " VANDRELITH_FACTORY_PACK);
    std::sort (templates.begin(), templates.end(), [] (const auto& a, const auto& b) { return a.name < b.name; });
    return templates;
}

void replaceOnce (std::string& text, const std::string& from, const std::string& to)
{
    if (const auto at = text.find (from); at != std::string::npos)
        text.replace (at, from.size(), to);
}

/** Writes packs of presets (factory presets under new names and ids, each as large as a real one)
    into the data folder's library; the first pack is "Factory" and starts with the factory presets. */
void writeLibrary (const fs::path& dataHome, const std::vector<std::string>& packNames, int presetsPerPack)
{
    const auto templates = factoryTemplates();
    const auto presets = dataHome / "ZORV Audio" / "presets" / "Vandrelith";
    char number[32];
    long serial = 0;

    for (size_t p = 0; p < packNames.size(); ++p)
    {
        const auto folder = presets / packNames[p];
        fs::create_directories (folder);
        for (int i = 0; i < presetsPerPack; ++i, ++serial)
        {
            const auto& from = templates[(size_t) serial % templates.size()];
            std::snprintf (number, sizeof (number), "%05d", i + 1);
            const auto name = p == 0 && packNames[p] == "Factory" && i < (int) templates.size()
                                  ? from.name
                                  : packNames[p] + " - Preset " + number;
            std::snprintf (number, sizeof (number), "%032lx", 0x5eedUL * 1000003UL + (unsigned long) serial);

            auto text = from.text;
            replaceOnce (text, ">" + from.name + "<", ">" + name + "<");
            replaceOnce (text, from.id, number);
            std::ofstream (folder / (name + ".zorv"), std::ios::binary) << text;
        }
    }

    // A user's library is older than the few seconds in which a file just written can still change
    // without its times showing it: leave it that long before the plug-in reads it.
    std::this_thread::sleep_for (std::chrono::milliseconds (2500));
}

/** One instance with its editor open, settled. No audio plays: these cases are the UI thread's alone. */
struct OpenEditor
{
    explicit OpenEditor (const std::string& plugin) : host (plugin)
    {
        host.start (48000.0, 512);
        if (! window.open())
            throw std::runtime_error ("the plug-in did not open its editor");
        window.idleFor (2000);
    }

    /** Idles for the time and returns the wall time spent inside the idle calls (and adds the
        longest call and the processor time of all of them to the series given). */
    double idleCallsFor (int milliseconds, SampleSeries* longest = nullptr, SampleSeries* processor = nullptr)
    {
        double inside = 0.0, longestCall = 0.0;
        const auto start = Clock::now();
        const auto cpuBefore = threadCpuMilliseconds();
        while (millisecondsSince (start) < milliseconds)
        {
            const auto before = Clock::now();
            window.idleOnce();
            const auto call = millisecondsSince (before);
            inside += call;
            longestCall = std::max (longestCall, call);
            std::this_thread::sleep_for (std::chrono::milliseconds (16));
        }
        if (longest != nullptr)
            longest->add (longestCall);
        if (processor != nullptr)
            processor->add (threadCpuMilliseconds() - cpuBefore); // the sleeps take none
        return inside;
    }

    VstHost host;
    EditorHostWindow window { host, 60 };
};

void printRestoreRows (const std::string& plugin, const fs::path& dataHome)
{
    std::vector<std::string> packs { "Factory" };
    char name[32];
    for (int p = 1; p < 200; ++p)
    {
        std::snprintf (name, sizeof (name), "Expansion %03d", p);
        packs.push_back (name);
    }
    writeLibrary (dataHome, packs, 25);
    ::setenv ("XDG_DATA_HOME", dataHome.c_str(), 1);

    constexpr int rounds = 12;
    SampleSeries restoreCalls, restoreCpu, idleAfter, longestIdleAfter;
    {
        OpenEditor editor (plugin);
        const auto chunk = editor.host.getChunk();
        for (int round = 0; round < rounds; ++round)
        {
            const auto before = Clock::now();
            const auto cpuBefore = threadCpuMilliseconds();
            editor.host.setChunk (chunk.data(), chunk.size());
            const auto call = millisecondsSince (before);
            const auto cpu = threadCpuMilliseconds() - cpuBefore;
            const auto after = editor.idleCallsFor (300, &longestIdleAfter);
            if (round == 0)
                continue; // the first restore after opening is not the case
            restoreCalls.add (call);
            restoreCpu.add (cpu);
            idleAfter.add (call + after);
        }
        editor.window.close();
    }

    std::printf ("  state restore with the editor open, 5,000 presets in 200 packs (%d restores after the first)\n",
                 (int) restoreCalls.values.size());
    std::printf ("    the restore call            median %6.1f ms, longest %6.1f ms   (goal: under 50 ms); on the processor median %.1f ms\n",
                 restoreCalls.median(), restoreCalls.longest(), restoreCpu.median());
    std::printf ("    with the idle calls after it (300 ms)  median %6.1f ms, longest %6.1f ms; longest single idle call %.1f ms\n",
                 idleAfter.median(), idleAfter.longest(), longestIdleAfter.longest());
}

void printSearchRows (const std::string& plugin, const fs::path& dataHome)
{
    writeLibrary (dataHome, { "Bulk" }, 20000);
    ::setenv ("XDG_DATA_HOME", dataHome.c_str(), 1);

    // Where the header shows the preset's name and where the open browser's search field is, in
    // the pixels of an editor at its first size (the frame's border of 5 included).
    constexpr int presetNameX = 501 + 5, presetNameY = 19 + 5;
    constexpr int searchFieldX = 488, searchFieldY = 98;

    OpenEditor editor (plugin);
    editor.window.click (presetNameX, presetNameY);
    editor.idleCallsFor (1500);
    editor.window.click (searchFieldX, searchFieldY);
    editor.idleCallsFor (300);

    const auto listBefore = editor.window.capture();
    // "preset 1" typed, then taken back: each keystroke filters the 20,000 presets again.
    std::vector<unsigned long> keys { XK_p, XK_r, XK_e, XK_s, XK_e, XK_t, XK_space, XK_1 };
    const auto typed = keys.size();
    keys.insert (keys.end(), typed, XK_BackSpace);

    SampleSeries keystrokes, longestCalls, keystrokeCpu;
    bool listChanged = false;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        using Input = X11Display::InputEvent;
        editor.window.send ({ Input::Kind::keyPress, searchFieldX, searchFieldY, 1, keys[i], 0 });
        editor.window.send ({ Input::Kind::keyRelease, searchFieldX, searchFieldY, 1, keys[i], 0 });
        keystrokes.add (editor.idleCallsFor (250, &longestCalls, &keystrokeCpu));
        if (i + 1 == typed)
        {
            const auto filtered = editor.window.capture();
            listChanged = filtered.rgb != listBefore.rgb;
        }
    }
    editor.window.close();

    std::printf ("  one pack of 20,000 presets: each search keystroke in the open browser (%d keystrokes)\n",
                 (int) keystrokes.values.size());
    std::printf ("    idle calls after a keystroke (250 ms)  median %6.1f ms, longest %6.1f ms; longest single idle call %.1f ms   (goal: under 50 ms)\n"
                 "      on the processor median %.1f ms, most %.1f ms%s\n",
                 keystrokes.median(), keystrokes.longest(), longestCalls.longest(), keystrokeCpu.median(), keystrokeCpu.longest(),
                 listChanged ? "" : "\n    (the typing did not change what the editor shows: the search field was not reached)");
}
} // namespace

void printLibraryEditorRows (const std::string& plugin, const std::string& dataRoot)
{
    std::printf ("A large preset library, one open editor (no audio)\n");
    printRestoreRows (plugin, fs::path (dataRoot) / "restore");
    printSearchRows (plugin, fs::path (dataRoot) / "search");
}
