#pragma once

#include "InferenceBackend.h"

#include <cstddef>
#include <string>

namespace rtinfer
{
/** One model entry of a configuration. A non-binary entry keeps its own copy of the bytes (a path or
    a name, say); a binary entry only points at the caller's bytes, which must outlive it. */
struct ModelData
{
    ModelData (const void* data, std::size_t size, InferenceBackend backend,
               const std::string& model_function = {}, bool is_binary = false);

    ModelData (const ModelData& other);
    ModelData& operator= (const ModelData& other);
    ModelData (ModelData&& other) noexcept;
    ModelData& operator= (ModelData&& other) noexcept;
    ~ModelData() = default;

    /** Replaces the bytes with a private copy; a binary entry is left alone. */
    void replace_bytes (const void* data, std::size_t size);

    const void* m_data = nullptr;
    std::size_t m_size = 0;
    InferenceBackend m_backend = InferenceBackend::CUSTOM;
    std::string m_model_function;
    bool m_is_binary = false;

private:
    void point_at_own_bytes() noexcept;

    std::string m_owned_bytes;
};
} // namespace rtinfer
