#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

/** A long-lived thread that plays the host's audio thread: run() hands it one call and waits until
    it is done, so a test can interleave blocks with message-thread steps on its own thread. The
    thread lives for the whole test, so per-thread set-up on a first call is not mistaken for work
    that every block does; the hand-over itself locks, so count inside the call, never around run(). */
class AudioThreadStandIn
{
public:
    AudioThreadStandIn() : thread ([this] { serve(); }) {}

    ~AudioThreadStandIn()
    {
        {
            const std::scoped_lock lock (mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    void run (std::function<void()> call)
    {
        std::unique_lock lock (mutex);
        task = std::move (call);
        wake.notify_all();
        wake.wait (lock, [this] { return task == nullptr; });
    }

    AudioThreadStandIn (const AudioThreadStandIn&) = delete;
    AudioThreadStandIn& operator= (const AudioThreadStandIn&) = delete;

private:
    void serve()
    {
        std::unique_lock lock (mutex);
        for (;;)
        {
            wake.wait (lock, [this] { return stopping || task != nullptr; });
            if (task == nullptr)
                return;

            lock.unlock();
            task();
            lock.lock();
            task = nullptr;
            wake.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::function<void()> task;
    bool stopping = false;
    std::thread thread; // last: started once the members above exist
};
