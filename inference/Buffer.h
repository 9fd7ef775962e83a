/*
 * Holds a channels x samples array in a single block, plus a table with one pointer per channel
 * into that block. Sizes, block and table must change together: resize rebuilds the table, copying
 * goes through resize, and moving hands over all of them. Access by channel uses the table, while
 * data and clear treat the block as one run.
 */
#pragma once

#include "MemoryBlock.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace rtinfer
{
/** Multi-channel sample storage in one block, channel after channel; used for model tensors.
    Copies are deep. */
template <typename T>
class Buffer
{
public:
    Buffer() = default;
    Buffer (std::size_t channels, std::size_t samples) { resize (channels, samples); }

    Buffer (const Buffer& other) { copy_from (other); }
    Buffer& operator= (const Buffer& other)
    {
        if (this != &other)
            copy_from (other);
        return *this;
    }
    Buffer (Buffer&& other) noexcept { take_from (other); }
    Buffer& operator= (Buffer&& other) noexcept
    {
        // Without this check a self-move would end with the sizes set to zero and the table
        // emptied.
        if (this != &other)
            take_from (other);
        return *this;
    }
    virtual ~Buffer() = default;

    /** Reallocates (contents are not kept) and lays channel c out at c x samples. */
    void resize (std::size_t channels, std::size_t samples)
    {
        // Pointers obtained before this call must be fetched again afterwards, the pointer arrays
        // included.
        m_num_channels = channels;
        m_num_samples = samples;
        m_data.resize (channels * samples);
        rebuild_channel_pointers();
    }

    std::size_t get_num_channels() const noexcept { return m_num_channels; }
    std::size_t get_num_samples() const noexcept { return m_num_samples; }

    // Indices are not checked here or in the accessors below; the caller keeps them under the
    // channel and sample counts.
    T* get_write_pointer (std::size_t channel) noexcept { return m_channels[channel]; }
    const T* get_read_pointer (std::size_t channel) const noexcept { return m_channels[channel]; }
    T* const* get_array_of_write_pointers() noexcept { return m_channels.data(); }
    const T* const* get_array_of_read_pointers() const noexcept { return m_channels.data(); }

    T get_sample (std::size_t channel, std::size_t sample) const noexcept { return m_channels[channel][sample]; }
    void set_sample (std::size_t channel, std::size_t sample, T value) noexcept { m_channels[channel][sample] = value; }

    /** All channels, one after the other. */
    T* data() noexcept { return m_data.data(); }
    const T* data() const noexcept { return m_data.data(); }

    void clear() noexcept { std::fill (m_data.data(), m_data.data() + m_num_channels * m_num_samples, T {}); }

private:
    void rebuild_channel_pointers()
    {
        m_channels.assign (m_num_channels, nullptr);
        // For 2 channels of 512 samples, channel 1 starts at element 512.
        for (std::size_t c = 0; c < m_num_channels; ++c)
            m_channels[c] = m_data.data() + c * m_num_samples;
    }

    void copy_from (const Buffer& other)
    {
        // Resizing gives this buffer its own block and table; copying the other's table would
        // leave pointers into memory this buffer does not own.
        resize (other.m_num_channels, other.m_num_samples);
        std::copy (other.m_data.data(), other.m_data.data() + m_num_channels * m_num_samples, m_data.data());
    }

    void take_from (Buffer& other) noexcept
    {
        m_num_channels = other.m_num_channels;
        m_num_samples = other.m_num_samples;
        m_channels = std::move (other.m_channels); // the pointers still point into the moved block
        m_data = std::move (other.m_data);
        // The source becomes an empty buffer with sizes that match its empty table, so clear on it
        // writes nothing and it can be resized for reuse.
        other.m_num_channels = 0;
        other.m_num_samples = 0;
        other.m_channels.clear();
    }

    std::size_t m_num_channels = 0;
    std::size_t m_num_samples = 0;
    std::vector<T*> m_channels;
    MemoryBlock<T> m_data;
};

using BufferF = Buffer<float>;
} // namespace rtinfer
