#pragma once

#include "inference/InferenceConfig.h"

/** The pitch model as the inference runtime sees it: one 1024-sample window at 20 kHz that advances
    by 160 samples per inference, 360 bin activations out, one (frequency, confidence) sample per
    inference on the host side, an internal latency of 3 inferences and a 3 ms inference budget. */
rtinfer::InferenceConfig makeCrepeConfig (unsigned parallelSlots = rtinfer::InferenceConfig::Defaults::m_num_parallel_processors);

/** The process-wide description every pitch model runner opens its session with. Built during
    static initialisation and never changed afterwards, except that the runtime may lower its
    parallel-slot count to the size of an existing worker pool. */
extern rtinfer::InferenceConfig crepe_config;
