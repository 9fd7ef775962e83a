/*
 * Checks isfinite before the sign, since NaN would slip past a comparison with zero; 0.1 becomes
 * 0.5.
 */
#include "gui/shell/HostScaleFactor.h"

#include <algorithm>
#include <cmath>

namespace vandrelith::HostScaleFactor
{
std::optional<float> usable (float requested) noexcept
{
    if (! std::isfinite (requested) || requested <= 0.0f)
        return std::nullopt;

    return std::clamp (requested, smallest, largest);
}
} // namespace vandrelith::HostScaleFactor
