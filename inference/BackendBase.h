#pragma once

#include "Buffer.h"
#include "InferenceConfig.h"

#include <memory>
#include <vector>

namespace rtinfer
{
class SessionElement;

/** Runs a model on tensors. process is called on worker threads, several at once when a session
    has more than one parallel slot, so it must be safe to call concurrently and must not allocate.
    The base passes equally shaped tensors straight through and zeroes the others. */
class BackendBase
{
public:
    explicit BackendBase (const InferenceConfig& config);
    virtual ~BackendBase() = default;

    /** Called on a preparation thread when a session is opened with this backend. */
    virtual void prepare();
    virtual void process (std::vector<BufferF>& input, std::vector<BufferF>& output, const std::shared_ptr<SessionElement>& session);

protected:
    InferenceConfig m_inference_config;
};
} // namespace rtinfer
