#pragma once

#include "InferenceBackend.h"
#include "ModelData.h"
#include "ProcessingSpec.h"
#include "TensorShape.h"

#include <cstddef>
#include <thread>
#include <vector>

namespace rtinfer
{
/** max(1, hardware threads / 2): half the machine for one session's parallel inferences. */
unsigned default_parallel_processors (unsigned hardware_threads) noexcept;

/** Describes one model: where it comes from, its tensors, how host streams map onto them and how
    it may be scheduled. Construction validates the description and fills the processing lists
    that were left out; an inconsistent description throws std::invalid_argument. */
class InferenceConfig
{
public:
    struct Defaults
    {
        // Inline, so that a configuration built during static initialisation in another file
        // (the process-wide model description) never reads it before it is set.
        inline static const unsigned m_num_parallel_processors = default_parallel_processors (std::thread::hardware_concurrency());
    };

    InferenceConfig (std::vector<ModelData> model_data,
                     std::vector<TensorShape> tensor_shape,
                     ProcessingSpec processing_spec,
                     float max_inference_time,
                     unsigned warm_up = 0,
                     bool stateful = false,
                     float blocking_ratio = 0.0f,
                     unsigned num_parallel_processors = Defaults::m_num_parallel_processors);

    InferenceConfig (const InferenceConfig&) = default;
    InferenceConfig& operator= (const InferenceConfig&) = default;

    // --- queries ---
    std::string get_model_path (InferenceBackend backend) const;
    std::string get_model_function (InferenceBackend backend) const;
    bool is_model_binary (InferenceBackend backend) const;
    const ModelData* get_model_data (InferenceBackend backend) const;

    /** Of the first universal shape, else of the first shape (an empty list when there is none). */
    const TensorShapeList& get_tensor_input_shape() const;
    const TensorShapeList& get_tensor_output_shape() const;
    /** Of the backend's first shape, else of the first universal one, else of the first. */
    const TensorShapeList& get_tensor_input_shape (InferenceBackend backend) const;
    const TensorShapeList& get_tensor_output_shape (InferenceBackend backend) const;
    const TensorShape* get_tensor_shape (InferenceBackend backend) const;

    const std::vector<std::size_t>& get_tensor_input_size() const { return m_processing_spec.tensor_input_size; }
    const std::vector<std::size_t>& get_tensor_output_size() const { return m_processing_spec.tensor_output_size; }
    const std::vector<std::size_t>& get_preprocess_input_channels() const { return m_processing_spec.preprocess_input_channels; }
    const std::vector<std::size_t>& get_postprocess_output_channels() const { return m_processing_spec.postprocess_output_channels; }
    const std::vector<std::size_t>& get_preprocess_input_size() const { return m_processing_spec.preprocess_input_size; }
    const std::vector<std::size_t>& get_postprocess_output_size() const { return m_processing_spec.postprocess_output_size; }
    const std::vector<std::size_t>& get_internal_model_latency() const { return m_processing_spec.internal_model_latency; }

    // --- changes ---
    /** Replace the input (or output) side of every shape and validate again from default lists. */
    void set_tensor_input_shape (const TensorShapeList& shapes);
    void set_tensor_output_shape (const TensorShapeList& shapes);
    /** Replace one side for the backend's shapes only, without validation. */
    void set_tensor_input_shape (const TensorShapeList& shapes, InferenceBackend backend);
    void set_tensor_output_shape (const TensorShapeList& shapes, InferenceBackend backend);

    // Each replaces one list without validation.
    void set_preprocess_input_channels (const std::vector<std::size_t>& channels);
    void set_preprocess_output_channels (const std::vector<std::size_t>& channels);
    void set_preprocess_input_size (const std::vector<std::size_t>& sizes);
    void set_postprocess_output_size (const std::vector<std::size_t>& sizes);
    void set_internal_model_latency (const std::vector<std::size_t>& latencies);
    void clear_processing_spec();

    void set_model_path (const std::string& path, InferenceBackend backend);

    /** Derives the tensor sizes and the missing processing lists, then checks them; throws on error. */
    void update_processing_spec();

    std::vector<ModelData> m_model_data;
    std::vector<TensorShape> m_tensor_shape;
    ProcessingSpec m_processing_spec;
    float max_inference_time = 0.0f; // ms
    unsigned warm_up = 0;
    bool stateful = false;
    float blocking_ratio = 0.0f;
    unsigned num_parallel_processors = 1;

private:
    const TensorShape* first_shape_preferring_universal() const;
};
} // namespace rtinfer
