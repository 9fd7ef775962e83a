#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vandrelith
{
/** A transparent area that reports the pointer entering and leaving and clicks on it, and keeps
    itself in front of its siblings. */
class HoverHitbox : public juce::Component
{
public:
    HoverHitbox();
    ~HoverHitbox() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;

    std::function<void (bool)> onHover;
    std::function<void()> onClick;
};
} // namespace vandrelith
