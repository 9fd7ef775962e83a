#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace vandrelith
{
/** Installed on a window's top component (which owns it and deletes it): turns away every repaint
    request for an area beyond the largest the window can take, so a huge window size a host or a
    window manager imposes never makes the framework render a frame of that size (seconds and
    gigabytes, or past what its software renderer can address) before the window has taken its
    allowed size. Every repaint within that area goes through, and painting is the owner's own: the
    gate only holds back invalidations. Message thread only. */
class OversizeRepaintGate final : public juce::CachedComponentImage
{
public:
    /** The largest area the owner may repaint, in its own coordinates; nothing lets everything through. */
    using LargestArea = std::function<std::optional<juce::Rectangle<int>>()>;

    OversizeRepaintGate (juce::Component& owner, LargestArea largestArea);

    /** Bounded by the owner's first child (the editor in a plug-in host's component) at its largest
        size, as the owner shows it (scaled by the host, say); everything while the owner has no child. */
    OversizeRepaintGate (juce::Component& owner, juce::Point<int> largestChildSize);

    void paint (juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override {}

private:
    bool allows (const juce::Rectangle<int>& area) const;

    juce::Component& owner;
    const LargestArea largestArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OversizeRepaintGate)
};
} // namespace vandrelith
