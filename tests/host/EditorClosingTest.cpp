// Every way a host ends an editor: it deletes the instance with the editor still open (effClose
// without effEditClose, and often dlclose right after), or it closes the editor, or deletes the
// instance, from inside a call the editor makes to it while it handles an event of its own (the
// gesture a click starts, the size it asks for). None may crash the host, leave a window of the
// plug-in's in the host's, or keep a new editor from opening.

#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <list>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
/** A point of the root boost cell's plot, where a press starts a gesture on its gain and Q. */
constexpr editorFromTheHost::Point rootBoostPlot { 5 + 356, 5 + 470 };

constexpr int paintingMs = 60000; // a bound for failing: the waits end as soon as the editor shows

/** An instance as a host keeps it: playing on its own thread, automated from the host's thread, and
    maybe with its editor open. */
struct PlayingInstance
{
    std::optional<VstHost> host;
    std::optional<EditorHostWindow> editor;
    std::optional<AudioThread> audio;

    explicit PlayingInstance (VstHost::Library library)
    {
        host.emplace (pluginPath(), library);
        host->start (48000.0, 512);
        audio.emplace (*host, 512);
    }

    /** What a host does that deletes the instance without closing its editor: the audio stops and the
        instance goes (effClose); the host's window stays till the host destroys it. */
    void deleteWithTheEditorOpen()
    {
        audio.reset();
        if (editor)
            editor->instanceDeleted();
        host.reset();
    }

    /** Then the host destroys its window, where nothing of the plug-in's may be left. */
    void destroyTheHostsWindow()
    {
        if (! editor)
            return;
        editor->close();
        EXPECT_EQ (editor->windowsLeftAtLastClose(), 0) << "a window of the plug-in's stayed in the host's";
        editor.reset();
    }
};

/** Idles every open editor for a while, the host automating a parameter of each meanwhile, so that
    the editors have repaints due whenever the next step comes. */
void idleWhileAutomating (std::list<PlayingInstance>& instances, int milliseconds, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
    while (std::chrono::steady_clock::now() < end)
        for (auto& instance : instances)
        {
            if (! instance.host)
                continue;
            instance.host->setParameter ((int) (unit (random) * 8.0f), unit (random));
            if (instance.editor)
                instance.editor->idleOnce();
            std::this_thread::sleep_for (std::chrono::milliseconds (4));
        }
}

/** Deletes the instance on a thread of its own, while this one waits. A deletion that waits for this
    thread never ends: the test ends the process then. */
void deleteOnAnotherThread (PlayingInstance& instance)
{
    std::atomic<bool> deleted { false };
    std::thread deleting ([&] { instance.deleteWithTheEditorOpen(); deleted = true; });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes (2);
    while (! deleted && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    if (! deleted)
    {
        std::fprintf (stderr, "effClose on another thread never returned: it waits for the thread that opened the editor\n");
        std::_Exit (3);
    }
    deleting.join();
}

struct Deletion
{
    const char* what;
    std::vector<bool> editorOpen; // per instance, in the order they are made and deleted
    bool fromAnotherThread;       // deleted from a thread other than the one that opened the editors
    int rounds;                   // each loads the library and unloads it at the end
};
} // namespace

TEST (EditorClosing, aHostThatDeletesInstancesWithTheirEditorsOpenAndUnloadsTheLibraryKeepsRunning)
{
    const Deletion deletions[] = {
        { "one instance with its editor open", { true }, false, 3 },
        { "two instances with their editors open", { true, true }, false, 1 },
        { "two instances, the first with its editor open", { true, false }, false, 1 },
        { "two instances, the second with its editor open", { false, true }, false, 1 },
        { "one instance with its editor open, deleted from another thread", { true }, true, 1 },
    };
    const auto mappedBefore = pluginIsMapped();

    for (const auto& deletion : deletions)
        for (int round = 1; round <= deletion.rounds; ++round)
        {
            SCOPED_TRACE (std::string (deletion.what) + ", round " + std::to_string (round));
            std::list<PlayingInstance> instances;
            for (const auto open : deletion.editorOpen)
            {
                auto& instance = instances.emplace_back (VstHost::Library::unloadWhenDone);
                if (! open)
                    continue;
                instance.editor.emplace (*instance.host);
                ASSERT_TRUE (instance.editor->open ((int) instances.size() * 40, 0));
                ASSERT_TRUE (instance.editor->idleUntil ([&] { return instance.editor->editorHasPainted(); }, paintingMs));
            }
            idleWhileAutomating (instances, 300, (unsigned) round);

            for (auto& instance : instances)
            {
                if (deletion.fromAnotherThread)
                    deleteOnAnotherThread (instance);
                else
                    instance.deleteWithTheEditorOpen();
                instance.destroyTheHostsWindow();
                // The editors left go on painting.
                idleWhileAutomating (instances, 200, (unsigned) round);
            }
            instances.clear();
            if (! mappedBefore)
                EXPECT_FALSE (pluginIsMapped()) << "the library stayed loaded after the host unloaded it";
        }
}

namespace
{
/** What the host does from inside the plug-in's call. */
enum class InTheCall
{
    closeTheEditor,
    closeTheEditorAndOpenItAgain,
    deleteTheInstance,
};

struct CallbackClosing
{
    const char* what;
    int opcode;       // the plug-in's call to the host that the host acts in
    InTheCall action;
};

/** Has the editor make the call: a press on the root boost cell's plot starts a gesture, and a host
    size that the editor takes only at its own aspect has it ask the host for that. */
void provoke (EditorHostWindow& editor, int opcode)
{
    if (opcode == audioMasterBeginEdit)
        editor.click (rootBoostPlot.x, rootBoostPlot.y);
    else
        editor.requestSize ({ 1200, 800 });
}
} // namespace

TEST (EditorClosing, aHostThatClosesTheEditorOrDeletesTheInstanceFromInsideTheEditorsCallKeepsRunning)
{
    const CallbackClosing closings[] = {
        { "the editor closed in the gesture of a click", audioMasterBeginEdit, InTheCall::closeTheEditor },
        { "the editor closed and opened again in the gesture of a click", audioMasterBeginEdit, InTheCall::closeTheEditorAndOpenItAgain },
        { "the instance deleted in the gesture of a click", audioMasterBeginEdit, InTheCall::deleteTheInstance },
        { "the editor closed in its request for a new size", audioMasterSizeWindow, InTheCall::closeTheEditor },
        { "the editor closed and opened again in its request for a new size", audioMasterSizeWindow,
          InTheCall::closeTheEditorAndOpenItAgain },
    };

    for (const auto& closing : closings)
    {
        SCOPED_TRACE (closing.what);
        PlayingInstance instance (VstHost::Library::keepLoaded);
        auto& editor = instance.editor.emplace (*instance.host);
        ASSERT_TRUE (editor.open());
        ASSERT_TRUE (editor.idleUntil ([&] { return editor.editorHasPainted(); }, paintingMs));

        bool called = false, reopened = false;
        editor.onNextCall (closing.opcode, [&]
        {
            called = true;
            switch (closing.action)
            {
                case InTheCall::closeTheEditor:
                    editor.close();
                    break;
                case InTheCall::closeTheEditorAndOpenItAgain:
                    editor.close();
                    reopened = editor.open();
                    break;
                case InTheCall::deleteTheInstance:
                    instance.deleteWithTheEditorOpen();
                    break;
            }
        });
        provoke (editor, closing.opcode);
        editor.idleUntil ([&] { return called; }, paintingMs);
        ASSERT_TRUE (called) << "the editor never made the call";

        if (closing.action == InTheCall::deleteTheInstance)
        {
            instance.destroyTheHostsWindow();

            // The library keeps working: a new instance shows its editor.
            PlayingInstance next (VstHost::Library::keepLoaded);
            auto& nextEditor = next.editor.emplace (*next.host);
            ASSERT_TRUE (nextEditor.open());
            EXPECT_TRUE (nextEditor.idleUntil ([&] { return nextEditor.editorHasPainted(); }, paintingMs));
            continue;
        }

        EXPECT_EQ (editor.windowsLeftAtLastClose(), 0) << "a window of the plug-in's stayed in the host's";
        if (closing.action == InTheCall::closeTheEditorAndOpenItAgain)
            EXPECT_TRUE (reopened) << "the editor did not open again in the call";
        else
            ASSERT_TRUE (editor.open()) << "the editor did not open again after the call";
        EXPECT_TRUE (editor.idleUntil ([&] { return editor.editorHasPainted(); }, paintingMs)) << "the editor opened again never showed";
        editor.close();
        EXPECT_EQ (editor.windowsLeftAtLastClose(), 0);
    }
}
