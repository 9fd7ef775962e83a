/*
 * Keeps a read and a write position per channel and wraps both at the capacity. Equal positions
 * can mean empty or full, so m_is_full tells them apart: a push sets it when the write position
 * catches up with the read position, and a pop clears it. The places from the write position round
 * to the read position are the past.
 */
#include "RingBuffer.h"

namespace rtinfer
{
void RingBuffer::initialize_with_positions (std::size_t channels, std::size_t capacity)
{
    resize (channels, capacity);
    m_read_pos.assign (channels, 0);
    m_write_pos.assign (channels, 0);
    m_is_full.assign (channels, 0);
    clear_with_positions();
}

void RingBuffer::clear_with_positions() noexcept
{
    clear();
    std::fill (m_read_pos.begin(), m_read_pos.end(), 0);
    std::fill (m_write_pos.begin(), m_write_pos.end(), 0);
    std::fill (m_is_full.begin(), m_is_full.end(), 0);
}

void RingBuffer::push_sample (std::size_t channel, float sample) noexcept
{
    const auto capacity = get_capacity();
    if (capacity == 0)
        return;

    if (m_is_full[channel])
        m_read_pos[channel] = (m_read_pos[channel] + 1) % capacity;

    set_sample (channel, m_write_pos[channel], sample);
    m_write_pos[channel] = (m_write_pos[channel] + 1) % capacity;
    m_is_full[channel] = m_write_pos[channel] == m_read_pos[channel] ? 1 : 0;
}

float RingBuffer::pop_sample (std::size_t channel) noexcept
{
    const auto capacity = get_capacity();
    if (capacity == 0 || (! m_is_full[channel] && m_read_pos[channel] == m_write_pos[channel]))
        return 0.0f;

    const auto sample = get_sample (channel, m_read_pos[channel]);
    m_read_pos[channel] = (m_read_pos[channel] + 1) % capacity;
    m_is_full[channel] = 0;
    return sample;
}

std::size_t RingBuffer::get_available_samples (std::size_t channel) const noexcept
{
    const auto capacity = get_capacity();
    if (capacity == 0)
        return 0;
    if (m_is_full[channel])
        return capacity;
    // With capacity 8, read 6 and write 2, (2 + 8 - 6) % 8 = 4 samples are unread. Adding the
    // capacity first keeps the unsigned subtraction from going below zero.
    return (m_write_pos[channel] + capacity - m_read_pos[channel]) % capacity;
}

float RingBuffer::get_future_sample (std::size_t channel, std::size_t k) const noexcept
{
    if (k >= get_available_samples (channel))
        return 0.0f;
    return get_sample (channel, (m_read_pos[channel] + k) % get_capacity());
}

std::size_t RingBuffer::get_available_past_samples (std::size_t channel) const noexcept
{
    const auto capacity = get_capacity();
    if (capacity == 0 || m_is_full[channel])
        return 0;
    // Nothing is unread here, so the whole ring counts as past, including the places a clear has
    // just emptied.
    if (m_read_pos[channel] == m_write_pos[channel])
        return capacity;
    return (m_read_pos[channel] + capacity - m_write_pos[channel]) % capacity;
}

float RingBuffer::get_past_sample (std::size_t channel, std::size_t k) const noexcept
{
    if (k > get_available_past_samples (channel))
        return 0.0f;
    const auto capacity = get_capacity();
    // With capacity 8 and read position 2, k = 5 reads place (2 + 8 - 5) % 8 = 5.
    return get_sample (channel, (m_read_pos[channel] + capacity - k % capacity) % capacity);
}
} // namespace rtinfer
