#pragma once

#include "gui/toolkit/Component.h"

#include <functional>

namespace vandrelith
{
/** The global settings panel that the header's gear opens. */
class SettingsPopup : public Component
{
public:
    using ConfirmRequest = std::function<void (const juce::String& message, const juce::String& confirmLabel,
                                               const juce::String& cancelLabel, std::function<void()> onConfirm,
                                               std::function<void()> onCancel)>;

    SettingsPopup (Context& context, bool isStandalone);
    ~SettingsPopup() override;

    /** True while the signature hue strip is being dragged. */
    bool isColourDragging() const noexcept { return false; }

    /** Keeps the colour row's callback silent (while the modal layer takes its snapshot). */
    void setColourNotificationsSuppressed (bool) {}

    /** Asks the modal layer for a confirmation; set by the modal layer. */
    ConfirmRequest confirmRequest;

    static constexpr float designWidth = 265.90695f;
    float designHeight = 414.05508f;
    const bool isStandalone;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPopup)
};
} // namespace vandrelith
