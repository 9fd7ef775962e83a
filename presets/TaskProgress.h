#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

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

    /** What one more entry weighs against its bytes on the bar: about what making or reading one
        small file costs beside copying its bytes, so that the bar moves steadily through thousands
        of presets and through one large picture alike. */
    static constexpr std::int64_t entryWeightBytes = 16 * 1024;

    std::atomic<Stage> stage { Stage::waiting };
    std::atomic<int> done { 0 };
    std::atomic<int> total { 0 };

    // The bytes the stage reads or writes, counted as it goes (a large file moves the bar while it
    // is copied); 0 of 0 where the stage counts entries only.
    std::atomic<std::int64_t> bytesDone { 0 };
    std::atomic<std::int64_t> bytesTotal { 0 };
    static_assert (std::atomic<std::int64_t>::is_always_lock_free, "a view reads the counts without waiting on the task");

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

    void enter (Stage next, int totalCount, std::int64_t totalBytes = 0) noexcept
    {
        done.store (0, std::memory_order_relaxed);
        total.store (totalCount, std::memory_order_relaxed);
        bytesDone.store (0, std::memory_order_relaxed);
        bytesTotal.store (totalBytes, std::memory_order_relaxed);
        stage.store (next, std::memory_order_release);
    }

    void addBytes (std::int64_t bytes) noexcept { bytesDone.fetch_add (bytes, std::memory_order_relaxed); }

    /** How far the stage has come, from 0 to 1, entries and bytes together; nothing while it counts
        neither. The counts are read one by one while the task goes on, so the share is held within
        its bounds. */
    std::optional<float> fraction() const noexcept
    {
        const auto entries = (std::int64_t) total.load (std::memory_order_relaxed);
        const auto bytes = bytesTotal.load (std::memory_order_relaxed);
        const auto whole = entries * entryWeightBytes + bytes;
        if (whole <= 0)
            return std::nullopt;

        const auto entriesDone = std::clamp ((std::int64_t) done.load (std::memory_order_relaxed), (std::int64_t) 0, entries);
        const auto bytesSoFar = std::clamp (bytesDone.load (std::memory_order_relaxed), (std::int64_t) 0, bytes);
        return (float) ((double) (entriesDone * entryWeightBytes + bytesSoFar) / (double) whole);
    }
};

/** What a long piece of file work looks at between its chunks: whether to stop, and the progress
    its bytes count in. Either may be missing. */
struct ChunkWatch
{
    std::function<bool()> stopping;
    TaskProgress* progress = nullptr;

    bool shouldStop() const { return stopping != nullptr && stopping(); }

    void count (std::int64_t bytes) const noexcept
    {
        if (progress != nullptr)
            progress->addBytes (bytes);
    }
};
} // namespace plain_preset_manager::presets
