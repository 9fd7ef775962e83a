#include "gui/shell/SettingsPopup.h"

namespace vandrelith
{
SettingsPopup::SettingsPopup (Context& c, bool standalone) : Component (c), isStandalone (standalone) {}
SettingsPopup::~SettingsPopup() = default;
} // namespace vandrelith
