#include "presets/LibraryWorker.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace plain_preset_manager::presets
{
namespace
{
// Jobs waiting or running, and steps posted to the message thread that have not run yet.
std::atomic<int> busyCount { 0 };

struct BusyMark
{
    BusyMark() noexcept { busyCount.fetch_add (1, std::memory_order_relaxed); }
    ~BusyMark() { busyCount.fetch_sub (1, std::memory_order_release); }
    BusyMark (const BusyMark&) = delete;
    BusyMark& operator= (const BusyMark&) = delete;
};

class AtOnce : public TaskSteps
{
public:
    void inBackground (std::function<void()> step) override { step(); }
    void onMessageThread (std::function<void()> step) override { step(); }
    bool isStopping() const noexcept override { return false; }
};
} // namespace

std::shared_ptr<TaskSteps> TaskSteps::atOnce()
{
    static const auto steps = std::make_shared<AtOnce>();
    return steps;
}

//==============================================================================
struct LibraryWorker::Queue::State
{
    // Taken while a step is posted to the message thread and while stopping, so that no step is on
    // its way once stop() has returned.
    std::mutex postLock;
    std::atomic<bool> stopped { false };
};

namespace
{
/** The one thread and its jobs. A function-local static: destroyed when the code is unloaded,
    after telling the running job to stop and joining the thread. */
class Thread
{
public:
    static Thread& get()
    {
        static Thread thread;
        return thread;
    }

    struct Job
    {
        std::shared_ptr<LibraryWorker::Queue::State> owner;
        std::function<void()> step;
        std::shared_ptr<BusyMark> busy;
        bool tidiesUp = false; // still runs when the code is unloaded
    };

    /** False when the thread takes no more work. */
    bool post (Job job)
    {
        std::unique_lock<std::mutex> guard (lock);
        if (shuttingDown)
            return false;

        jobs.push_back (std::move (job));
        if (running)
            return true;

        // The last thread ran out of work and ended (or is ending): join it, start another.
        if (thread.joinable())
            thread.join();

        try
        {
            thread = std::thread ([this] { run(); });
            running = true;
        }
        catch (const std::system_error&)
        {
            // A process out of threads still gets its work done, where it asked for it.
            auto waiting = std::exchange (jobs, {});
            guard.unlock();
            for (auto& waitingJob : waiting)
                if (! waitingJob.owner->stopped.load (std::memory_order_acquire))
                    waitingJob.step();
        }
        return true;
    }

    void dropJobsOf (const LibraryWorker::Queue::State& owner)
    {
        std::deque<Job> dropped;
        {
            const std::lock_guard<std::mutex> guard (lock);
            for (auto it = jobs.begin(); it != jobs.end();)
            {
                if (it->owner.get() == &owner)
                {
                    dropped.push_back (std::move (*it));
                    it = jobs.erase (it);
                }
                else
                {
                    ++it;
                }
            }
        }
        // Destroyed outside the lock: a job's captures may hold anything.
    }

    bool isShuttingDown() const noexcept { return shuttingDown.load (std::memory_order_acquire); }

    ~Thread()
    {
        std::deque<Job> dropped;
        {
            const std::lock_guard<std::mutex> guard (lock);
            shuttingDown = true;
            dropped.swap (jobs);
        }
        // What libraries that are gone left behind still goes; their own work does not.
        std::deque<Job> tidying;
        for (auto& job : dropped)
            if (job.tidiesUp)
                tidying.push_back (std::move (job));
        dropped.clear();
        if (thread.joinable())
            thread.join();

        for (auto& job : tidying)
            job.step();
    }

private:
    Thread() = default;

    void run()
    {
        // The last job counts as busy until the thread has looked for another: once nothing is
        // busy, the next job starts a thread of its own.
        std::shared_ptr<BusyMark> lastBusy;
        for (;;)
        {
            Job job;
            {
                const std::lock_guard<std::mutex> guard (lock);
                if (jobs.empty() || shuttingDown)
                {
                    running = false;
                    return;
                }
                job = std::move (jobs.front());
                jobs.pop_front();
            }
            lastBusy.reset();

            if (! job.owner->stopped.load (std::memory_order_acquire))
                job.step();
            lastBusy = std::move (job.busy);
        }
    }

    std::mutex lock;
    std::deque<Job> jobs;
    bool running = false;
    std::atomic<bool> shuttingDown { false };
    std::thread thread;
};
} // namespace

LibraryWorker::Queue::Queue() : state (std::make_shared<State>())
{
}

LibraryWorker::Queue::~Queue()
{
    stop();
}

void LibraryWorker::Queue::inBackground (std::function<void()> step)
{
    if (isStopping())
        return;
    Thread::get().post ({ state, std::move (step), std::make_shared<BusyMark>() });
}

void LibraryWorker::Queue::onMessageThread (std::function<void()> step)
{
    const std::lock_guard<std::mutex> guard (state->postLock);
    if (isStopping())
        return;

    auto busy = std::make_shared<BusyMark>();
    juce::MessageManager::callAsync ([owner = state, step = std::move (step), busy]
    {
        if (! owner->stopped.load (std::memory_order_acquire))
            step();
    });
}

bool LibraryWorker::Queue::isStopping() const noexcept
{
    return state->stopped.load (std::memory_order_acquire) || Thread::get().isShuttingDown();
}

void LibraryWorker::Queue::stop()
{
    {
        const std::lock_guard<std::mutex> guard (state->postLock);
        state->stopped.store (true, std::memory_order_release);
    }
    Thread::get().dropJobsOf (*state);
}

void LibraryWorker::afterwards (std::function<void()> step)
{
    // An owner nobody stops.
    static const auto process = std::make_shared<Queue::State>();
    if (! Thread::get().post ({ process, step, std::make_shared<BusyMark>(), true }))
        step();
}

bool LibraryWorker::isAnyBusy() noexcept
{
    return busyCount.load (std::memory_order_acquire) > 0;
}
} // namespace plain_preset_manager::presets
