#pragma once

namespace vandrelith::dsp::filters
{
/** Clears a filter state that has decayed to below 1e-8, the framework's rule (its filters apply it
    after every block), so that our block filters match them bit for bit. */
inline void snapToZero (float& x) noexcept
{
    if (! (x < -1.0e-8f || x > 1.0e-8f))
        x = 0.0f;
}
} // namespace vandrelith::dsp::filters
