#include "presets/browser/PackPictures.h"

#include "presets/browser/BrowserAssets.h"
#include "presets/browser/BrowserLook.h"

namespace plain_preset_manager::gui::presets
{
juce::Image PackPictures::Picture::get() const
{
    return owner != nullptr ? owner->imageFor (thumbnail) : defaultPicture();
}

PackPictures::Picture PackPictures::refer (const juce::File& thumbnail)
{
    if (thumbnail == juce::File() || ! thumbnail.existsAsFile())
        return {};

    lookAt (thumbnail).used = true;
    return { *this, thumbnail };
}

PackPictures::Entry& PackPictures::lookAt (const juce::File& thumbnail)
{
    const auto modified = thumbnail.getLastModificationTime();
    const auto size = thumbnail.getSize();
    auto& entry = entries[thumbnail.getFullPathName()];
    if (entry.modified != modified || entry.size != size)
    {
        entry.modified = modified;
        entry.size = size;
        entry.image = {};
        entry.decoded = false;
    }
    return entry;
}

juce::Image PackPictures::imageFor (const juce::File& thumbnail)
{
    const auto found = entries.find (thumbnail.getFullPathName());
    auto& entry = found != entries.end() ? found->second : lookAt (thumbnail);
    if (! entry.decoded)
    {
        entry.image = decode (thumbnail);
        entry.decoded = true;
        ++decodeCount;
    }
    return entry.image;
}

void PackPictures::forgetUnused()
{
    for (auto it = entries.begin(); it != entries.end();)
    {
        if (! it->second.used)
        {
            it = entries.erase (it);
            continue;
        }
        it->second.used = false;
        ++it;
    }
}

juce::Image PackPictures::defaultPicture()
{
    static const juce::Image picture = []
    {
        juce::Image image (juce::Image::ARGB, largestSide, largestSide, true);
        if (auto drawing = loadDrawable (assets::Default_Pack_svg, assets::Default_Pack_svgSize))
        {
            // The drawing's own frame (its view box), not the extent of its strokes, fills the picture.
            auto frame = drawing->getDrawableBounds();
            if (auto* composite = dynamic_cast<juce::DrawableComposite*> (drawing.get()))
                frame = composite->getContentArea();

            juce::Graphics g (image);
            drawing->draw (g, 1.0f, juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                        .getTransformToFit (frame, image.getBounds().toFloat()));
        }
        return image;
    }();
    return picture;
}

juce::Image PackPictures::decode (const juce::File& file)
{
    auto image = juce::ImageFileFormat::loadFrom (file);
    if (! image.isValid())
        return {};

    const auto longer = juce::jmax (image.getWidth(), image.getHeight());
    if (longer <= largestSide)
        return image;

    const auto scale = (double) largestSide / longer;
    return image.rescaled (juce::jmax (1, juce::roundToInt (image.getWidth() * scale)),
                           juce::jmax (1, juce::roundToInt (image.getHeight() * scale)),
                           juce::Graphics::highResamplingQuality);
}
} // namespace plain_preset_manager::gui::presets
