#pragma once

#include "processor/PluginProcessor.h"

/** The processor's internals, for tests only: the editor and everything else use its public side. */
struct ProcessorInternals
{
    static vandrelith::dsp::core::VandrelithProcessor& engine (AudioPluginAudioProcessor& p) { return p.engine; }
    static const vandrelith::LatencyChangeFlags& latencyChanges (AudioPluginAudioProcessor& p) { return p.latencyChangePending; }
    static vandrelith::GlobalSettings* globalSettings (AudioPluginAudioProcessor& p) { return p.globalSettings.get(); }
    static vandrelith::PresetSwitch& presetSwitch (AudioPluginAudioProcessor& p) { return p.presetSwitch; }
    static bool isApplyingState (AudioPluginAudioProcessor& p) { return p.state.isApplying(); }
};

/** A preset tree waits for its fade. */
inline bool hasPendingPresetTree (AudioPluginAudioProcessor& p) { return ProcessorInternals::presetSwitch (p).hasQueuedTree(); }

/** When the waiting preset tree was queued (high-resolution milliseconds). */
inline double presetQueuedAtMs (AudioPluginAudioProcessor& p) { return ProcessorInternals::presetSwitch (p).getQueuedAtMs(); }
