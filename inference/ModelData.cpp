/*
 * Keeps the pointer and size of a model entry valid through construction, copying and moving. An
 * entry that is not binary holds its bytes in a string of its own, and each constructor,
 * assignment and replacement takes the pointer and size from that string again. A binary entry
 * just passes the caller's pointer along.
 */
#include "ModelData.h"

#include <utility>

namespace rtinfer
{
ModelData::ModelData (const void* data, std::size_t size, InferenceBackend backend,
                      const std::string& model_function, bool is_binary)
    : m_data (data), m_size (size), m_backend (backend), m_model_function (model_function), m_is_binary (is_binary)
{
    if (! m_is_binary)
    {
        // A null pointer gives an empty string whatever size says; m_size then follows the string
        // and becomes 0.
        m_owned_bytes.assign (static_cast<const char*> (data), data != nullptr ? size : 0);
        point_at_own_bytes();
    }
}

ModelData::ModelData (const ModelData& other)
    : m_data (other.m_data),
      m_size (other.m_size),
      m_backend (other.m_backend),
      m_model_function (other.m_model_function),
      m_is_binary (other.m_is_binary),
      m_owned_bytes (other.m_owned_bytes)
{
    if (! m_is_binary)
        point_at_own_bytes();
}

ModelData& ModelData::operator= (const ModelData& other)
{
    if (this != &other)
    {
        // The copy is completed before this entry changes, so an allocation that throws leaves it
        // as it was; the move that follows cannot throw.
        ModelData copy (other);
        *this = std::move (copy);
    }
    return *this;
}

ModelData::ModelData (ModelData&& other) noexcept
    : m_data (other.m_data),
      m_size (other.m_size),
      m_backend (other.m_backend),
      m_model_function (std::move (other.m_model_function)),
      m_is_binary (other.m_is_binary),
      m_owned_bytes (std::move (other.m_owned_bytes))
{
    if (! m_is_binary)
        point_at_own_bytes();
}

ModelData& ModelData::operator= (ModelData&& other) noexcept
{
    m_data = other.m_data;
    m_size = other.m_size;
    m_backend = other.m_backend;
    m_model_function = std::move (other.m_model_function);
    m_is_binary = other.m_is_binary;
    m_owned_bytes = std::move (other.m_owned_bytes);
    if (! m_is_binary)
        point_at_own_bytes();
    return *this;
}

void ModelData::replace_bytes (const void* data, std::size_t size)
{
    if (m_is_binary)
        return;

    m_owned_bytes.assign (static_cast<const char*> (data), data != nullptr ? size : 0);
    point_at_own_bytes();
}

void ModelData::point_at_own_bytes() noexcept
{
    // A moved-from string may keep its buffer in the small-string area, so always re-point.
    m_data = m_owned_bytes.data();
    m_size = m_owned_bytes.size();
}
} // namespace rtinfer
