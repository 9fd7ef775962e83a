#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace plain_preset_manager::presets
{
/** Prepares items 0 to count - 1 on helper threads and on the calling thread, and finishes each one
    on the calling thread, in order: for work whose first half may run anywhere and whose second half
    should not run on several threads at once. At most `window` items wait prepared but unfinished,
    and the helpers are gone when it returns. */
template <typename Prepared, typename Prepare, typename Finish>
void prepareAheadAndFinishInOrder (size_t count, int helperCount, size_t window, Prepare&& prepare, Finish&& finish)
{
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::optional<Prepared>> slots (count);
    size_t next = 0;     // the first item nobody has claimed
    size_t finished = 0; // the items before it are finished
    bool stopping = false;

    const auto hasRoom = [&] { return next < count && next < finished + window; };

    // Called and returning with the lock held.
    const auto prepareNext = [&] (std::unique_lock<std::mutex>& held)
    {
        const auto item = next++;
        held.unlock();
        auto prepared = prepare (item);
        held.lock();
        slots[item].emplace (std::move (prepared));
        changed.notify_all();
    };

    const auto help = [&]
    {
        std::unique_lock<std::mutex> held (lock);
        for (;;)
        {
            changed.wait (held, [&] { return stopping || next >= count || hasRoom(); });
            if (stopping || next >= count)
                return;
            prepareNext (held);
        }
    };

    std::vector<std::thread> helpers;
    const auto stopHelpers = [&]
    {
        {
            const std::scoped_lock held (lock);
            stopping = true;
        }
        changed.notify_all();
        for (auto& helper : helpers)
            helper.join();
    };

    for (int i = 0; i < helperCount; ++i)
    {
        try
        {
            helpers.emplace_back (help);
        }
        catch (const std::system_error&)
        {
            break; // no thread to be had: the calling thread does the rest
        }
    }

    try
    {
        std::unique_lock<std::mutex> held (lock);
        for (size_t item = 0; item < count; ++item)
        {
            while (! slots[item].has_value())
            {
                if (hasRoom())
                    prepareNext (held);
                else
                    changed.wait (held);
            }

            auto prepared = std::move (*slots[item]);
            slots[item].reset();
            finished = item + 1;
            changed.notify_all();

            held.unlock();
            finish (item, std::move (prepared));
            held.lock();
        }
    }
    catch (...)
    {
        stopHelpers();
        throw;
    }

    stopHelpers();
}
} // namespace plain_preset_manager::presets
