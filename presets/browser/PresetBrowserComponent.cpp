/*
 * Places the browser panel and a floating tooltip in one component for the host. Host calls such
 * as showSaveView and selectPack go straight on to the panel, which resized sets inside the
 * margins. While the component is visible, a timer takes the component under the mouse five times
 * a second and looks up a tooltip entry by its component ID, then shows, moves or hides the
 * tooltip.
 */
#include "presets/browser/PresetBrowserComponent.h"

#include "presets/browser/BrowserGeometry.h"
#include "presets/browser/FloatingTooltip.h"
#include "presets/browser/PresetBrowserImpl.h"

namespace plain_preset_manager::gui::presets
{
PresetBrowserComponent::PresetBrowserComponent (PresetManager& manager)
    : impl (std::make_unique<Impl> (*this, manager)),
      floatingTooltip (std::make_unique<FloatingTooltip>())
{
    addAndMakeVisible (*impl);
    // Mouse events pass through the tooltip, so it does not block the control it describes.
    floatingTooltip->setInterceptsMouseClicks (false, false);
    addChildComponent (*floatingTooltip);

    // The margins around the panel belong to whatever lies below.
    setInterceptsMouseClicks (false, true);
}

PresetBrowserComponent::~PresetBrowserComponent()
{
    // The poll ends before the tooltip and the panel it works with are destroyed.
    stopTimer();
    hoveredTooltipTarget = nullptr;
    floatingTooltip.reset();
    impl.reset();
}

void PresetBrowserComponent::showSaveView()
{
    impl->showSaveDialog();
}

void PresetBrowserComponent::revealPresetReference (const juce::String& presetId,
                                                    const juce::String& presetFilePath,
                                                    const juce::String& packFolderPath)
{
    impl->revealPresetReference (presetId, presetFilePath, packFolderPath);
}

const PresetBrowserComponent::PackInfo* PresetBrowserComponent::getSelectedPack() const
{
    return impl->getSelectedPack();
}

void PresetBrowserComponent::selectPack (const PackInfo* pack)
{
    impl->selectPack (pack);
}

void PresetBrowserComponent::resized()
{
    impl->setBounds (geometry::panelBoundsInShell (getLocalBounds()));
}

void PresetBrowserComponent::visibilityChanged()
{
    if (isVisible())
        startTimerHz (5);
    else
        hideFloatingTooltip();
}

void PresetBrowserComponent::hideFloatingTooltip()
{
    if (floatingTooltip != nullptr)
    {
        floatingTooltip->setText ({});
        floatingTooltip->setVisible (false);
    }
    hoveredTooltipTarget = nullptr;
    // The poll starts again in visibilityChanged, once the component is visible.
    stopTimer();
}

void PresetBrowserComponent::timerCallback()
{
    updateFloatingTooltip (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse());
}

void PresetBrowserComponent::updateFloatingTooltip (juce::Component* underPointer)
{
    if (floatingTooltip == nullptr)
        return;

    auto* target = underPointer;
    // If the tooltip itself is reported under the pointer, the previous target stays in charge, so
    // the tooltip does not hide itself. A target deleted meanwhile reads as null here and leads to
    // the hiding branch.
    if (target != nullptr && (target == floatingTooltip.get() || floatingTooltip->isParentOf (target)))
        target = hoveredTooltipTarget.getComponent();

    const auto* entry = target != nullptr && target->getParentComponent() != nullptr && isParentOf (target)
                            ? findTooltipEntry (target->getComponentID())
                            : nullptr;
    if (entry == nullptr)
    {
        floatingTooltip->setText ({});
        floatingTooltip->setVisible (false);
        hoveredTooltipTarget = nullptr;
        return;
    }

    // The target may sit several levels deep. Its bounds are relative to its parent, so they are
    // converted to this component's space, where the tooltip is placed too.
    const auto area = getLocalArea (target->getParentComponent(), target->getBounds());
    const juce::Point<int> size (floatingTooltip->widthFor (entry->text, entry->width), FloatingTooltip::height);

    hoveredTooltipTarget = target;
    floatingTooltip->setText (entry->text);
    floatingTooltip->setBounds (juce::Rectangle<int> (size.x, size.y)
                                    .withPosition (geometry::tooltipTopLeft (area, size, entry->placement, entry->offset)));
    floatingTooltip->toFront (false);
    floatingTooltip->setVisible (true);
}
} // namespace plain_preset_manager::gui::presets
