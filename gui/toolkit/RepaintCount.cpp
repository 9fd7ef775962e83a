/*
 * Watches repaint requests by sitting in the cached-image slot of a component, where JUCE reports
 * each invalidated area. RepaintCount raises its number and lets the request pass; QuietLayer
 * takes over a layer's request and sends it to the parent itself while counting is off.
 */
#include "gui/toolkit/RepaintCount.h"

namespace vandrelith
{
namespace
{
    // A depth rather than a flag, so that nested Quiet objects resume counting only when the
    // outermost one ends.
    int quietDepth = 0; // message thread only
}

RepaintCount* RepaintCount::of (juce::Component& view)
{
    if (auto* existing = view.getCachedComponentImage())
        return dynamic_cast<RepaintCount*> (existing);

    auto* count = new RepaintCount (view);
    // The view takes ownership, so the returned pointer lasts only as long as this image stays
    // installed.
    view.setCachedComponentImage (count);
    return count;
}

RepaintCount::RepaintCount (juce::Component& countedView) : view (countedView) {}

// Starts at the component itself and adds to the counts directly, so a Quiet in force does not
// suppress it.
void RepaintCount::noteChange (const juce::Component& changed)
{
    for (auto* component = &changed; component != nullptr; component = component->getParentComponent())
        if (auto* count = dynamic_cast<RepaintCount*> (component->getCachedComponentImage()))
            ++count->repaints;
}

void RepaintCount::paint (juce::Graphics& g)
{
    // Painting the component directly does not come back through its cached image, which would
    // recurse.
    view.paintEntireComponent (g, false);
}

bool RepaintCount::invalidateAll()
{
    return invalidate (view.getLocalBounds());
}

bool RepaintCount::invalidate (const juce::Rectangle<int>&)
{
    if (quietDepth == 0)
        ++repaints;
    // True lets JUCE carry the request on to the parent; false would stop it here.
    return true;
}

//==============================================================================
RepaintCount::Quiet::Quiet() noexcept { ++quietDepth; }
RepaintCount::Quiet::~Quiet() { --quietDepth; }

//==============================================================================
RepaintCount::QuietLayer::QuietLayer (juce::Component& layerToQuieten) : layer (layerToQuieten) {}

void RepaintCount::QuietLayer::paint (juce::Graphics& g)
{
    layer.paintEntireComponent (g, false);
}

bool RepaintCount::QuietLayer::invalidateAll()
{
    return invalidate (layer.getLocalBounds());
}

bool RepaintCount::QuietLayer::invalidate (const juce::Rectangle<int>& area)
{
    auto* parent = layer.getParentComponent();
    if (parent == nullptr || layer.isOnDesktop())
        return true;

    // The request goes on to the parent as the framework would pass it, only quietly.
    const Quiet quiet;
    // The repaint climbs through the parents within this call, while the Quiet is alive. Returning
    // false then keeps JUCE from passing the same request up again, this time counted.
    parent->repaint (parent->getLocalArea (&layer, area));
    return false;
}
} // namespace vandrelith
