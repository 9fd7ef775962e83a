#pragma once

#include <functional>
#include <memory>

namespace plain_preset_manager::presets
{
/** Where the steps of a library task run: its file work in the background, the steps that ask the
    user or touch the library on the message thread. The library's synchronous operations run both
    kinds at once on the calling thread (atOnce); the browser's go through a LibraryWorker queue. */
class TaskSteps
{
public:
    virtual ~TaskSteps() = default;

    virtual void inBackground (std::function<void()> step) = 0;
    virtual void onMessageThread (std::function<void()> step) = 0;

    /** True once the work is no longer wanted (the library went away): steps give up early. */
    virtual bool isStopping() const noexcept = 0;

    static std::shared_ptr<TaskSteps> atOnce();
};
} // namespace plain_preset_manager::presets
