#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

namespace vandrelith
{
/** Builds the editor's icons from their embedded SVG text, recoloured to whatever colour the theme asks
    for, so one white drawing serves every theme and signature colour. Message thread only.
    The per-colour caches hold JUCE components, so they must be empty before JUCE's GUI support shuts
    down: every open editor holds a ScopedCacheLifetime, and the last one to go empties them. */
struct Icons
{
    /** Drawables by ARGB colour; an entry may hold none (the SVG did not parse). */
    using Cache = std::map<juce::uint32, std::unique_ptr<juce::Drawable>>;

    /** Parses the SVG text and recolours it: every fill and stroke when fillHex is null, otherwise
        only the fills equal to fillHex. None when the text is not an SVG document. */
    static std::unique_ptr<juce::Drawable> load (const char* data, int size, juce::Colour colour,
                                                 const char* fillHex = nullptr);

    /** Every "stroke" and every "fill" (with their opacities) becomes the colour; "none" stays "none",
        so fill-only and stroke-only shapes keep their form. Visits the element, then its children. */
    static void replaceColour (juce::XmlElement&, juce::Colour);

    /** Only fills equal to hex (letter case and a leading "#" ignored) become the colour. */
    static void replaceFillHexColour (juce::XmlElement&, const juce::String& hex, juce::Colour);

    /** Fills, strokes and gradient stop colours equal to hex become the colour. */
    static void replaceAccentHex (juce::XmlElement&, const juce::String& hex, juce::Colour);

    static std::unique_ptr<juce::Drawable> gear (juce::Colour);
    static std::unique_ptr<juce::Drawable> menu (juce::Colour);
    static std::unique_ptr<juce::Drawable> save (juce::Colour);
    static std::unique_ptr<juce::Drawable> arrowLeft (juce::Colour);
    static std::unique_ptr<juce::Drawable> arrowRight (juce::Colour);
    static std::unique_ptr<juce::Drawable> undo (juce::Colour);
    static std::unique_ptr<juce::Drawable> redo (juce::Colour);

    /** The maker logo with its accent (CCCCCC fills, strokes and gradient stops) in the colour. */
    static std::unique_ptr<juce::Drawable> zorvAudioLogo (juce::Colour);

    /** The drawable cached for the colour's ARGB value, loaded on a miss (a failed load is cached too).
        Callers copy it (createCopy) before use. */
    static const juce::Drawable* cachedDrawable (Cache& cache, juce::Colour colour, const char* data, int size,
                                                 const char* fillHex = nullptr);

    // Copies from process-wide per-colour caches, one per function.
    static std::unique_ptr<juce::Drawable> gearRingDrawable (juce::Colour);
    static std::unique_ptr<juce::Drawable> pitchDetectDrawable (juce::Colour); // only its A4E2ED fills recoloured
    static std::unique_ptr<juce::Drawable> zoom (juce::Colour);
    static std::unique_ptr<juce::Drawable> zoomMinus (juce::Colour);
    static std::unique_ptr<juce::Drawable> soloButtonDrawable (juce::Colour); // 4C5261 and A4E2ED recoloured

    /** Entries held by the process-wide caches, all of them together. */
    static size_t cachedIconCount();

    /** Empties the process-wide caches. */
    static void clearCaches();

    /** Held by every open editor; when the last one is destroyed the caches are emptied. */
    class ScopedCacheLifetime
    {
    public:
        ScopedCacheLifetime();
        ~ScopedCacheLifetime();

        JUCE_DECLARE_NON_COPYABLE (ScopedCacheLifetime)
    };
};
} // namespace vandrelith
