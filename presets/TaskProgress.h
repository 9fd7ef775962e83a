#pragma once

#include <atomic>

namespace plain_preset_manager::presets
{
/** How far a background task of the library has come; the task writes, a view reads (any thread). */
struct TaskProgress
{
    enum class Stage
    {
        waiting,   // behind other work of the process
        exporting, // files of the pack written into the archive
        unpacking, // archives unpacked and checked
        installing,
        checking, // a picture decoded to see that it is whole
        deleting, // entries of a pack removed
        finishing
    };

    std::atomic<Stage> stage { Stage::waiting };
    std::atomic<int> done { 0 };
    std::atomic<int> total { 0 };

    // Raised from the message thread when the user stops the task; the task gives up at its next
    // step and removes what it wrote. Mutable: whoever shows the progress may stop it.
    mutable std::atomic<bool> cancelled { false };

    // Cleared by the task once stopping would leave more harm than finishing (a pack folder already
    // moved out to be removed): from then on a view no longer offers to stop it.
    std::atomic<bool> cancellable { true };

    void cancel() const noexcept { cancelled.store (true, std::memory_order_release); }
    bool isCancelled() const noexcept { return cancelled.load (std::memory_order_acquire); }
    bool canBeCancelled() const noexcept { return cancellable.load (std::memory_order_acquire); }

    /** The task passes the point after which it only finishes. False when it was stopped first: then
        it must not go on. */
    bool commit() noexcept
    {
        cancellable.store (false, std::memory_order_seq_cst);
        return ! cancelled.load (std::memory_order_seq_cst);
    }

    void enter (Stage next, int totalCount) noexcept
    {
        done.store (0, std::memory_order_relaxed);
        total.store (totalCount, std::memory_order_relaxed);
        stage.store (next, std::memory_order_release);
    }
};
} // namespace plain_preset_manager::presets
