/*
 * Stacks five slider pages at the same origin and keeps at most one of them visible. showSource()
 * stores the source, hides the pages and shows the one pageFor() returns; paint() then reads the
 * stored source to decide whether and where the "Sound" heading goes. defineLayout() ends by
 * calling showSource() again, so a new layout does not change which page is seen.
 */
#include "gui/tweak/FineTuneHolder.h"

#include "gui/toolkit/Painting.h"

namespace vandrelith
{
FineTuneHolder::FineTuneHolder (Context& c)
    : Component (c),
      resonanceFineTune (c),
      rootBoostFineTune (c),
      subLayerFineTune (c),
      compressionFineTune (c),
      mixFineTune (c)
{
    // addChildComponent() leaves the pages hidden; one appears only through showSource().
    for (auto* page : std::initializer_list<SliderPage*> { &resonanceFineTune, &rootBoostFineTune, &subLayerFineTune,
                                                           &compressionFineTune, &mixFineTune })
        addChildComponent (page);
}

FineTuneHolder::~FineTuneHolder() = default;

SliderPage* FineTuneHolder::pageFor (SourceId id) noexcept
{
    switch (id)
    {
        case SourceId::SubLayer: return &subLayerFineTune;
        case SourceId::Resonance: return &resonanceFineTune;
        case SourceId::RootBoost: return &rootBoostFineTune;
        case SourceId::Compression: return &compressionFineTune;
        case SourceId::Output: return &mixFineTune;
        case SourceId::None:
        case SourceId::AutoPitch:
        case SourceId::Saturation: break;
    }
    return nullptr;
}

// Hiding all five pages first means the previous source need not be known, and a source without a
// page simply leaves none visible.
void FineTuneHolder::showSource (SourceId id)
{
    source = id;
    for (auto* page : std::initializer_list<SliderPage*> { &resonanceFineTune, &rootBoostFineTune, &subLayerFineTune,
                                                           &compressionFineTune, &mixFineTune })
        page->setVisible (false);

    if (auto* page = pageFor (id))
        page->setVisible (true);

    repaint();
}

void FineTuneHolder::defineLayout()
{
    constexpr float width = SliderPage::pageUnits;
    layout.add (resonanceFineTune, 0.0f, 0.0f, width, pitchPageHeight);
    layout.add (rootBoostFineTune, 0.0f, 0.0f, width, pitchPageHeight);
    layout.add (subLayerFineTune, 0.0f, 0.0f, width, pitchPageHeight);
    layout.add (compressionFineTune, 0.0f, 0.0f, width, fullPageHeight);
    layout.add (mixFineTune, 0.0f, 0.0f, width, fullPageHeight);

    // Adding through the layout shows every page; only the current one stays.
    showSource (source);
}

void FineTuneHolder::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto r = [width] (float units) { return SliderPage::toPixels (units, width); };

    // The heading's top differs by page: 5 units down for the three pitch modules, slightly above
    // the holder's edge for compression. Output gets none here because its own first row opens a
    // "Sound" section.
    float headingY = 0.0f;
    if (source == SourceId::SubLayer || source == SourceId::Resonance || source == SourceId::RootBoost)
        headingY = 5.0f;
    else if (source == SourceId::Compression)
        headingY = -2.50475f;
    else
        return;

    paintSectionHeading (g, lookAndFeel, "Sound",
                         { (float) r (18.0f), (float) r (headingY), (float) (width - 2 * r (18.0f)), (float) r (24.0f) });
}

void FineTuneHolder::themeChanged (Theme)
{
    repaint();
}
} // namespace vandrelith
