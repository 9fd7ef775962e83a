#include "presets/browser/BrowserLook.h"

#include "presets/browser/BrowserAssets.h"
#include "presets/browser/FallbackTypeface.h"

#include <map>
#include <mutex>
#include <tuple>

namespace plain_preset_manager::gui::presets
{
namespace
{
juce::Typeface::Ptr makeBrowserTypeface()
{
    // Names and words of any script: characters the face lacks come from the system's faces.
    if (auto typeface = juce::Typeface::createSystemTypefaceFor (assets::Gal_medium_otf, (size_t) assets::Gal_medium_otfSize))
        return FallbackTypeface::wrap (typeface, assets::Gal_medium_otf, (size_t) assets::Gal_medium_otfSize);
    return juce::Font().getTypefacePtr(); // a damaged font file: the default face rather than no text
}
} // namespace

juce::Font getPresetFont (float height)
{
    // A function-local static is made once, even when two threads ask at the same time.
    static const juce::Typeface::Ptr typeface = makeBrowserTypeface();
    return juce::Font (typeface).withHeight (height);
}

juce::Colour getColourForTag (PresetColourTag tag)
{
    switch (tag)
    {
        case PresetColourTag::yellow: return juce::Colour (0xFFDFE648);
        case PresetColourTag::orange: return juce::Colour (0xFFF2822E);
        case PresetColourTag::red: return juce::Colour (0xFFEB3535);
        case PresetColourTag::grey: break;
    }
    return juce::Colour (0xFF404040);
}

void drawPackCardPicture (juce::Graphics& g, juce::Rectangle<int> card, const PackPictures::Picture& picture,
                          std::initializer_list<juce::Colour> veils)
{
    const juce::Graphics::ScopedSaveState saved (g);
    juce::Path clip;
    clip.addRoundedRectangle (card.toFloat(), 8.0f);
    g.reduceClipRegion (clip);
    g.fillAll (juce::Colours::black);

    picture.draw (g, card.withHeight (card.getWidth()), PackPictures::Placement::fit);

    for (const auto veil : veils)
        if (! veil.isTransparent())
            g.fillAll (veil);
}

juce::Rectangle<int> packCardNameArea (juce::Rectangle<int> card, int width)
{
    return { card.getX() + 10, card.getY() + card.getWidth() + 6, width, card.getHeight() - card.getWidth() - 12 };
}

std::unique_ptr<juce::Drawable> loadDrawable (const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return nullptr;
    return juce::Drawable::createFromImageData (data, (size_t) size);
}

std::unique_ptr<juce::Drawable> recolouredCopy (const juce::Drawable& icon, juce::Colour colour, bool includingGrey)
{
    auto copy = icon.createCopy();
    copy->replaceColour (juce::Colours::white, colour);
    copy->replaceColour (juce::Colours::black, colour);
    if (includingGrey)
        copy->replaceColour (juce::Colour (colours::dialogArrowGrey), colour);
    return copy;
}
namespace
{
using IconKey = std::tuple<const char*, juce::uint32, int>; // data, colour, recolouring (0 none, 1 plain, 2 with grey)

std::shared_ptr<const juce::Drawable> findOrMakeIcon (const IconKey& key, const std::function<std::unique_ptr<juce::Drawable>()>& make)
{
    // Browsers live on the message thread; the lock only keeps the cache sound if that ever changes.
    // Recursive: a recoloured icon is made from the plain one, which comes from this cache too.
    static std::recursive_mutex lock;
    static std::map<IconKey, std::shared_ptr<const juce::Drawable>> icons;

    const std::lock_guard<std::recursive_mutex> guard (lock);
    auto& icon = icons[key];
    if (icon == nullptr)
        icon = make();
    return icon;
}
} // namespace

std::shared_ptr<const juce::Drawable> sharedIcon (const char* data, int size)
{
    return findOrMakeIcon ({ data, 0u, 0 }, [data, size] { return loadDrawable (data, size); });
}

std::shared_ptr<const juce::Drawable> sharedIcon (const char* data, int size, juce::Colour colour, bool includingGrey)
{
    return findOrMakeIcon ({ data, colour.getARGB(), includingGrey ? 2 : 1 }, [data, size, colour, includingGrey]
    {
        const auto plain = sharedIcon (data, size);
        return plain != nullptr ? recolouredCopy (*plain, colour, includingGrey) : nullptr;
    });
}
} // namespace plain_preset_manager::gui::presets
