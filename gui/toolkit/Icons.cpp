/*
 * Turns embedded SVG text into drawables of a requested colour: the text is parsed to XML, its
 * paint attributes are rewritten, and the drawable is built from the changed tree. Some icons are
 * built anew on each call, while others come from process-wide caches keyed by colour and are
 * handed out as copies. ScopedCacheLifetime objects are counted, and the caches are emptied when
 * the count returns to zero. The caches and the counter have no lock, so all of this has to stay
 * on the message thread.
 */
#include "gui/toolkit/Icons.h"

#include "gui/toolkit/IconData.h"

namespace vandrelith
{
namespace
{
// The text carries no alpha, which opacityText supplies separately: 0x80FF0000 becomes "#FF0000"
// with an opacity of "0.502".
juce::String colourText (juce::Colour colour)
{
    return "#" + colour.toDisplayString (false).toUpperCase();
}

juce::String opacityText (juce::Colour colour)
{
    return juce::String (colour.getFloatAlpha(), 3);
}

juce::String bareHex (const juce::String& hex)
{
    return hex.trim().trimCharactersAtStart ("#");
}

// Compares text, not colour values, so a shorthand such as "#CCC" or a colour name does not match
// "CCCCCC".
bool attributeIsHex (const juce::XmlElement& element, const char* attribute, const juce::String& bare)
{
    return element.hasAttribute (attribute)
        && bareHex (element.getStringAttribute (attribute)).equalsIgnoreCase (bare);
}

// Any opacity the drawing already had in this attribute is overwritten, not multiplied.
void setPaint (juce::XmlElement& element, const char* attribute, const char* opacityAttribute, juce::Colour colour)
{
    element.setAttribute (attribute, colourText (colour));
    element.setAttribute (opacityAttribute, opacityText (colour));
}

bool isNone (const juce::String& value)
{
    return value.trim().equalsIgnoreCase ("none");
}

// The visitor may change attributes, but must not add or remove children of an element whose child
// list is being iterated. It is passed down as an lvalue because the same visitor is called many
// times.
template <typename Visit>
void walk (juce::XmlElement& element, Visit&& visit)
{
    visit (element);

    for (auto* child : element.getChildIterator())
        walk (*child, visit);
}

std::unique_ptr<juce::XmlElement> parse (const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};

    return juce::XmlDocument::parse (juce::String::fromUTF8 (data, size));
}

// The caller owns the copy, so it outlives clearCaches and can be changed without touching the
// cached drawable. A cached failure comes out as null.
std::unique_ptr<juce::Drawable> copyOf (const juce::Drawable* drawable)
{
    return drawable != nullptr ? drawable->createCopy() : nullptr;
}

// Every process-wide cache lives here, so that clearCaches reaches all of them.
struct ProcessCaches
{
    // One map per drawing, because the key holds the colour and nothing about the icon; a shared
    // map would return whichever icon was loaded first in that colour.
    Icons::Cache gearRing, pitchDetect, zoom, zoomMinus, soloButton;

    template <typename Visit>
    void forEach (Visit&& visit)
    {
        // A new cache has to be listed here as well, or cachedIconCount and clearCaches will miss
        // it.
        for (auto* cache : { &gearRing, &pitchDetect, &zoom, &zoomMinus, &soloButton })
            visit (*cache);
    }
};

ProcessCaches& processCaches()
{
    static ProcessCaches caches;
    return caches;
}

int liveEditors = 0; // message thread only
} // namespace

// An element without a stroke or fill attribute gets none, so it keeps what it inherits. A
// gradient reference counts as a paint and is replaced by the flat colour.
void Icons::replaceColour (juce::XmlElement& root, juce::Colour colour)
{
    walk (root, [colour] (juce::XmlElement& element)
    {
        if (element.hasAttribute ("stroke") && ! isNone (element.getStringAttribute ("stroke")))
            setPaint (element, "stroke", "stroke-opacity", colour);

        if (element.hasAttribute ("fill") && ! isNone (element.getStringAttribute ("fill")))
            setPaint (element, "fill", "fill-opacity", colour);
    });
}

void Icons::replaceFillHexColour (juce::XmlElement& root, const juce::String& hex, juce::Colour colour)
{
    const auto bare = bareHex (hex);

    walk (root, [&] (juce::XmlElement& element)
    {
        if (attributeIsHex (element, "fill", bare))
            setPaint (element, "fill", "fill-opacity", colour);
    });
}

void Icons::replaceAccentHex (juce::XmlElement& root, const juce::String& hex, juce::Colour colour)
{
    const auto bare = bareHex (hex);

    walk (root, [&] (juce::XmlElement& element)
    {
        if (attributeIsHex (element, "fill", bare))
            setPaint (element, "fill", "fill-opacity", colour);

        if (attributeIsHex (element, "stroke", bare))
            setPaint (element, "stroke", "stroke-opacity", colour);

        if (attributeIsHex (element, "stop-color", bare))
            setPaint (element, "stop-color", "stop-opacity", colour);
    });
}

std::unique_ptr<juce::Drawable> Icons::load (const char* data, int size, juce::Colour colour, const char* fillHex)
{
    auto svg = parse (data, size);

    if (svg == nullptr)
        return {};

    if (fillHex == nullptr)
        replaceColour (*svg, colour);
    else
        replaceFillHexColour (*svg, fillHex, colour);

    return juce::Drawable::createFromSVG (*svg);
}

// These seven parse and recolour the SVG on each call, so a caller that paints often should keep
// the result.
std::unique_ptr<juce::Drawable> Icons::gear (juce::Colour c)       { return load (IconData::gear_svg, IconData::gear_svgSize, c); }
std::unique_ptr<juce::Drawable> Icons::menu (juce::Colour c)       { return load (IconData::menu_svg, IconData::menu_svgSize, c); }
std::unique_ptr<juce::Drawable> Icons::save (juce::Colour c)       { return load (IconData::save_svg, IconData::save_svgSize, c); }
std::unique_ptr<juce::Drawable> Icons::arrowLeft (juce::Colour c)  { return load (IconData::arrow_left_svg, IconData::arrow_left_svgSize, c); }
std::unique_ptr<juce::Drawable> Icons::arrowRight (juce::Colour c) { return load (IconData::arrow_right_svg, IconData::arrow_right_svgSize, c); }
std::unique_ptr<juce::Drawable> Icons::undo (juce::Colour c)       { return load (IconData::undo_svg, IconData::undo_svgSize, c); }
std::unique_ptr<juce::Drawable> Icons::redo (juce::Colour c)       { return load (IconData::redo_svg, IconData::redo_svgSize, c); }

std::unique_ptr<juce::Drawable> Icons::zorvAudioLogo (juce::Colour colour)
{
    auto svg = parse (IconData::zorvaudio_svg, IconData::zorvaudio_svgSize);

    if (svg == nullptr)
        return {};

    // load with a fillHex would recolour matching fills alone; the accent also sits in strokes and
    // gradient stops.
    replaceAccentHex (*svg, "CCCCCC", colour);
    return juce::Drawable::createFromSVG (*svg);
}

const juce::Drawable* Icons::cachedDrawable (Cache& cache, juce::Colour colour, const char* data, int size,
                                             const char* fillHex)
{
    // Alpha is part of the key, so the same RGB at two opacities makes two entries.
    const auto key = colour.getARGB();
    auto found = cache.find (key);

    if (found == cache.end())
        found = cache.emplace (key, load (data, size, colour, fillHex)).first;

    // The pointer stays valid while other colours are added, since map insertions do not move
    // entries, but clearing the cache destroys the drawable.
    return found->second.get();
}

std::unique_ptr<juce::Drawable> Icons::gearRingDrawable (juce::Colour colour)
{
    return copyOf (cachedDrawable (processCaches().gearRing, colour, IconData::gear_ring_svg, IconData::gear_ring_svgSize));
}

std::unique_ptr<juce::Drawable> Icons::pitchDetectDrawable (juce::Colour colour)
{
    return copyOf (cachedDrawable (processCaches().pitchDetect, colour, IconData::pitch_detect_svg,
                                   IconData::pitch_detect_svgSize, "A4E2ED"));
}

std::unique_ptr<juce::Drawable> Icons::zoom (juce::Colour colour)
{
    return copyOf (cachedDrawable (processCaches().zoom, colour, IconData::zoom_svg, IconData::zoom_svgSize));
}

std::unique_ptr<juce::Drawable> Icons::zoomMinus (juce::Colour colour)
{
    return copyOf (cachedDrawable (processCaches().zoomMinus, colour, IconData::zoom_minus_svg, IconData::zoom_minus_svgSize));
}

std::unique_ptr<juce::Drawable> Icons::soloButtonDrawable (juce::Colour colour)
{
    auto& cache = processCaches().soloButton;
    const auto key = colour.getARGB();
    auto found = cache.find (key);

    if (found == cache.end())
    {
        std::unique_ptr<juce::Drawable> drawable;

        if (auto svg = parse (IconData::solo_button_svg, IconData::solo_button_svgSize))
        {
            // load handles a single fill colour, so the two accents are replaced here. If the
            // requested colour is itself A4E2ED, the second pass matches what the first wrote and
            // sets the same values again.
            replaceAccentHex (*svg, "4C5261", colour);
            replaceAccentHex (*svg, "A4E2ED", colour);
            drawable = juce::Drawable::createFromSVG (*svg);
        }

        found = cache.emplace (key, std::move (drawable)).first;
    }

    return copyOf (found->second.get());
}

size_t Icons::cachedIconCount()
{
    size_t count = 0;
    // Entries holding a failed load are counted too.
    processCaches().forEach ([&count] (const Cache& cache) { count += cache.size(); });
    return count;
}

void Icons::clearCaches()
{
    processCaches().forEach ([] (Cache& cache) { cache.clear(); });
}

Icons::ScopedCacheLifetime::ScopedCacheLifetime()
{
    JUCE_ASSERT_MESSAGE_THREAD
    ++liveEditors;
}

// With two editors open, closing one takes the count from 2 to 1 and keeps the caches; closing the
// other reaches 0 and empties them. An editor opened later fills them again on demand.
Icons::ScopedCacheLifetime::~ScopedCacheLifetime()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (--liveEditors == 0)
        clearCaches();
}
} // namespace vandrelith
