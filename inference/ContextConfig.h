#pragma once

#include "InferenceBackend.h"

#include <string>
#include <vector>

namespace rtinfer
{
/** The runtime's version text. */
inline constexpr const char* runtime_version = "2.2.1-4-g807aca6";

/** max(1, hardware threads / 2) for this machine. */
unsigned default_num_threads() noexcept;

/** The lowest log level any context configuration has asked for (nothing is printed). */
int runtime_log_level() noexcept;
void set_runtime_log_level (int level) noexcept;

/** Settings of the process-wide worker pool. The first configuration that creates the pool fixes
    its largest size. */
struct ContextConfig
{
    unsigned num_threads = default_num_threads();
    WaitStrategy wait_strategy = WaitStrategy::EXPONENTIAL_BACKOFF;
    int log_level = 3;
    std::string version = runtime_version;
    std::vector<InferenceBackend> enabled_backends;
};
} // namespace rtinfer
