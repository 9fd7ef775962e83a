/*
 * Logs a component's repaint requests through a hook in its cached image slot: both kinds of
 * invalidation end in one record step, which stores the area in the recorder's list and lets the
 * request go on.
 */
#include "gui/support/RepaintRecorder.h"

namespace vandrelith::test
{
class RepaintRecorder::Hook : public juce::CachedComponentImage
{
public:
    explicit Hook (RepaintRecorder& r) : recorder (r) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return record (recorder.component.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override { return record (area); }
    void releaseResources() override {}

private:
    bool record (juce::Rectangle<int> area)
    {
        // Kept unmerged, so two requests for the same area count twice in requests().
        recorder.asked.addWithoutMerging (area);
        return true; // passed on, as without the hook
    }

    RepaintRecorder& recorder;
};

RepaintRecorder::RepaintRecorder (juce::Component& c) : component (c)
{
    component.setCachedComponentImage (new Hook (*this)); // the component owns it
    asked.clear(); // installing it repaints the component
}

RepaintRecorder::~RepaintRecorder()
{
    // Deletes the hook, whose reference to this recorder would otherwise dangle.
    component.setCachedComponentImage (nullptr);
}

juce::RectangleList<int> RepaintRecorder::region() const
{
    juce::RectangleList<int> merged;
    for (const auto& area : asked)
        merged.add (area);
    return merged;
}
} // namespace vandrelith::test
