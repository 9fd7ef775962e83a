#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrelith
{
/** Installed on the plug-in host's component around the editor (which owns it and deletes it): turns
    away every repaint request for an area beyond the largest the editor can take, so a huge window
    size a host imposes never makes the framework render a frame of that size (seconds and gigabytes,
    or past what its software renderer can address) before the editor has taken its allowed size and
    the host's window follows. Every repaint within that area goes through, and painting is the
    owner's own: the gate only holds back invalidations. It knows no editor, only the owner's first
    child and the largest size that child can have. Message thread only. */
class OversizeRepaintGate final : public juce::CachedComponentImage
{
public:
    OversizeRepaintGate (juce::Component& owner, juce::Point<int> largestChildSize);

    void paint (juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override {}

private:
    /** The area of the first child at its largest, in the owner's coordinates (scaled by the host,
        say); everything while the owner has no child. */
    juce::Rectangle<int> largestArea() const;

    juce::Component& owner;
    const juce::Point<int> largestChildSize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OversizeRepaintGate)
};
} // namespace vandrelith
