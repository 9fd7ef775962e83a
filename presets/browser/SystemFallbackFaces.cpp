/*
 * Finds a font face that has a given character and reads that character's advance and outline from
 * it, both measured in ems. faceFor walks an ordered list of candidates, opens faces only when it
 * reaches them and remembers the answer; the index it returns is what advance and outline expect.
 * The list, the open faces and the remembered choices live in Impl behind one mutex. The mutex
 * also covers the FreeType calls, because loading a glyph changes the face.
 */
#include "presets/browser/SystemFallbackFaces.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace plain_preset_manager::gui::presets
{
namespace
{
using FileBytes = std::shared_ptr<const std::vector<unsigned char>>;

// Characters beyond Unicode come from no face; the choices kept are bounded, as names are many.
constexpr juce::juce_wchar lastCharacter = 0x10ffff;
constexpr size_t maxChoicesKept = 1 << 16;

// A hostile face's glyph could reach far outside its line; such a glyph is drawn as nothing.
constexpr float largestAdvanceInEms = 4.0f;
constexpr float farthestOutlineInEms = 8.0f;

/** The whole file, or nothing: a regular file no larger than the bound, read completely. */
FileBytes readBoundedFile (const std::string& path)
{
    // Non-blocking, so a FIFO in its place cannot hold the caller.
    const auto fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return nullptr;

    FileBytes result;
    struct stat info {};
    // Checks the opened file rather than the path, so the file measured is the file read even if
    // the path is replaced meanwhile.
    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size > 0 && info.st_size <= SystemFallbackFaces::maxFileBytes)
    {
        auto bytes = std::make_shared<std::vector<unsigned char>> ((size_t) info.st_size);
        size_t got = 0;
        // A read may return fewer bytes than asked for, so it goes on until the buffer is full. If
        // the file has shrunk, read returns 0, the count stays short and the result stays null.
        while (got < bytes->size())
        {
            const auto n = ::read (fd, bytes->data() + got, bytes->size() - got);
            if (n > 0)
                got += (size_t) n;
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break;
        }
        if (got == bytes->size())
            result = std::move (bytes);
    }
    ::close (fd);
    return result;
}

// Collects a FreeType outline as a juce::Path, in font units with y pointing up. FreeType does not
// announce the end of a contour, so moveTo closes the one before it and the caller closes the
// last. Returning 0 tells FreeType to go on.
struct PathBuilder
{
    juce::Path path;

    static int moveTo (const FT_Vector* to, void* user)
    {
        auto& p = static_cast<PathBuilder*> (user)->path;
        if (! p.isEmpty())
            p.closeSubPath();
        p.startNewSubPath ((float) to->x, (float) to->y);
        return 0;
    }

    static int lineTo (const FT_Vector* to, void* user)
    {
        static_cast<PathBuilder*> (user)->path.lineTo ((float) to->x, (float) to->y);
        return 0;
    }

    static int conicTo (const FT_Vector* control, const FT_Vector* to, void* user)
    {
        static_cast<PathBuilder*> (user)->path.quadraticTo ((float) control->x, (float) control->y, (float) to->x, (float) to->y);
        return 0;
    }

    static int cubicTo (const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
    {
        static_cast<PathBuilder*> (user)->path.cubicTo ((float) control1->x, (float) control1->y, (float) control2->x, (float) control2->y,
                                                        (float) to->x, (float) to->y);
        return 0;
    }
};
} // namespace

struct SystemFallbackFaces::Impl
{
    struct Face
    {
        FileBytes bytes; // FreeType reads the face from them for as long as it lives
        FT_Face face = nullptr;
        float unitsPerEm = 1.0f;
    };

    // Both are negative, so a state of zero or more is an index into faces.
    static constexpr int notLoaded = -2, failed = -3;

    // Faces go before the library that made them. Their bytes are members, released only after
    // this body, so FreeType can still read them here.
    ~Impl()
    {
        for (auto& loaded : faces)
            FT_Done_Face (loaded.face);
        if (library != nullptr)
            FT_Done_FreeType (library);
    }

    int load (size_t candidate)
    {
        // Faces are not closed before destruction, so once the limit is reached each further
        // candidate is marked failed for good.
        if ((int) faces.size() >= maxFaces)
            return failed;
        if (library == nullptr && FT_Init_FreeType (&library) != 0)
        {
            library = nullptr;
            return failed;
        }

        const auto& wanted = candidates[candidate];
        // A file that could not be read leaves a null entry, so another candidate naming the same
        // file tries to read it again.
        auto& bytes = files[wanted.file];
        if (bytes == nullptr)
            bytes = readBoundedFile (wanted.file);
        if (bytes == nullptr)
            return failed;

        FT_Face face = nullptr;
        if (FT_New_Memory_Face (library, bytes->data(), (FT_Long) bytes->size(), (FT_Long) wanted.faceIndex, &face) != 0)
            return failed;
        // Bitmap-only faces have no outlines to give, a zero em would be divided by later, and
        // without a Unicode map characters could not be looked up by code point.
        if (! FT_IS_SCALABLE (face) || face->units_per_EM == 0 || FT_Select_Charmap (face, FT_ENCODING_UNICODE) != 0)
        {
            FT_Done_Face (face);
            return failed;
        }

        faces.push_back ({ bytes, face, (float) face->units_per_EM });
        return (int) faces.size() - 1;
    }

    // Returns the first candidate's face that has the character, in list order. Face indices
    // follow the order of loading, not of the list: if candidate 0 does not claim the character
    // and candidate 1 is the first to be opened, state[1] becomes 0 and 0 is returned.
    int choose (juce::juce_wchar character)
    {
        if (! listed)
        {
            listed = true;
            candidates = list();
            state.assign (candidates.size(), notLoaded);
        }

        for (size_t i = 0; i < candidates.size(); ++i)
        {
            // A candidate without a claims function is opened and asked directly; one that denies
            // the character is skipped without opening its file.
            if (state[i] == failed || (candidates[i].claims != nullptr && ! candidates[i].claims (character)))
                continue;
            if (state[i] == notLoaded)
                state[i] = load (i);
            // The claim is checked against the face itself, where glyph 0 means the character is
            // missing.
            if (state[i] >= 0 && FT_Get_Char_Index (faces[(size_t) state[i]].face, (FT_ULong) character) != 0)
                return state[i];
        }
        return noFace;
    }

    const Face* faceAt (int index) const
    {
        // An index outside the list gives nullptr, which advance answers with 0 and outline with
        // false.
        return juce::isPositiveAndBelow (index, (int) faces.size()) ? &faces[(size_t) index] : nullptr;
    }

    std::mutex lock;
    ListCandidates list;
    bool listed = false;
    std::vector<Candidate> candidates;
    std::vector<int> state; // per candidate: its face, notLoaded or failed
    FT_Library library = nullptr;
    std::vector<Face> faces;
    std::map<std::string, FileBytes> files; // the faces of one collection file share its bytes
    std::unordered_map<juce::juce_wchar, int> chosen;
};

std::vector<SystemFallbackFaces::Candidate> SystemFallbackFaces::fontconfigCandidates()
{
    std::vector<Candidate> candidates;
    auto* pattern = FcNameParse (reinterpret_cast<const FcChar8*> ("sans-serif:scalable=true"));
    if (pattern == nullptr)
        return candidates;

    FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute (pattern);
    FcResult result = FcResultNoMatch;
    // Sorted by closeness to the pattern. FcTrue trims fonts that add no characters beyond those
    // before them, which keeps the list short.
    if (auto* sorted = FcFontSort (nullptr, pattern, FcTrue, nullptr, &result))
    {
        for (int i = 0; i < sorted->nfont; ++i)
        {
            const auto* font = sorted->fonts[i];
            FcChar8* file = nullptr;
            FcCharSet* charset = nullptr;
            int index = 0;
            FcBool outline = FcTrue;
            if (FcPatternGetString (font, FC_FILE, 0, &file) != FcResultMatch || file == nullptr
                || FcPatternGetCharSet (font, FC_CHARSET, 0, &charset) != FcResultMatch || charset == nullptr)
                continue;
            // A font that does not state these keeps the defaults above: face 0, with outlines.
            FcPatternGetInteger (font, FC_INDEX, 0, &index);
            FcPatternGetBool (font, FC_OUTLINE, 0, &outline);
            if (outline == FcFalse)
                continue;

            // The character set belongs to the sorted fonts destroyed below, so the lambda holds
            // its own reference, shared among its copies.
            std::shared_ptr<FcCharSet> kept (FcCharSetCopy (charset), FcCharSetDestroy);
            candidates.push_back ({ reinterpret_cast<const char*> (file), index,
                                    [kept] (juce::juce_wchar c) { return FcCharSetHasChar (kept.get(), (FcChar32) c) == FcTrue; } });
        }
        FcFontSetDestroy (sorted);
    }
    FcPatternDestroy (pattern);
    return candidates;
}

// Made on the first call, once even when threads race for it. The fonts are not listed until
// faceFor first needs them.
std::shared_ptr<SystemFallbackFaces> SystemFallbackFaces::shared()
{
    static const auto faces = std::make_shared<SystemFallbackFaces> (&SystemFallbackFaces::fontconfigCandidates);
    return faces;
}

SystemFallbackFaces::SystemFallbackFaces (ListCandidates listCandidates) : impl (std::make_unique<Impl>())
{
    impl->list = std::move (listCandidates);
}

SystemFallbackFaces::~SystemFallbackFaces() = default;

int SystemFallbackFaces::faceFor (juce::juce_wchar character)
{
    if (character <= 0 || character > lastCharacter)
        return noFace;

    const std::scoped_lock guard (impl->lock);
    if (const auto known = impl->chosen.find (character); known != impl->chosen.end())
        return known->second;

    const auto face = impl->choose (character);
    // At 65536 entries the whole map is dropped. The faces stay open, so indices handed out
    // earlier remain valid and only the lookups are repeated.
    if (impl->chosen.size() >= maxChoicesKept)
        impl->chosen.clear();
    // noFace is remembered too, so a character that no candidate has does not walk the whole list
    // each time.
    impl->chosen.emplace (character, face);
    return face;
}

float SystemFallbackFaces::advance (int face, juce::juce_wchar character)
{
    const std::scoped_lock guard (impl->lock);
    const auto* loaded = impl->faceAt (face);
    if (loaded == nullptr)
        return 0.0f;

    FT_Fixed units = 0;
    const auto glyph = FT_Get_Char_Index (loaded->face, (FT_ULong) character);
    if (FT_Get_Advance (loaded->face, glyph, FT_LOAD_NO_SCALE, &units) != 0)
        return 0.0f;
    // From font units to ems: 600 units in an em of 1000 give 0.6. An advance of 5000 would give 5
    // and is held to 4, and a negative one becomes 0.
    return juce::jlimit (0.0f, largestAdvanceInEms, (float) units / loaded->unitsPerEm);
}

bool SystemFallbackFaces::outline (int face, juce::juce_wchar character, juce::Path& path)
{
    // Cleared first, so every return of false leaves the caller with an empty path.
    path.clear();
    const std::scoped_lock guard (impl->lock);
    const auto* loaded = impl->faceAt (face);
    if (loaded == nullptr)
        return false;

    const auto glyph = FT_Get_Char_Index (loaded->face, (FT_ULong) character);
    // The glyph goes into the face's single slot, which the next load overwrites, so the lock is
    // held until the outline has been read out.
    if (FT_Load_Glyph (loaded->face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING | FT_LOAD_IGNORE_TRANSFORM) != 0
        || loaded->face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;

    const FT_Outline_Funcs funcs { &PathBuilder::moveTo, &PathBuilder::lineTo, &PathBuilder::conicTo, &PathBuilder::cubicTo, 0, 0 };
    PathBuilder builder;
    if (FT_Outline_Decompose (&loaded->face->glyph->outline, &funcs, &builder) != 0)
        return false;
    // Closes the last contour, which no further moveTo follows.
    if (! builder.path.isEmpty())
        builder.path.closeSubPath();

    // Scales to ems and flips y, as JUCE's y axis points down: with an em of 1000, the point (500,
    // 700) becomes (0.5, -0.7).
    builder.path.applyTransform (juce::AffineTransform::scale (1.0f / loaded->unitsPerEm, -1.0f / loaded->unitsPerEm));
    const auto reach = juce::Rectangle<float> (-farthestOutlineInEms, -farthestOutlineInEms, 2.0f * farthestOutlineInEms, 2.0f * farthestOutlineInEms);
    if (! reach.contains (builder.path.getBounds()))
        return false;

    path.swapWithPath (builder.path);
    // A glyph without contours, such as a space, also gives false, so the caller cannot tell it
    // from a failure.
    return ! path.isEmpty();
}
} // namespace plain_preset_manager::gui::presets
