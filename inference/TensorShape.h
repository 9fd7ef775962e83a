#pragma once

#include "InferenceBackend.h"

#include <cstdint>
#include <vector>

namespace rtinfer
{
/** One tensor's dimensions, outermost first. */
using TensorShapeDims = std::vector<std::int64_t>;
/** The shapes of all input (or all output) tensors of a model, in tensor order. */
using TensorShapeList = std::vector<TensorShapeDims>;

/** The input and output tensor shapes of a model for one backend. A universal shape serves every
    backend that has no shape of its own. */
struct TensorShape
{
    /** A universal shape. */
    TensorShape (TensorShapeList input_shapes, TensorShapeList output_shapes)
        : m_tensor_input_shape (std::move (input_shapes)), m_tensor_output_shape (std::move (output_shapes)), m_universal (true)
    {
    }

    /** A shape for one backend only. */
    TensorShape (TensorShapeList input_shapes, TensorShapeList output_shapes, InferenceBackend backend)
        : m_tensor_input_shape (std::move (input_shapes)), m_tensor_output_shape (std::move (output_shapes)), m_backend (backend)
    {
    }

    TensorShapeList m_tensor_input_shape;
    TensorShapeList m_tensor_output_shape;
    InferenceBackend m_backend = InferenceBackend::CUSTOM;
    bool m_universal = false;
};
} // namespace rtinfer
