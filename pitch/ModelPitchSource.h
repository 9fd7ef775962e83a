#pragma once

#include "pitch/CrepePitchSource.h"

/** The pitch source the tracker uses when MIDI input is off: the neural estimator. */
using ModelPitchSource = CrepePitchSource;
