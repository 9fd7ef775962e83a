#pragma once

/** A module that follows the tracked pitch; the value indexes the tracker's per-consumer state. */
enum class PitchConsumer : int
{
    SubLayer = 0,
    Resonance = 1,
    RootBoost = 2
};

inline constexpr int numPitchConsumers = 3;
