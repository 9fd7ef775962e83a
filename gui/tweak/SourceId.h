#pragma once

namespace vandrelith
{
/** The module a calibration page, a gear button or a hover belongs to, as written into
    "activeSettingsSource" and "hoveredSource": 0 none, 1 sub layer, 2 resonance, 3 root boost,
    4 auto pitch, 5 saturation, 6 compression, 7 output. */
using SourceId = int;
} // namespace vandrelith
