/*
 * Runs a derived class's run() on one thread; stop() raises the exit flag and joins, after which
 * start() may launch a new thread.
 */
#include "HighPriorityThread.h"

namespace rtinfer
{
HighPriorityThread::~HighPriorityThread()
{
    stop();
}

void HighPriorityThread::start()
{
    if (m_thread.joinable())
        return;

    // Cleared before the thread exists, or a restarted run() could see the old request and return.
    m_should_exit.store (false, std::memory_order_release);
    m_thread = std::thread ([this] { run(); });
    elevate_priority (m_thread.native_handle(), false);
    m_is_running.store (true, std::memory_order_release);
}

void HighPriorityThread::stop()
{
    request_exit();
    if (m_thread.joinable())
    {
        m_thread.join();
        m_is_running.store (false, std::memory_order_release);
    }
}

bool HighPriorityThread::is_running() const noexcept
{
    return m_thread.joinable() && m_is_running.load (std::memory_order_acquire);
}

void HighPriorityThread::elevate_priority (std::thread::native_handle_type, bool) noexcept {}
} // namespace rtinfer
