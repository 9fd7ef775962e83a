/*
 * Holds a model's data, tensor shapes and processing settings, and derives from the shapes how
 * many samples each tensor takes per channel. The constructor and the setters that change the
 * shapes of all backends pass through update_processing_spec(), which fills in defaults and throws
 * std::invalid_argument when shapes and settings disagree. The other setters only store their
 * value, which the next such update checks. The getters look a backend up by linear search and
 * return a null pointer, an empty string, false or an empty list when they find nothing.
 */
#include "InferenceConfig.h"

#include <algorithm>
#include <stdexcept>

namespace rtinfer
{
namespace
{
// Gives the getters that return a reference something that outlives the call when the
// configuration has no shapes at all.
const TensorShapeList& empty_shape_list()
{
    static const TensorShapeList empty;
    return empty;
}

// Multiplies the dimensions of each tensor into one element count: {1, 2, 512} gives 1024, and a
// tensor with no dimensions counts as 1.
std::vector<std::size_t> tensor_sizes (const TensorShapeList& shapes, const char* invalid_dimension_message)
{
    std::vector<std::size_t> sizes;
    sizes.reserve (shapes.size());
    for (const auto& dims : shapes)
    {
        std::size_t size = 1;
        for (const auto d : dims)
        {
            // Tested before the cast below, since a negative dimension such as -1 would turn into
            // a huge unsigned number.
            if (d < 1)
                throw std::invalid_argument (invalid_dimension_message);
            size *= static_cast<std::size_t> (d);
        }
        sizes.push_back (size);
    }
    return sizes;
}

// Both lists must have the same length, as channels is indexed by tensor. The division rounds
// down: 1024 elements in 2 channels give 512, while 2 elements in 4 channels give 0, which marks
// the tensor as not streamed.
std::vector<std::size_t> per_channel_sizes (const std::vector<std::size_t>& tensor_size, const std::vector<std::size_t>& channels)
{
    std::vector<std::size_t> sizes (tensor_size.size(), 0);
    for (std::size_t i = 0; i < sizes.size(); ++i)
        // A tensor without channels cannot be streamed; the check for non-streamed tensors reports it.
        sizes[i] = channels[i] == 0 ? 0 : tensor_size[i] / channels[i];
    return sizes;
}
} // namespace

// The lower bound matters for 0 and 1 hardware threads, where the halving gives 0; 7 threads give
// 3.
unsigned default_parallel_processors (unsigned hardware_threads) noexcept
{
    return std::max (1u, hardware_threads / 2);
}

InferenceConfig::InferenceConfig (std::vector<ModelData> model_data,
                                  std::vector<TensorShape> tensor_shape,
                                  ProcessingSpec processing_spec,
                                  float max_inference_time_ms,
                                  unsigned warm_up_count,
                                  bool is_stateful,
                                  float blocking,
                                  unsigned parallel_processors)
    : m_model_data (std::move (model_data)),
      m_tensor_shape (std::move (tensor_shape)),
      m_processing_spec (std::move (processing_spec)),
      max_inference_time (max_inference_time_ms),
      warm_up (warm_up_count),
      stateful (is_stateful),
      blocking_ratio (blocking),
      num_parallel_processors (parallel_processors)
{
    // Written as a negated comparison so that NaN is rejected too; "max_inference_time <= 0" would
    // let it pass.
    if (! (max_inference_time > 0.0f))
        throw std::invalid_argument ("max_inference_time must be greater than 0.");

    update_processing_spec();

    // A stateful model's inference builds on the one before it, so its inferences cannot run side
    // by side, whatever number the caller asked for. For other models 0 is raised to 1.
    if (stateful || num_parallel_processors == 0)
        num_parallel_processors = 1;
}

// May be called repeatedly: universal shapes are not copied twice for a backend, the total sizes
// are computed afresh, and per-tensor lists that already have the right length are kept.
void InferenceConfig::update_processing_spec()
{
    // Every model backend without a shape of its own gets a copy of the first universal shape.
    const auto universal = std::find_if (m_tensor_shape.begin(), m_tensor_shape.end(), [] (const TensorShape& s) { return s.m_universal; });
    if (universal != m_tensor_shape.end())
    {
        // Copied by value because the push_back below can reallocate m_tensor_shape, which would
        // leave the iterator dangling.
        const auto universal_shape = *universal;
        for (const auto& model : m_model_data)
        {
            // Searches the growing list, so a second model with the same backend finds the copy
            // just added for the first one.
            const auto has_own = std::any_of (m_tensor_shape.begin(), m_tensor_shape.end(), [&] (const TensorShape& s) {
                return ! s.m_universal && s.m_backend == model.m_backend;
            });
            if (! has_own)
            {
                auto copy = universal_shape;
                copy.m_universal = false;
                copy.m_backend = model.m_backend;
                m_tensor_shape.push_back (std::move (copy));
            }
        }
    }

    auto& spec = m_processing_spec;
    // The total sizes are always derived, never taken from the caller. With no shapes they stay
    // empty, and the tensor counts further down are 0.
    spec.tensor_input_size.clear();
    spec.tensor_output_size.clear();

    for (std::size_t s = 0; s < m_tensor_shape.size(); ++s)
    {
        const auto& shape = m_tensor_shape[s];
        if (shape.m_tensor_input_shape.empty())
            throw std::invalid_argument ("No input shape provided.");
        if (shape.m_tensor_output_shape.empty())
            throw std::invalid_argument ("No output shape provided.");

        const auto input_sizes = tensor_sizes (shape.m_tensor_input_shape, "Invalid dimension in input shape.");
        const auto output_sizes = tensor_sizes (shape.m_tensor_output_shape, "Invalid dimension in output shape.");

        // The first shape sets the reference sizes and the defaults; each later one only has to
        // agree with it.
        if (s == 0)
        {
            spec.tensor_input_size = input_sizes;
            spec.tensor_output_size = output_sizes;
            const auto inputs = input_sizes.size();
            const auto outputs = output_sizes.size();

            // A list of the right length is taken as the caller's choice; any other length is
            // replaced as a whole by defaults. Channels come before sizes because the sizes are
            // divided by them: a tensor of 2048 elements set to 2 channels gets 1024, with the
            // default single channel 2048.
            if (spec.preprocess_input_channels.size() != inputs)
                spec.preprocess_input_channels.assign (inputs, 1);
            if (spec.postprocess_output_channels.size() != outputs)
                spec.postprocess_output_channels.assign (outputs, 1);
            if (spec.preprocess_input_size.size() != inputs)
                spec.preprocess_input_size = per_channel_sizes (input_sizes, spec.preprocess_input_channels);
            if (spec.postprocess_output_size.size() != outputs)
                spec.postprocess_output_size = per_channel_sizes (output_sizes, spec.postprocess_output_channels);
            if (spec.internal_model_latency.size() != outputs)
                spec.internal_model_latency.assign (outputs, 0);
            continue;
        }

        // Compares element counts, not dimensions, so backends may order or group them
        // differently: {1, 1, 2048} and {1, 2048} both count 2048 and agree.
        if (input_sizes != spec.tensor_input_size)
            throw std::invalid_argument ("Input size mismatch.");
        if (output_sizes != spec.tensor_output_size)
            throw std::invalid_argument ("Output size mismatch.");
    }

    const auto inputs = spec.tensor_input_size.size();
    const auto outputs = spec.tensor_output_size.size();
    // With at least one shape the defaults above have already made these lengths equal. Without
    // shapes both counts are 0, so a spec that brings entries of its own is rejected here.
    if (spec.preprocess_input_channels.size() != inputs)
        throw std::invalid_argument ("Preprocess input channels size mismatch.");
    if (spec.postprocess_output_channels.size() != outputs)
        throw std::invalid_argument ("Postprocess output channels size mismatch.");
    if (spec.preprocess_input_size.size() != inputs)
        throw std::invalid_argument ("Preprocess input size mismatch.");
    if (spec.postprocess_output_size.size() != outputs)
        throw std::invalid_argument ("Postprocess output size mismatch.");
    if (spec.internal_model_latency.size() != outputs)
        throw std::invalid_argument ("Internal latency size mismatch.");

    // A size of 0 per channel means the tensor is not streamed, and such a tensor must have
    // exactly one channel. This also catches 0 channels, and more channels than elements, since
    // both derive a size of 0.
    for (std::size_t i = 0; i < inputs; ++i)
        if (spec.preprocess_input_size[i] == 0 && spec.preprocess_input_channels[i] != 1)
            throw std::invalid_argument ("Invalid number of channels for non-streamable tensor.");
    for (std::size_t j = 0; j < outputs; ++j)
        if (spec.postprocess_output_size[j] == 0 && spec.postprocess_output_channels[j] != 1)
            throw std::invalid_argument ("Invalid number of channels for non-streamable tensor.");
}

// --- queries -----------------------------------------------------------------------------

const ModelData* InferenceConfig::get_model_data (InferenceBackend backend) const
{
    // The first match wins. The pointer refers into m_model_data, so it is good only while that
    // list is left unchanged.
    for (const auto& model : m_model_data)
        if (model.m_backend == backend)
            return &model;
    return nullptr;
}

// Reads exactly m_size characters, so the stored bytes need no terminator. The m_is_binary flag is
// not consulted here; is_model_binary() reports it.
std::string InferenceConfig::get_model_path (InferenceBackend backend) const
{
    if (const auto* model = get_model_data (backend); model != nullptr && model->m_data != nullptr)
        return std::string (static_cast<const char*> (model->m_data), model->m_size);
    return {};
}

std::string InferenceConfig::get_model_function (InferenceBackend backend) const
{
    if (const auto* model = get_model_data (backend))
        return model->m_model_function;
    return {};
}

// False also covers a backend that has no model, so it does not prove that a path exists.
bool InferenceConfig::is_model_binary (InferenceBackend backend) const
{
    const auto* model = get_model_data (backend);
    return model != nullptr && model->m_is_binary;
}

// Without a universal shape the first entry stands in, whichever backend it belongs to. Null only
// when there are no shapes.
const TensorShape* InferenceConfig::first_shape_preferring_universal() const
{
    for (const auto& shape : m_tensor_shape)
        if (shape.m_universal)
            return &shape;
    return m_tensor_shape.empty() ? nullptr : &m_tensor_shape.front();
}

// The backend's own shape comes first, including a copy made by update_processing_spec(), then the
// universal one, then the first in the list.
const TensorShape* InferenceConfig::get_tensor_shape (InferenceBackend backend) const
{
    for (const auto& shape : m_tensor_shape)
        if (! shape.m_universal && shape.m_backend == backend)
            return &shape;
    return first_shape_preferring_universal();
}

const TensorShapeList& InferenceConfig::get_tensor_input_shape() const
{
    const auto* shape = first_shape_preferring_universal();
    return shape != nullptr ? shape->m_tensor_input_shape : empty_shape_list();
}

const TensorShapeList& InferenceConfig::get_tensor_output_shape() const
{
    const auto* shape = first_shape_preferring_universal();
    return shape != nullptr ? shape->m_tensor_output_shape : empty_shape_list();
}

const TensorShapeList& InferenceConfig::get_tensor_input_shape (InferenceBackend backend) const
{
    const auto* shape = get_tensor_shape (backend);
    return shape != nullptr ? shape->m_tensor_input_shape : empty_shape_list();
}

const TensorShapeList& InferenceConfig::get_tensor_output_shape (InferenceBackend backend) const
{
    const auto* shape = get_tensor_shape (backend);
    return shape != nullptr ? shape->m_tensor_output_shape : empty_shape_list();
}

// --- changes -----------------------------------------------------------------------------

void InferenceConfig::set_tensor_input_shape (const TensorShapeList& shapes)
{
    // Every entry changes, universal and copies alike, because the update compares their sizes
    // with each other.
    for (auto& shape : m_tensor_shape)
        shape.m_tensor_input_shape = shapes;
    // Channels, sizes and latencies set earlier are dropped here, since they described the old
    // shapes; callers that need them must set them again after this call.
    clear_processing_spec();
    update_processing_spec();
}

void InferenceConfig::set_tensor_output_shape (const TensorShapeList& shapes)
{
    for (auto& shape : m_tensor_shape)
        shape.m_tensor_output_shape = shapes;
    clear_processing_spec();
    update_processing_spec();
}

// Changes the entries of one backend and leaves the processing spec as last computed; sizes are
// compared across shapes only in update_processing_spec().
void InferenceConfig::set_tensor_input_shape (const TensorShapeList& shapes, InferenceBackend backend)
{
    for (auto& shape : m_tensor_shape)
        if (shape.m_backend == backend)
            shape.m_tensor_input_shape = shapes;
}

void InferenceConfig::set_tensor_output_shape (const TensorShapeList& shapes, InferenceBackend backend)
{
    for (auto& shape : m_tensor_shape)
        if (shape.m_backend == backend)
            shape.m_tensor_output_shape = shapes;
}

void InferenceConfig::set_preprocess_input_channels (const std::vector<std::size_t>& channels)
{
    m_processing_spec.preprocess_input_channels = channels;
}

// Fills the postprocess list of the spec, which needs one entry for each output tensor.
void InferenceConfig::set_preprocess_output_channels (const std::vector<std::size_t>& channels)
{
    m_processing_spec.postprocess_output_channels = channels;
}

// One entry for each input tensor, counted per channel; 0 marks a tensor as not streamed. A list
// of the right length takes precedence over the derived sizes at the next update.
void InferenceConfig::set_preprocess_input_size (const std::vector<std::size_t>& sizes)
{
    m_processing_spec.preprocess_input_size = sizes;
}

void InferenceConfig::set_postprocess_output_size (const std::vector<std::size_t>& sizes)
{
    m_processing_spec.postprocess_output_size = sizes;
}

void InferenceConfig::set_internal_model_latency (const std::vector<std::size_t>& latencies)
{
    m_processing_spec.internal_model_latency = latencies;
}

void InferenceConfig::clear_processing_spec()
{
    m_processing_spec = ProcessingSpec();
}

// Only the first model of the backend changes, the same one get_model_data() finds; with no such
// model nothing happens. The length goes along without a terminator, matching how get_model_path()
// reads it back.
void InferenceConfig::set_model_path (const std::string& path, InferenceBackend backend)
{
    for (auto& model : m_model_data)
        if (model.m_backend == backend)
        {
            model.replace_bytes (path.data(), path.size());
            return;
        }
}
} // namespace rtinfer
