#include "pitch/CrepeConfig.h"

namespace
{
// The runtime only uses the model entry to pick the backend; the network itself is embedded.
constexpr char modelName[] = "crepe-tiny.mlmodelc";
} // namespace

rtinfer::InferenceConfig makeCrepeConfig (unsigned parallelSlots)
{
    const std::vector<rtinfer::ModelData> crepe_model_data {
        rtinfer::ModelData (modelName, sizeof (modelName) - 1, rtinfer::InferenceBackend::CUSTOM)
    };
    const std::vector<rtinfer::TensorShape> tensor_shape_crepe {
        rtinfer::TensorShape ({ { 1, 1024 } }, { { 1, 360 } }, rtinfer::InferenceBackend::CUSTOM)
    };
    const rtinfer::ProcessingSpec processing_spec_crepe ({ 1 }, { 2 }, { 160 }, { 1 }, { 3 });

    return rtinfer::InferenceConfig (crepe_model_data, tensor_shape_crepe, processing_spec_crepe,
                                     3.0f,  // max inference time, ms
                                     5,     // warm-up inferences
                                     false, // stateless: windows overlap, the network keeps nothing
                                     0.0f,  // the audio thread never blocks for a result in real time
                                     parallelSlots);
}

rtinfer::InferenceConfig crepe_config = makeCrepeConfig();
