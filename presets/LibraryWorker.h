#pragma once

#include "presets/TaskSteps.h"

#include <memory>

namespace plain_preset_manager::presets
{
/** The process's thread for the libraries' long file work (archive export and import, pack
    deletion, picture checks), so the message thread, which belongs to the host, never waits on the
    disk. Jobs run one
    after another: archive work shares the scratch folder and must never overlap. The thread runs
    while there is work and is joined at the latest when the code is unloaded.

    Each library posts through a Queue of its own and stops it when it goes: its waiting jobs are
    dropped, its running job sees isStopping() and gives up, and none of its steps reaches the
    message thread any more, so nothing runs there for a library that is gone. */
struct LibraryWorker
{
    class Queue : public TaskSteps
    {
    public:
        Queue();
        ~Queue() override;

        void inBackground (std::function<void()> step) override;
        void onMessageThread (std::function<void()> step) override;
        bool isStopping() const noexcept override;

        /** Message thread. After it returns no step of this queue starts. */
        void stop();

        struct State;

    private:
        std::shared_ptr<State> state;
    };

    /** Runs the step on the thread after the work already there, for no library in particular:
        tidying up after a task whose library went away. Runs it at once, here, when the thread
        takes no more work (the code is being unloaded). */
    static void afterwards (std::function<void()> step);

    /** Whether any library of the process has a job waiting or running, or a step on its way to
        the message thread (tests wait until it has none). */
    static bool isAnyBusy() noexcept;
};
} // namespace plain_preset_manager::presets
