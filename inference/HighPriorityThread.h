#pragma once

#include <atomic>
#include <thread>

namespace rtinfer
{
/** A worker thread that asks the system for the highest scheduling class it may have. Derived
    classes must call stop() in their own destructor, before their part of the object goes. */
class HighPriorityThread
{
public:
    HighPriorityThread() = default;
    virtual ~HighPriorityThread();

    HighPriorityThread (const HighPriorityThread&) = delete;
    HighPriorityThread& operator= (const HighPriorityThread&) = delete;

    /** Starts run() on a new thread; does nothing while a thread exists. */
    void start();
    /** Asks run() to return and joins the thread. */
    void stop();
    /** Asks run() to return without waiting, so several threads can wind down at once. */
    void request_exit() noexcept { m_should_exit.store (true, std::memory_order_release); }

    bool should_exit() const noexcept { return m_should_exit.load (std::memory_order_acquire); }
    bool is_running() const noexcept;

    /** The quality-of-service request exists only on macOS; elsewhere the threads keep the
        scheduling class they were created with. */
    static void elevate_priority (std::thread::native_handle_type thread, bool is_main_process) noexcept;

protected:
    virtual void run() = 0;

private:
    std::atomic<bool> m_is_running { false };  // written and read by the thread that starts and stops it
    std::thread m_thread;
    std::atomic<bool> m_should_exit { false }; // written by that thread, read by run()
};
} // namespace rtinfer
