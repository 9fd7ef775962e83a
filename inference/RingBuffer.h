#pragma once

#include "Buffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rtinfer
{
/** A ring of samples per channel. Each channel belongs to one thread at a time; every operation is
    constant time and allocation-free once initialize_with_positions has sized it. When a channel is
    full, a push loses the oldest sample. Popped samples stay readable as the channel's past until
    they are overwritten. */
class RingBuffer : public Buffer<float>
{
public:
    RingBuffer() = default;

    void initialize_with_positions (std::size_t channels, std::size_t capacity);
    void clear_with_positions() noexcept;

    void push_sample (std::size_t channel, float sample) noexcept;
    /** 0 from an empty channel. */
    float pop_sample (std::size_t channel) noexcept;

    std::size_t get_available_samples (std::size_t channel) const noexcept;
    /** The k-th unread sample (0 = the next one to pop), or 0 when there are not that many. */
    float get_future_sample (std::size_t channel, std::size_t k) const noexcept;

    std::size_t get_available_past_samples (std::size_t channel) const noexcept;
    /** The sample k places before the read position (1 = the last one popped), or 0 beyond the past. */
    float get_past_sample (std::size_t channel, std::size_t k) const noexcept;

    std::size_t get_capacity() const noexcept { return get_num_samples(); }

private:
    std::vector<std::uint64_t> m_read_pos;
    std::vector<std::uint64_t> m_write_pos;
    std::vector<std::uint8_t> m_is_full;
};
} // namespace rtinfer
