#include "HighPriorityThread.h"

#if defined(__linux__)
  #include <pthread.h>
  #include <sched.h>
#endif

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

void HighPriorityThread::elevate_priority ([[maybe_unused]] std::thread::native_handle_type thread, bool) noexcept
{
#if defined(__linux__)
    // The nearest thing on Linux to the interactive class: the lowest real-time priority, above
    // every ordinary thread (a busy machine's compilers, the host's editor) and below the audio
    // threads of the usual sound servers and hosts. Without the right to it (most desktops give it
    // only to the audio group) the thread keeps its ordinary class.
    sched_param parameters {};
    parameters.sched_priority = sched_get_priority_min (SCHED_RR);
    pthread_setschedparam (thread, SCHED_RR, &parameters);
#endif
}
} // namespace rtinfer
