#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace vandrelith
{
/** Counts the repaints asked of a view and of everything in it, and otherwise paints the view as it
    would paint without: a picture taken of the view is current while the count has not moved since.
    It stands in as the view's cached image, which every repaint request passes on its way to the
    window. A layer laid over the view (a backdrop and the popups on it) repaints quietly: what it
    draws of itself is no change of what lies beneath it. Message thread only. */
class RepaintCount final : public juce::CachedComponentImage
{
public:
    /** The count of the view, installed now when the view has no cached image of its own; null when
        it has another one (nothing can be counted then). */
    static RepaintCount* of (juce::Component& view);

    /** Repaints asked for within its life are not counted. */
    class Quiet
    {
    public:
        Quiet() noexcept;
        ~Quiet();

        JUCE_DECLARE_NON_COPYABLE (Quiet)
    };

    /** Makes a layer repaint quietly: it, and everything in it, reaches the view beneath without being
        counted. Install with setCachedComponentImage on the layer (the layer owns it). Showing,
        hiding or raising the layer reaches its parent directly: the layer does those within a Quiet. */
    class QuietLayer final : public juce::CachedComponentImage
    {
    public:
        explicit QuietLayer (juce::Component& layer);

        void paint (juce::Graphics&) override;
        bool invalidateAll() override;
        bool invalidate (const juce::Rectangle<int>& area) override;
        void releaseResources() override {}

    private:
        juce::Component& layer;

        JUCE_DECLARE_NON_COPYABLE (QuietLayer)
    };

    /** A view that leaves a repaint out (under an opaque cover, where it would only paint the cover
        again) has still changed: counted for every view above it that has a count. */
    static void noteChange (const juce::Component& view);

    std::uint64_t count() const noexcept { return repaints; }

    void paint (juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override {}

private:
    explicit RepaintCount (juce::Component& view);

    juce::Component& view;
    std::uint64_t repaints = 0;

    JUCE_DECLARE_NON_COPYABLE (RepaintCount)
    JUCE_DECLARE_WEAK_REFERENCEABLE (RepaintCount)
};
} // namespace vandrelith
