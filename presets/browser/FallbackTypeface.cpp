/*
 * Measures and draws text through an embedded face, handing the characters it lacks to system
 * faces. A text the embedded face covers goes straight to it; any other is split into embedded
 * runs and single fallback characters, whose glyph numbers carry both face and character. Those
 * numbers come back later in the outline and edge table calls, which decode them without further
 * state. What the embedded face covers is read through FreeType from the same font bytes, opened
 * on the first character beyond ASCII and guarded by a lock for each typeface.
 */
#include "presets/browser/FallbackTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <memory>
#include <mutex>
#include <utility>

namespace plain_preset_manager::gui::presets
{
namespace
{
// The embedded face numbers its glyphs by character (below 2^21); a system face's glyph carries
// the face above that.
constexpr int faceShift = 21;
constexpr int characterMask = (1 << faceShift) - 1;
// An int has 31 bits besides its sign, so 10 are left above the character: face + 1 may reach
// 1023. The number then stays positive, which the comparisons with characterMask rely on.
static_assert (((SystemFallbackFaces::maxFaces + 1) >> (31 - faceShift)) == 0, "a glyph number holds every face");

int fallbackGlyph (int face, juce::juce_wchar character)
{
    // One is added to the face so that face 0 also lands above characterMask. Face 0 with U+4E00
    // gives 0x204E00; shifting that down by 21 gives 1, and fallbackOutline() takes the one off
    // again.
    return ((face + 1) << faceShift) | (int) character;
}
} // namespace

struct FallbackTypeface::EmbeddedMap
{
    /** One FreeType library for every embedded face's map: made when the first map opens. Faces are
        made and done under its lock; each face is then used under its own map's lock. */
    struct Library
    {
        ~Library()
        {
            if (library != nullptr)
                FT_Done_FreeType (library);
        }

        static std::shared_ptr<Library> shared()
        {
            static std::mutex making;
            // Held weakly, so the library closes with the last map that uses it and a later map
            // starts a new one.
            static std::weak_ptr<Library> kept;
            const std::scoped_lock guard (making);
            auto made = kept.lock();
            if (made == nullptr)
            {
                made = std::make_shared<Library>();
                if (FT_Init_FreeType (&made->library) != 0)
                    made->library = nullptr;
                kept = made;
            }
            return made;
        }

        FT_Library library = nullptr;
        std::mutex lock;
    };

    EmbeddedMap (const void* d, size_t s) : data (d), size (s) {}

    ~EmbeddedMap()
    {
        if (face != nullptr)
        {
            // The body runs before the members go, so the face is done while this map's share of
            // the library still keeps it alive.
            const std::scoped_lock guard (library->lock);
            FT_Done_Face (face);
        }
    }

    /** Opens the face once; the framework scales a face so that its ascender less its descender is one. */
    void open()
    {
        // Marked before the attempt: a face that fails to open is not tried again, and has() then
        // answers yes for every character.
        if (std::exchange (opened, true))
            return;
        library = Library::shared();
        {
            const std::scoped_lock guard (library->lock);
            // FreeType reads from these bytes without copying them, so they must stay valid as
            // long as the face.
            if (library->library == nullptr
                || FT_New_Memory_Face (library->library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &face) != 0)
            {
                face = nullptr;
                return;
            }
        }
        if (FT_Select_Charmap (face, FT_ENCODING_UNICODE) != 0 && face->num_charmaps > 0)
            FT_Set_Charmap (face, face->charmaps[0]);
        // The descender is negative below the baseline, so subtracting it adds its depth. With
        // 950, -250 and 1000 units per em, the height is 1200 and an em is about 0.83 of it.
        const auto height = (float) (face->ascender - face->descender);
        if (height > 0.0f && face->units_per_EM > 0)
            emInHeights = (float) face->units_per_EM / height;
    }

    // Call with this map's lock held: it may open the face, and it writes the table of known
    // answers.
    bool has (juce::juce_wchar character)
    {
        // Every embedded face is a Latin one: a text of ASCII alone never opens the map.
        if (character < 0x80)
            return true;

        open();
        // Without a map of its own, the face draws everything as the framework would.
        if (face == nullptr)
            return true;

        if (character < (juce::juce_wchar) firstCharacters.size())
        {
            auto& known = firstCharacters[(size_t) character];
            if (known == 0)
                known = FT_Get_Char_Index (face, (FT_ULong) character) != 0 ? 1 : -1;
            return known > 0;
        }
        return FT_Get_Char_Index (face, (FT_ULong) character) != 0;
    }

    const void* data;
    size_t size;
    std::mutex lock;
    bool opened = false;
    std::shared_ptr<Library> library;
    FT_Face face = nullptr;
    float emInHeights = 1.0f;
    std::array<signed char, 256> firstCharacters {}; // 0 not asked yet, 1 has, -1 lacks
};

juce::Typeface::Ptr FallbackTypeface::wrap (juce::Typeface::Ptr face, const void* data, size_t size, std::shared_ptr<SystemFallbackFaces> systemFaces)
{
    // The constructor reads the face's name and style without a check, so a null face must be
    // turned away here.
    if (face == nullptr || data == nullptr || size == 0 || systemFaces == nullptr)
        return face;
    return new FallbackTypeface (std::move (face), data, size, std::move (systemFaces));
}

FallbackTypeface::FallbackTypeface (juce::Typeface::Ptr face, const void* data, size_t size, std::shared_ptr<SystemFallbackFaces> systemFaces)
    : juce::Typeface (face->getName(), face->getStyle()),
      embedded (std::move (face)),
      faces (std::move (systemFaces)),
      map (std::make_unique<EmbeddedMap> (data, size))
{
}

FallbackTypeface::~FallbackTypeface() = default;

int FallbackTypeface::drawingFace (juce::juce_wchar character)
{
    {
        // The lock covers only the embedded lookup and is released before the system faces are
        // asked.
        const std::scoped_lock guard (map->lock);
        if (map->has (character))
            return SystemFallbackFaces::noFace;
    }
    return faces->faceFor (character);
}

bool FallbackTypeface::embeddedHasAll (const juce::String& text)
{
    const std::scoped_lock guard (map->lock);
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
        if (! map->has (t.getAndAdvance()))
            return false;
    return true;
}

float FallbackTypeface::getStringWidth (const juce::String& text)
{
    if (embeddedHasAll (text))
        return embedded->getStringWidth (text);

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    getGlyphPositions (text, glyphs, offsets);
    // The offsets hold one entry more than the glyphs, and the last is where the text ends: its
    // width.
    return offsets.getLast();
}

void FallbackTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    if (embeddedHasAll (text))
    {
        embedded->getGlyphPositions (text, glyphs, xOffsets);
        return;
    }

    float emInHeights;
    {
        // A character was found missing above, which takes an opened face, so the scale is already
        // set.
        const std::scoped_lock guard (map->lock);
        emInHeights = map->emInHeights;
    }

    // Runs of the embedded face keep its spacing between their characters (kerning included).
    xOffsets.add (0.0f);
    auto x = 0.0f;
    juce::Array<int> runGlyphs;
    juce::Array<float> runOffsets;
    auto t = text.getCharPointer();
    while (! t.isEmpty())
    {
        const auto runStart = t;
        auto face = drawingFace (*t);
        // Extends the run while the embedded face draws. Characters that no system face has come
        // back as noFace too, so they stay in the run. The loop stops at the end of the text or
        // with face set for the character at t.
        while (face == SystemFallbackFaces::noFace && ! (++t).isEmpty())
            face = drawingFace (*t);

        if (t != runStart)
        {
            runGlyphs.clearQuick();
            runOffsets.clearQuick();
            embedded->getGlyphPositions (juce::String (runStart, t), runGlyphs, runOffsets);
            for (int i = 0; i < runGlyphs.size(); ++i)
            {
                glyphs.add (runGlyphs[i]);
                // The run's own leading zero is skipped, as the previous offset already marks its
                // start. A run with offsets 0, 0.5, 1.1 that starts at x = 2 adds 2.5 and 3.1, and
                // x moves on to 3.1.
                xOffsets.add (x + runOffsets[i + 1]);
            }
            x += runOffsets[runGlyphs.size()];
        }

        if (t.isEmpty())
            break;

        const auto character = t.getAndAdvance();
        glyphs.add (fallbackGlyph (face, character));
        // Scaled by the same factor as the outline in fallbackOutline(), so the spacing matches
        // the drawn size.
        x += faces->advance (face, character) * emInHeights;
        xOffsets.add (x);
    }
}

bool FallbackTypeface::fallbackOutline (int glyphNumber, juce::Path& path)
{
    const auto face = (glyphNumber >> faceShift) - 1;
    if (! faces->outline (face, (juce::juce_wchar) (glyphNumber & characterMask), path))
        return false;

    const std::scoped_lock guard (map->lock);
    path.applyTransform (juce::AffineTransform::scale (map->emInHeights));
    return true;
}

bool FallbackTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    if (glyphNumber <= characterMask)
        return embedded->getOutlineForGlyph (glyphNumber, path);
    return fallbackOutline (glyphNumber, path);
}

juce::EdgeTable* FallbackTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight)
{
    if (glyphNumber <= characterMask)
        return embedded->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);

    juce::Path path;
    if (! fallbackOutline (glyphNumber, path))
        return nullptr;
    // The caller owns the table. Its bounds are a pixel wider on the left and right than the
    // transformed path.
    return new juce::EdgeTable (path.getBoundsTransformed (transform).getSmallestIntegerContainer().expanded (1, 0), path, transform);
}
} // namespace plain_preset_manager::gui::presets
