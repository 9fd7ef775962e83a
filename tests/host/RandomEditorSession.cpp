/*
 * Sends a seeded stream of random gestures to a plug-in's editor while a second thread plays audio
 * and automates parameters, then checks that the saved state survives a reload. The session's run
 * installs the answers to file dialogs, opens the editor, and performs one action after another,
 * idling the editor after each event. Input, audio and dialog answers draw from separate
 * generators derived from one seed, so draws of one never shift another's sequence; the timing
 * between the threads still varies. Failures and counts gather in one report. The state checks
 * come last, after the audio thread has joined and the editor has closed.
 */
#include "RandomEditorSession.h"

#include "AudioChecks.h"
#include "EditorHostWindow.h"
#include "processor/TestHostHooks.h"

#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>
#include <random>
#include <thread>

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Channels = std::vector<std::vector<float>>;
using Input = X11Display::InputEvent;

constexpr double sessionSampleRate = 48000.0;
// At 48000 samples a second a block lasts about 5.3 ms.
constexpr int sessionBlockSize = 256;
constexpr int openTimeoutMs = 30000; // the most opening the editor may take; the wait ends once it has painted

void sessionWriteBytes (const fs::path& file, const std::vector<unsigned char>& bytes)
{
    std::ofstream out (file, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
}

std::vector<unsigned char> sessionReadBytes (const fs::path& file)
{
    // A file that cannot be opened gives an empty vector, not an error.
    std::ifstream in (file, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

/** A small PNG of one colour, written by the captures' own writer. */
void writePicture (const fs::path& file, int width, int height, uint32_t colour)
{
    WindowPixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.rgb.assign ((size_t) width * (size_t) height, colour);
    pixels.writePng (file.string());
}

/** A PNG cut off in the middle of its pixel data. */
void writeCutPicture (const fs::path& file)
{
    writePicture (file, 120, 90, 0x3080c0);
    auto bytes = sessionReadBytes (file);
    // The start of the file stays intact, so it still begins as a PNG does and only then runs out
    // of data.
    bytes.resize (bytes.size() / 2);
    sessionWriteBytes (file, bytes);
}

/** Plays a moving bass line with a little noise block after block on a thread of its own, as a
    host's audio thread does, and automates a random parameter before some blocks and sends a note
    before others, from a generator of its own. */
class AutomatedAudio
{
public:
    // The thread starts within the constructor and keeps a reference to the host, which must
    // outlive this object. The parameter count is read once, before the thread starts.
    AutomatedAudio (VstHost& host, unsigned seed)
        : thread ([this, &host, seed, parameters = host.numParameters()]
          {
              std::mt19937 random (seed);
              std::uniform_real_distribution<float> unit (0.0f, 1.0f);
              Channels block (2, std::vector<float> ((size_t) sessionBlockSize));
              double phase = 0.0;
              int note = -1;

              while (! stopping.load())
              {
                  // One block in four on average. The draw comes first in the condition, so it is
                  // used up even when there are no parameters.
                  if (random() % 4 == 0 && parameters > 0)
                  {
                      host.setParameter ((int) (random() % (unsigned) parameters), unit (random));
                      ++automated;
                  }
                  if (random() % 32 == 0)
                  {
                      // The old note is released before a new one is chosen, so at most one note
                      // is held.
                      if (note >= 0)
                          host.sendMidi ({ { 0x80, (unsigned char) note, 0 } }, { 0 });
                      // One time in three no note follows; otherwise it lies between 28 and 51.
                      // The note-on falls at a random sample within the block.
                      note = random() % 3 == 0 ? -1 : 28 + (int) (random() % 24);
                      if (note >= 0)
                          host.sendMidi ({ { 0x90, (unsigned char) note, 100 } }, { (int) (random() % sessionBlockSize) });
                  }

                  // The pitch changes with each block, between 30 and 120 Hz, but the phase
                  // carries over, so the wave does not restart at a block's edge.
                  const auto hz = 30.0 + 90.0 * unit (random);
                  for (int i = 0; i < sessionBlockSize; ++i)
                  {
                      // The phase stays in 0 to 1 and becomes a sawtooth from -0.3 to 0.3; a phase
                      // of 0.75 gives 0.15. The noise adds at most 0.01 either way.
                      phase = std::fmod (phase + hz / sessionSampleRate, 1.0);
                      block[0][(size_t) i] = block[1][(size_t) i] = (float) (0.3 * (2.0 * phase - 1.0)) + 0.02f * (unit (random) - 0.5f);
                  }
                  host.process (block);
                  if (! allFinite (block))
                      nonFiniteBlocks++;
                  ++blocks;
                  std::this_thread::sleep_for (std::chrono::milliseconds (2));
              }
          })
    {
    }

    ~AutomatedAudio()
    {
        // The flag must be set before the join, or the loop would never end. After the join the
        // thread touches neither the host nor the counters.
        stopping = true;
        thread.join();
    }

    // Atomic because the session reads them while the thread is still counting.
    std::atomic<int> blocks { 0 }, automated { 0 }, nonFiniteBlocks { 0 };

private:
    // The flag and the counters are declared before the thread and so are initialised before its
    // loop can read them.
    std::atomic<bool> stopping { false };
    std::thread thread;
};

/** Answers the browser's file dialogs on the message thread: cancels some, and gives the others one
    of the files prepared for their kind, a missing file, or a new archive to export to. */
class DialogAnswers
{
public:
    // Keeps a reference to the caller's counts, which must outlive this object. The files offered
    // as answers are written here, before a dialog can ask for them.
    DialogAnswers (unsigned seed, const fs::path& folder, std::map<std::string, int>& countsToUse)
        : random (seed), answers (folder / "answers"), exports (folder / "exports"), counts (countsToUse)
    {
        fs::create_directories (answers);
        fs::create_directories (exports);
        writePicture (answers / "picture.png", 96, 64, 0xc04080);
        writeCutPicture (answers / "cut.png");
        sessionWriteBytes (answers / "junk.jpg", { 0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x13, 0x37 });
        sessionWriteBytes (answers / "junk.zzorv", { 'P', 'K', 0x03, 0x04, 0x14, 0x00, 0xde, 0xad });
    }

    // Static, since the hooks take plain function pointers; the object itself comes back through
    // context.
    static const char* chooseFile (void* context, const char* title, const char* patterns, int saving)
    {
        return static_cast<DialogAnswers*> (context)->choose (title, patterns, saving != 0);
    }

    static void openLink (void* context, const char*) { ++static_cast<DialogAnswers*> (context)->counts["link opened"]; }

private:
    // Chooses by the dialog's patterns, not by its title; the title only names the entry in the
    // counts. Null stands for a cancelled dialog.
    const char* choose (const std::string& title, const std::string& patterns, bool saving)
    {
        ++counts["dialog: " + title];
        if (random() % 4 == 0)
        {
            ++counts["dialog cancelled"];
            return nullptr;
        }

        std::vector<fs::path> candidates;
        if (patterns.find ("zzorv") != std::string::npos)
        {
            // Each export gets a new number, "pack 1.zzorv", then "pack 2.zzorv", and whatever
            // lies in the exports folder can be the answer to a later opening dialog.
            if (saving)
                candidates = { exports / ("pack " + std::to_string (++exported) + ".zzorv") };
            else
            {
                candidates = { answers / "junk.zzorv", answers / "missing.zzorv" };
                for (const auto& entry : fs::directory_iterator (exports))
                    candidates.push_back (entry.path());
            }
        }
        else if (patterns.find ("png") != std::string::npos || patterns.find ("jpg") != std::string::npos)
            candidates = { answers / "picture.png", answers / "cut.png", answers / "junk.jpg", answers / "missing.png" };

        // A dialog with other patterns is answered as cancelled. This must come before the draw
        // below, which divides by the number of candidates.
        if (candidates.empty())
            return nullptr;
        std::sort (candidates.begin(), candidates.end()); // a replay sees the same order
        // Held in a member because the caller gets a pointer into it, which stays valid until the
        // next answer is chosen.
        answer = candidates[random() % candidates.size()].string();
        return answer.c_str();
    }

    std::mt19937 random;
    const fs::path answers, exports;
    std::map<std::string, int>& counts;
    std::string answer;
    int exported = 0;
};

/** The actions and how often each comes, out of a hundred. */
enum class Action { click, doubleClick, rightClick, hover, drag, wheel, key, hostResize, reopen };
struct WeightedAction
{
    Action action;
    double weight;
    const char* name;
};
// The weights add up to 100, so a session of 800 actions has about 12 host resizes and 4 reopens.
constexpr WeightedAction actionTable[] = {
    { Action::click, 30, "click" },  { Action::doubleClick, 4, "double click" }, { Action::rightClick, 3, "right click" },
    { Action::hover, 10, "hover" },  { Action::drag, 20, "drag" },               { Action::wheel, 14, "wheel" },
    { Action::key, 17, "key" },      { Action::hostResize, 1.5, "host resize" }, { Action::reopen, 0.5, "reopen" },
};

struct Key
{
    // The keysym is what is sent; the name serves only the description of the action.
    unsigned long keysym;
    const char* name;
};
constexpr Key keys[] = {
    { XK_a, "a" },          { XK_e, "e" },       { XK_s, "s" },          { XK_z, "z" },         { XK_y, "y" },
    { XK_x, "x" },          { XK_c, "c" },       { XK_v, "v" },          { XK_1, "1" },         { XK_0, "0" },
    { XK_space, "space" },  { XK_period, "." },  { XK_minus, "-" },      { XK_slash, "/" },     { XK_Return, "Return" },
    { XK_Escape, "Escape" }, { XK_Tab, "Tab" },  { XK_BackSpace, "BackSpace" }, { XK_Delete, "Delete" },
    { XK_Left, "Left" },    { XK_Right, "Right" }, { XK_Up, "Up" },      { XK_Down, "Down" },   { XK_Home, "Home" },
    { XK_End, "End" },      { XK_Page_Up, "Page_Up" }, { XK_Page_Down, "Page_Down" },
};

/** Drives one session's input; every random choice comes from the one generator, in order. */
class Driver
{
public:
    Driver (EditorHostWindow& editorToUse, unsigned seed, RandomEditorSession::Report& reportToFill)
        : editor (editorToUse), random (seed), report (reportToFill)
    {
    }

    /** Performs one action; false when the session cannot go on. */
    bool perform (std::string& description)
    {
        std::vector<double> weights;
        for (const auto& entry : actionTable)
            weights.push_back (entry.weight);
        // The weights were gathered in table order, so the index drawn is the index of the entry.
        const auto& chosen = actionTable[std::discrete_distribution<size_t> (weights.begin(), weights.end()) (random)];
        ++report.counts[chosen.name];
        description = chosen.name;

        switch (chosen.action)
        {
            case Action::click:       clickAt (randomPoint(), 1, description); break;
            // Both clicks share one point, but each draws its own modifiers, and the description
            // lists both.
            case Action::doubleClick: { const auto at = randomPoint(); clickAt (at, 1, description); clickAt (at, 1, description); break; }
            case Action::rightClick:  clickAt (randomPoint(), 3, description); break;
            case Action::hover:       { const auto at = randomPoint(); describe (description, at); move (at, 0); break; }
            case Action::drag:        drag (description); break;
            case Action::wheel:       wheel (description); break;
            case Action::key:         key (description); break;
            case Action::hostResize:
            {
                // Widths run from 200 to 1999 and heights from 150 to 1399. The braces fix the
                // order of the two draws, width first, which a replay relies on.
                const WindowSize size { 200 + (int) (random() % 1800), 150 + (int) (random() % 1250) };
                description += " " + std::to_string (size.width) + " x " + std::to_string (size.height);
                editor.requestSize (size);
                break;
            }
            case Action::reopen:
                editor.close();
                // Waiting for the first paint keeps later gestures from reaching an editor that is
                // not up yet. Without an editor the session cannot go on, hence the false.
                if (! editor.open() || ! editor.idleUntil ([this] { return editor.editorHasPainted(); }, openTimeoutMs))
                {
                    report.failures.push_back ("the editor did not open again");
                    return false;
                }
                break;
        }

        // A frame now and then lets the editor's timers, animations and posted work run between gestures.
        idle();
        if (random() % 8 == 0)
            pause (16);
        return true;
    }

    /** One effEditIdle, timed. */
    void idle()
    {
        // Only the longest single call is kept, so one stall of the editor shows in the report
        // however many quick calls surround it.
        const auto start = Clock::now();
        editor.idleOnce();
        const std::chrono::duration<double, std::milli> took = Clock::now() - start;
        report.longestIdleMs = std::max (report.longestIdleMs, took.count());
    }

    // Keeps idling the editor for the whole time instead of sleeping through it, so work it has
    // posted can run.
    void pause (int milliseconds)
    {
        const auto end = Clock::now() + std::chrono::milliseconds (milliseconds);
        while (Clock::now() < end)
        {
            idle();
            std::this_thread::sleep_for (std::chrono::milliseconds (4));
        }
    }

private:
    struct Point { int x, y; };

    /** Anywhere in the plug-in's window, and more often in the header's strip, whose buttons open the
        popups and the browser. */
    Point randomPoint()
    {
        auto size = editor.pluginWindowSize();
        // An empty window counts as one pixel, since the draws below take a remainder by these
        // sizes.
        size.width = std::max (size.width, 1);
        size.height = std::max (size.height, 1);
        // Three in ten points are put in the top 50 rows. In a window 600 high the others land
        // there too at times, so about 36 in 100 do in all.
        const auto y = random() % 10 < 3 ? (int) (random() % (unsigned) std::min (size.height, 50)) : (int) (random() % (unsigned) size.height);
        return { (int) (random() % (unsigned) size.width), y };
    }

    unsigned randomModifiers()
    {
        // The three are drawn independently: 0.88 x 0.94 x 0.97 leaves about 80 gestures in 100
        // without a modifier.
        unsigned held = 0;
        if (random() % 100 < 12) held |= X11Display::shiftHeld;
        if (random() % 100 < 6) held |= X11Display::controlHeld;
        if (random() % 100 < 3) held |= X11Display::altHeld;
        return held;
    }

    static void describe (std::string& description, Point at, unsigned modifiers = 0)
    {
        description += " " + std::to_string (at.x) + "," + std::to_string (at.y);
        if (modifiers & X11Display::shiftHeld) description += " shift";
        if (modifiers & X11Display::controlHeld) description += " ctrl";
        if (modifiers & X11Display::altHeld) description += " alt";
    }

    // Idles after each event, so the editor gets a turn between a press and its release instead of
    // a whole gesture at once.
    void send (Input event)
    {
        editor.send (event);
        idle();
    }

    void move (Point at, unsigned modifiers) { send ({ Input::Kind::motion, at.x, at.y, 1, 0, modifiers }); }

    void clickAt (Point at, unsigned button, std::string& description)
    {
        const auto modifiers = randomModifiers();
        describe (description, at, modifiers);
        // The pointer arrives before the button goes down, as it would with a real mouse.
        move (at, modifiers);
        send ({ Input::Kind::buttonPress, at.x, at.y, button, 0, modifiers });
        // X reports the state from just before an event, so a release still shows its own button
        // as held while the press does not. Button 3 shifts the left button's bit by two places.
        send ({ Input::Kind::buttonRelease, at.x, at.y, button, 0, modifiers | (X11Display::leftButtonHeld << (button - 1)) });
    }

    void drag (std::string& description)
    {
        // Some drags start at the bottom right corner, where the editor is resized.
        auto from = randomPoint();
        if (random() % 10 == 0)
        {
            const auto size = editor.pluginWindowSize();
            // Within 12 pixels of the corner: in a window of 800 x 600, x is 788 to 799 and y is
            // 588 to 599. The lower bound of 0 covers windows smaller than that.
            from = { std::max (0, size.width - 1 - (int) (random() % 12)), std::max (0, size.height - 1 - (int) (random() % 12)) };
        }
        const auto to = randomPoint();
        const auto modifiers = randomModifiers();
        describe (description, from, modifiers);
        description += " to";
        describe (description, to);

        move (from, modifiers);
        send ({ Input::Kind::buttonPress, from.x, from.y, 1, 0, modifiers });
        const int steps = 2 + (int) (random() % 7);
        for (int step = 1; step <= steps; ++step)
        {
            // Goes along the straight line with up to 2 pixels of jitter each way. From 100 to 200
            // in 4 steps, x is near 125, 150, 175 and 200. Multiplying before dividing keeps the
            // whole-number steps even.
            const Point at { from.x + (to.x - from.x) * step / steps + (int) (random() % 5) - 2,
                             from.y + (to.y - from.y) * step / steps + (int) (random() % 5) - 2 };
            move (at, modifiers | X11Display::leftButtonHeld);
        }
        // Let go at the exact end point, without the jitter of the last move.
        send ({ Input::Kind::buttonRelease, to.x, to.y, 1, 0, modifiers | X11Display::leftButtonHeld });
    }

    void wheel (std::string& description)
    {
        const auto at = randomPoint();
        const auto modifiers = randomModifiers();
        // Buttons 4 and 5 turn the wheel up and down.
        const unsigned button = 4 + (unsigned) (random() % 2);
        const int steps = 1 + (int) (random() % 4);
        describe (description, at, modifiers);
        description += " button " + std::to_string (button) + " x" + std::to_string (steps);

        move (at, modifiers);
        // Each notch is a press and a release of its own, so the count in the description is the
        // number of notches.
        for (int i = 0; i < steps; ++i)
        {
            send ({ Input::Kind::buttonPress, at.x, at.y, button, 0, modifiers });
            send ({ Input::Kind::buttonRelease, at.x, at.y, button, 0, modifiers });
        }
    }

    void key (std::string& description)
    {
        const auto& chosen = keys[random() % std::size (keys)];
        const auto modifiers = randomModifiers();
        description += std::string (" ") + chosen.name;
        // A key has no place in the window, so its description always reads 0,0 before the
        // modifiers.
        describe (description, {}, modifiers);

        // The framework follows the modifier keys by their own presses and releases, as a keyboard sends them.
        struct Modifier { unsigned held; unsigned long keysym; };
        constexpr Modifier modifierKeys[] = { { X11Display::shiftHeld, XK_Shift_L }, { X11Display::controlHeld, XK_Control_L },
                                              { X11Display::altHeld, XK_Alt_L } };
        // Follows what is down so far. With shift and control, shift goes down with an empty
        // state, control with shift held, and the key itself with both.
        unsigned held = 0;
        for (const auto& modifier : modifierKeys)
            if (modifiers & modifier.held)
            {
                send ({ Input::Kind::keyPress, 0, 0, 1, modifier.keysym, held });
                held |= modifier.held;
            }
        send ({ Input::Kind::keyPress, 0, 0, 1, chosen.keysym, held });
        send ({ Input::Kind::keyRelease, 0, 0, 1, chosen.keysym, held });
        for (const auto& modifier : modifierKeys)
            if (modifiers & modifier.held)
            {
                held &= ~modifier.held;
                // A modifier's release still shows that modifier as held, so its bit, just cleared
                // for the events after it, is put back for this one.
                send ({ Input::Kind::keyRelease, 0, 0, 1, modifier.keysym, held | modifier.held });
            }
    }

    EditorHostWindow& editor;
    std::mt19937 random;
    RandomEditorSession::Report& report;
};

/** Where two chunks first differ, with the text around it (chunks are XML after a short header). */
std::string firstDifference (const std::vector<char>& saved, const std::vector<char>& readBack)
{
    // When one chunk is the beginning of the other, this ends at the shorter one's length.
    size_t at = 0;
    while (at < saved.size() && at < readBack.size() && saved[at] == readBack[at])
        ++at;
    const auto around = [at] (const std::vector<char>& bytes)
    {
        // Shows up to 80 bytes on either side: a difference at byte 500 gives 420 to 580, one at
        // byte 30 starts at 0. The ends are held within each chunk, as their sizes may differ.
        const auto from = at > 80 ? at - 80 : 0;
        std::string text (bytes.begin() + (long) std::min (from, bytes.size()), bytes.begin() + (long) std::min (at + 80, bytes.size()));
        // Zero bytes would cut the message short wherever it is printed as a C string.
        std::replace (text.begin(), text.end(), '\0', ' ');
        return text;
    };
    return "sizes " + std::to_string (saved.size()) + " and " + std::to_string (readBack.size()) + ", first difference at byte "
           + std::to_string (at) + ":\n  saved:     ..." + around (saved) + "...\n  read back: ..." + around (readBack) + "...";
}

/** Plays some blocks through an instance; false when any sample came out not finite. */
bool processesAudio (VstHost& host)
{
    // Twenty blocks of a constant level that flips between 0.25 and -0.25, so the input jumps at
    // each block's edge.
    for (int i = 0; i < 20; ++i)
    {
        Channels block (2, std::vector<float> ((size_t) sessionBlockSize, i % 2 == 0 ? 0.25f : -0.25f));
        host.process (block);
        if (! allFinite (block))
            return false;
    }
    return true;
}
} // namespace

RandomEditorSession::Report RandomEditorSession::run (const std::string& pluginPath) const
{
    Report report;
    // Printed and flushed before the plug-in is loaded, so the seed is known even if the process
    // dies during the session.
    std::fprintf (stderr, "random editor session: seed %u, %d actions\n", seed, actions);
    std::fflush (stderr);

    VstHost host (pluginPath);
    host.start (sessionSampleRate, sessionBlockSize);

    // True when the plug-in answers 1. The same call with a null pointer takes the hooks away
    // again.
    const auto install = [&host] (const VandrelithTestHostHooks* hooks) {
        return host.dispatch (effVendorSpecific, vandrelithTestHostHooksIndex, vandrelithTestHostHooksValue, const_cast<VandrelithTestHostHooks*> (hooks)) == 1;
    };
    // Changing the seed's bits gives the dialogs a different sequence from the input's, though
    // both follow from the one seed.
    DialogAnswers answers (seed ^ 0x5bd1e995u, workFolder, report.counts);
    const VandrelithTestHostHooks hooks { &DialogAnswers::chooseFile, &DialogAnswers::openLink, &answers };
    if (! install (&hooks))
    {
        report.failures.push_back ("the plug-in takes no hooks for a test host to answer its file dialogs");
        return report;
    }
    // Withdraws the hooks on each way out of the function. Declared after the host and the
    // answers, it is destroyed before them, so the hooks' context is still alive at that moment.
    struct Uninstall
    {
        decltype (install) uninstall;
        ~Uninstall() { uninstall (nullptr); }
    } const uninstall { install };

    {
        // The editor lives only in this block; the checks below are made on an instance whose
        // editor has closed.
        EditorHostWindow editor (host);
        if (! editor.open() || ! editor.idleUntil ([&] { return editor.editorHasPainted(); }, openTimeoutMs))
        {
            report.failures.push_back ("the editor did not open");
            return report;
        }

        Driver driver (editor, seed, report);
        std::deque<std::string> recent;
        const auto started = Clock::now();
        {
            // Starts once the editor has painted, and its own block joins the thread before the
            // editor closes. The unsigned product wraps round, which is well defined.
            AutomatedAudio audio (host, seed * 2654435761u + 1);
            for (int i = 0; i < actions; ++i)
            {
                std::string description;
                const auto going = driver.perform (description);
                recent.push_back (std::to_string (i) + ": " + description);
                // Keeps the last twelve actions, enough to show what led up to a failure.
                if (recent.size() > 12)
                    recent.pop_front();
                if (trace)
                    std::fprintf (stderr, "%s\n", recent.back().c_str());
                // Set before the checks below, so an action that ends the session is counted too.
                report.actionsDone = i + 1;

                if (! going)
                    break;
                // Looked at only after actions 99, 199 and so on.
                if (i % 100 == 99 && editor.pluginWindowSize().width <= 0)
                {
                    report.failures.push_back ("the plug-in's window went away after action " + std::to_string (i));
                    break;
                }
            }
            driver.pause (100); // what the last actions started has run
            report.counts["audio blocks"] = audio.blocks.load();
            report.counts["parameters automated"] = audio.automated.load();
            if (audio.nonFiniteBlocks.load() > 0)
                report.failures.push_back (std::to_string (audio.nonFiniteBlocks.load()) + " audio blocks came out with samples that are not finite");
        }
        report.seconds = std::chrono::duration<double> (Clock::now() - started).count();
        report.lastActions.assign (recent.begin(), recent.end());
        editor.close();
    }

    // The audio thread has joined by now, so this thread is the only one that plays blocks through
    // the host.
    if (! processesAudio (host))
        report.failures.push_back ("the instance gives samples that are not finite after its editor closed");

    // Taken after the blocks above, so that the saved state is the one the instance ends with.
    const auto saved = host.getChunk();
    if (saved.empty())
    {
        report.failures.push_back ("the instance saved no state chunk");
        return report;
    }

    VstHost fresh (pluginPath);
    fresh.setChunk (saved.data(), saved.size());
    // Read back before the fresh instance is started or plays audio, so the comparison covers
    // loading and saving alone.
    const auto readBack = fresh.getChunk();
    if (readBack != saved)
        report.failures.push_back ("the state chunk does not read back byte-identical in a fresh instance: " + firstDifference (saved, readBack));

    fresh.start (sessionSampleRate, sessionBlockSize);
    if (! processesAudio (fresh))
        report.failures.push_back ("a fresh instance with the saved state gives samples that are not finite");
    return report;
}

// Lays out the library that a session browses: the factory presets and two packs with thumbnails,
// one whole and one cut off. Existing files of the same names are overwritten, so it can run again
// over the same folder.
void prepareRandomSessionLibrary (const fs::path& dataRoot, const fs::path& factoryPack)
{
    const auto presets = dataRoot / "ZORV Audio" / "presets" / "Vandrelith";
    const auto thumbnails = dataRoot / "ZORV Audio" / "settings" / "Vandrelith" / "thumbnails";
    fs::create_directories (presets / "Factory");
    fs::create_directories (thumbnails);
    fs::copy (factoryPack, presets / "Factory", fs::copy_options::overwrite_existing | fs::copy_options::recursive);

    // Two packs of the user's, from the first factory presets.
    std::vector<fs::path> factoryPresets;
    for (const auto& entry : fs::directory_iterator (factoryPack))
        factoryPresets.push_back (entry.path());
    // A directory is listed in no particular order; sorting makes the packs hold the same presets
    // on each machine.
    std::sort (factoryPresets.begin(), factoryPresets.end());
    for (const auto* pack : { "Deep Cuts", "Broken Picture" })
    {
        fs::create_directories (presets / pack);
        // A factory pack with fewer than three presets gives packs of that size.
        for (size_t i = 0; i < std::min<size_t> (3, factoryPresets.size()); ++i)
            fs::copy_file (factoryPresets[i], presets / pack / factoryPresets[i].filename(), fs::copy_options::overwrite_existing);
    }
    // Each thumbnail bears the name of its pack's folder.
    writePicture (thumbnails / "Deep Cuts.png", 160, 120, 0x40a060);
    writeCutPicture (thumbnails / "Broken Picture.png");
}
