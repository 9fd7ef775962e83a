#pragma once

#include <cstddef>
#include <memory>

namespace rtinfer
{
/** A heap array of value-initialised elements. Resizing reallocates; only preparation code does. */
template <typename T>
class MemoryBlock
{
public:
    MemoryBlock() = default;
    explicit MemoryBlock (std::size_t size) { resize (size); }

    MemoryBlock (MemoryBlock&&) noexcept = default;
    MemoryBlock& operator= (MemoryBlock&&) noexcept = default;
    MemoryBlock (const MemoryBlock&) = delete;
    MemoryBlock& operator= (const MemoryBlock&) = delete;

    void resize (std::size_t size)
    {
        // A zero size still allocates, so data() never returns null once sized.
        m_data = std::make_unique<T[]> (size == 0 ? 1 : size);
        m_size = size;
    }

    T* data() noexcept { return m_data.get(); }
    const T* data() const noexcept { return m_data.get(); }
    std::size_t size() const noexcept { return m_size; }

    T& operator[] (std::size_t i) noexcept { return m_data[i]; }
    const T& operator[] (std::size_t i) const noexcept { return m_data[i]; }

private:
    std::unique_ptr<T[]> m_data;
    std::size_t m_size = 0;
};
} // namespace rtinfer
