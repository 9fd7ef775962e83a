#include "presets/browser/PackPictures.h"

#include "presets/PackPictureReader.h"
#include "presets/browser/BrowserAssets.h"
#include "presets/browser/BrowserLook.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace plain_preset_manager::gui::presets
{
namespace
{
using picture_scaling::Placement;

juce::RectanglePlacement placementFor (Placement placement)
{
    return placement == Placement::fit ? juce::RectanglePlacement::centred : juce::RectanglePlacement::fillDestination;
}

/** The device pixels an area covers when drawn through this context (a host's scaling included),
    within what any picture may have. */
juce::Point<int> devicePixels (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto pixels = [scale] (int length)
    {
        const auto largest = plain_preset_manager::presets::PackPictureReader::largestSide;
        return juce::jlimit (1, largest, (int) std::ceil ((float) length * scale - 1.0e-3f));
    };
    return { pixels (area.getWidth()), pixels (area.getHeight()) };
}

/** Draws a picture kept for its place pixel for pixel, centred in the area as the placement would
    put it; false when the placement would draw it at another size (resampling it). */
bool drawPixelForPixel (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area, Placement placement)
{
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto sx = (float) area.getWidth() * pixelScale / (float) image.getWidth();
    const auto sy = (float) area.getHeight() * pixelScale / (float) image.getHeight();
    const auto scale = placement == Placement::fit ? juce::jmin (sx, sy) : juce::jmax (sx, sy);
    if (std::abs (scale - 1.0f) * (float) juce::jmax (image.getWidth(), image.getHeight()) >= 1.0f)
        return false;

    // One image pixel per device pixel: the renderer then copies it, at whole device pixels (the
    // browser is only ever scaled and moved, never turned).
    const auto centre = area.toFloat().getCentre();
    const juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (image, juce::AffineTransform::translation (-0.5f * (float) image.getWidth(), -0.5f * (float) image.getHeight())
                                       .scaled (1.0f / pixelScale)
                                       .translated (centre));
    return true;
}

size_t bytesOf (const juce::Image& image)
{
    if (! image.isValid())
        return 0;
    return (size_t) image.getWidth() * (size_t) image.getHeight() * (image.getFormat() == juce::Image::RGB ? 3u : 4u);
}

/** Our default picture, drawn from its embedded drawing into an area as the placement says. */
juce::Image renderDefaultPicture (Placement placement, juce::Point<int> area)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, area.x), juce::jmax (1, area.y), true);
    if (auto drawing = loadDrawable (assets::Default_Pack_svg, assets::Default_Pack_svgSize))
    {
        // The drawing's own frame (its view box), not the extent of its strokes, is the picture.
        auto frame = drawing->getDrawableBounds();
        if (auto* composite = dynamic_cast<juce::DrawableComposite*> (drawing.get()))
            frame = composite->getContentArea();

        juce::Graphics g (image);
        drawing->draw (g, 1.0f, placementFor (placement).getTransformToFit (frame, image.getBounds().toFloat()));
    }
    return image;
}
} // namespace

//==============================================================================
void PackPictures::Picture::draw (juce::Graphics& g, juce::Rectangle<int> area, Placement placement) const
{
    if (area.isEmpty())
        return;

    const auto pixels = devicePixels (g, area);
    auto image = owner != nullptr ? owner->imageFor (thumbnail, placement, pixels) : juce::Image();
    if (! image.isValid())
        image = defaultPicture (placement, pixels);

    // Resampled once, when it was kept; only a picture smaller than its place, or one kept for
    // another size while the right size is being decoded, is resampled here.
    if (! drawPixelForPixel (g, image, area, placement))
        g.drawImageWithin (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), placementFor (placement));
}

//==============================================================================
PackPictures::PackPictures (size_t budgetBytes)
    : decoder (PackPictureDecoder::acquire()),
      inbox (std::make_shared<PackPictureDecoder::Inbox> ([this] { takeDecoded(); })),
      budget (budgetBytes)
{
}

PackPictures::~PackPictures()
{
    // Closed first: nothing decoded for this browser reaches it once it has gone.
    inbox->close();
    cancelPendingUpdate();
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
    if (entry.version == 0 || entry.modified != modified || entry.size != size)
    {
        dropKept (entry);
        const auto used = entry.used;
        entry = {};
        entry.modified = modified;
        entry.size = size;
        entry.used = used;
        entry.version = ++nextVersion; // a decode of the file as it was is ignored when it arrives
    }
    return entry;
}

juce::Image PackPictures::imageFor (const juce::File& thumbnail, Placement placement, juce::Point<int> area)
{
    const auto found = entries.find (thumbnail.getFullPathName());
    auto& entry = found != entries.end() ? found->second : lookAt (thumbnail);
    entry.lastDrawn = ++drawCount;

    entry.wanted[(size_t) placement] = area;

    // Sent after the paint: what every view of this paint asks for goes in one decode.
    if (needsDecoding (entry))
        triggerAsyncUpdate();

    return entry.kept[(size_t) placement];
}

bool PackPictures::needsDecoding (const Entry& entry) const
{
    if (entry.decoding || entry.unreadable)
        return false;

    for (size_t i = 0; i < placementCount; ++i)
    {
        // Only another area than the last decode was asked for: whatever that decode gave (a
        // picture smaller than its place, say) is what there is for it.
        const auto wanted = entry.wanted[i];
        if (wanted.x <= 0 || wanted.y <= 0 || wanted == entry.requested[i])
            continue;
        if (entry.pictureSize.x <= 0)
            return true;

        // Kept at the size it is drawn at, it is drawn without resampling. A picture kept a little
        // larger stays: two views of nearly the same size (a card and a save choice) would
        // otherwise have it decoded for each in turn.
        const auto target = picture_scaling::keptSize (entry.pictureSize, wanted, static_cast<Placement> (i));
        const auto& kept = entry.kept[i];
        const auto tooLarge = [] (int keptLength, int length) { return keptLength > length + juce::jmax (1, length / 16); };
        if (! kept.isValid() || kept.getWidth() < target.x || kept.getHeight() < target.y || tooLarge (kept.getWidth(), target.x)
            || tooLarge (kept.getHeight(), target.y))
            return true;
    }
    return false;
}

void PackPictures::handleAsyncUpdate()
{
    for (auto& [path, entry] : entries)
    {
        if (! needsDecoding (entry))
            continue;

        entry.decoding = true;
        entry.requested = entry.wanted;
        decoder->submit (inbox, { juce::File (path), entry.version, entry.wanted });
    }
}

void PackPictures::takeDecoded()
{
    auto results = inbox->take();
    if (results.empty())
        return;

    for (auto& result : results)
    {
        const auto found = entries.find (result.path);
        if (found == entries.end() || found->second.version != result.version)
            continue; // forgotten, or the file changed meanwhile

        auto& entry = found->second;
        entry.decoding = false;
        ++decodeCount;

        if (! result.readable)
        {
            entry.unreadable = true;
            dropKept (entry);
            continue;
        }

        entry.pictureSize = result.pictureSize;
        for (size_t i = 0; i < placementCount; ++i)
        {
            if (! result.kept[i].isValid())
                continue;
            keptBytes -= bytesOf (entry.kept[i]);
            entry.kept[i] = std::move (result.kept[i]);
            keptBytes += bytesOf (entry.kept[i]);
        }

        // Drawn at another size while it was being decoded.
        if (needsDecoding (entry))
            triggerAsyncUpdate();
    }

    keepWithinBudget();

    if (onPicturesArrived != nullptr)
        onPicturesArrived();
}

void PackPictures::dropKept (Entry& entry)
{
    for (auto& kept : entry.kept)
    {
        keptBytes -= bytesOf (kept);
        kept = {};
    }
}

void PackPictures::keepWithinBudget()
{
    while (keptBytes > budget)
    {
        Entry* oldest = nullptr;
        for (auto& [path, entry] : entries)
            if (bytesOf (entry.kept[0]) + bytesOf (entry.kept[1]) > 0 && (oldest == nullptr || entry.lastDrawn < oldest->lastDrawn))
                oldest = &entry;

        if (oldest == nullptr)
            return;

        // Drawn again, it is decoded again at the size it is then drawn at.
        dropKept (*oldest);
        oldest->wanted = {};
        oldest->requested = {};
    }
}

void PackPictures::forgetUnused()
{
    for (auto it = entries.begin(); it != entries.end();)
    {
        if (! it->second.used)
        {
            dropKept (it->second);
            it = entries.erase (it);
            continue;
        }
        it->second.used = false;
        ++it;
    }
}

bool PackPictures::isDecoding() const
{
    return isUpdatePending() || std::any_of (entries.begin(), entries.end(), [] (const auto& e) { return e.second.decoding; });
}

bool PackPictures::waitForDecoding (int timeoutMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMilliseconds);

    for (;;)
    {
        startDecoding();
        if (! isDecoding())
            return true;

        const auto now = juce::Time::getMillisecondCounter();
        if (now >= deadline || ! inbox->waitUntilIdle ((int) (deadline - now)))
            return false;

        takeDecoded();
    }
}

juce::Image PackPictures::getKept (const juce::File& thumbnail, Placement placement) const
{
    const auto found = entries.find (thumbnail.getFullPathName());
    return found != entries.end() ? found->second.kept[(size_t) placement] : juce::Image();
}

juce::Image PackPictures::defaultPicture()
{
    static const juce::Image picture = renderDefaultPicture (Placement::fit, { 512, 512 });
    return picture;
}

juce::Image PackPictures::defaultPicture (Placement placement, juce::Point<int> area)
{
    // Shared by every browser of the process; the sizes asked for last are kept, most recent first.
    struct Kept
    {
        Placement placement;
        juce::Point<int> area;
        juce::Image picture;
    };
    static constexpr size_t keptSizes = 6;
    static std::mutex lock;
    static std::vector<Kept> kept;

    area = { juce::jmax (1, area.x), juce::jmax (1, area.y) };
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = std::find_if (kept.begin(), kept.end(), [&] (const Kept& k) { return k.placement == placement && k.area == area; });
    if (found != kept.end())
    {
        std::rotate (kept.begin(), found, found + 1);
        return kept.front().picture;
    }

    kept.insert (kept.begin(), { placement, area, renderDefaultPicture (placement, area) });
    if (kept.size() > keptSizes)
        kept.pop_back();
    return kept.front().picture;
}
} // namespace plain_preset_manager::gui::presets
