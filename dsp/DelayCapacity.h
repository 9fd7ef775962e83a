#pragma once

namespace vandrelith::dsp
{
/** The longest delay, in samples, that the plug-in's delay lines hold (one second at 48 kHz): the
    engine's dry paths, the sub layer's lookahead and gate lines and the bypass mixer's dry path.
    Each of these must hold the delay of the path it waits for, so they share one capacity. */
inline constexpr int maximumDelaySamples = 48000;
} // namespace vandrelith::dsp
