#pragma once

#include "pitch/SilentPitchSource.h"

/** The pitch source the tracker uses when MIDI input is off. Until the neural source is built this is
    a silent stand-in; the replacement keeps the PitchSourceBase interface plus
    setDecodingSettings (const PitchDecodingSettings&) and getDecodingSettings(). */
using ModelPitchSource = SilentPitchSource;
