#include "gui/mixer/Mixer.h"

#include "gui/mixer/CurveCellBindings.h"
#include "gui/mixer/PlotCellBindings.h"
#include "gui/toolkit/LookAndFeel.h"

namespace vandrelith
{
namespace
{
    constexpr float cellTop = 16.0f;
    constexpr float fullHeight = 345.95816f;
    constexpr float halfHeight = 170.97908f;
}

Mixer::Mixer (Context& c)
    : Component (c),
      subLayerCell (c),
      resonanceCell (c),
      rootBoostCell (c),
      saturationCell (c),
      compressionCell (c),
      outputCell (c)
{
    bindSubLayerCell (subLayerCell, c);
    bindResonanceCell (resonanceCell, c);
    bindRootBoostCell (rootBoostCell, c);
    bindSaturationCell (saturationCell, c);
    bindCompressionCell (compressionCell, c);

    // The cells are children from the start, so a theme set before the first layout reaches them.
    defineLayout();
    updateOpaqueness();

    // The plot and curve cells change only when a value or the pointer moves: each keeps its last
    // drawing and draws again only what it marked as changed. The output cell draws every tick.
    for (juce::Component* cell : { static_cast<juce::Component*> (&subLayerCell), static_cast<juce::Component*> (&rootBoostCell),
                                   static_cast<juce::Component*> (&resonanceCell), static_cast<juce::Component*> (&saturationCell),
                                   static_cast<juce::Component*> (&compressionCell) })
        cell->setBufferedToImage (true);
}

Mixer::~Mixer() = default;

void Mixer::defineLayout()
{
    // Left to right, which is also the z-order.
    layout.add (subLayerCell, 2.0f, cellTop, 262.89078f, fullHeight);
    layout.add (rootBoostCell, 273.89078f, cellTop, 164.87257f, fullHeight);
    layout.add (resonanceCell, 447.76337f, cellTop, 163.87257f, fullHeight);
    layout.add (saturationCell, 620.6359f, cellTop, 201.36407f, halfHeight);
    layout.add (compressionCell, 620.6359f, 190.97908f, 201.36407f, halfHeight);
    layout.add (outputCell, 831.0f, cellTop, 154.0f, fullHeight);
}

void Mixer::paint (juce::Graphics& g)
{
    g.fillAll (lookAndFeel.getColours().mixerBackground);
}

void Mixer::themeChanged (Theme)
{
    updateOpaqueness();
    repaint();
}

void Mixer::updateOpaqueness()
{
    // The panel fills itself: what lies beneath it need not be painted.
    setOpaque (lookAndFeel.getColours().mixerBackground.isOpaque());
}
} // namespace vandrelith
