#pragma once

#include "inference/InferenceConfig.h"

/** The pitch model's description as the plug-in uses it (window 1024, hop 160, 360 bins in,
    frequency and confidence out), with a chosen number of parallel slots. */
inline rtinfer::InferenceConfig makeCrepeTestConfig (unsigned parallelSlots)
{
    static constexpr char kModelName[] = "crepe-tiny.mlmodelc";
    return rtinfer::InferenceConfig (
        { rtinfer::ModelData (kModelName, sizeof (kModelName) - 1, rtinfer::InferenceBackend::CUSTOM) },
        { rtinfer::TensorShape ({ { 1, 1024 } }, { { 1, 360 } }, rtinfer::InferenceBackend::CUSTOM) },
        rtinfer::ProcessingSpec ({ 1 }, { 2 }, { 160 }, { 1 }, { 3 }),
        3.0f, 5, false, 0.0f, parallelSlots);
}
