#pragma once

#include "SessionElement.h"

#include <cstdint>
#include <memory>

namespace rtinfer
{
/** One queued job: run the model on one in-flight slot of a session. A job without a session is a
    placeholder that only reserves room in the queue (see WorkQueue::reserve). */
struct InferenceData
{
    std::shared_ptr<SessionElement> m_session;
    std::shared_ptr<SessionElement::ThreadSafeStruct> m_thread_safe_struct;
    // The session's epoch when the job was queued: a blocking reset or a new prepare frees every
    // slot, so a job from before it must not touch its slot any more.
    std::uint64_t m_epoch = 0;
};
} // namespace rtinfer
