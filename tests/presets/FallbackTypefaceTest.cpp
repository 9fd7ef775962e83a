// Characters the browser's embedded face lacks, drawn from the system's faces: their own glyphs,
// measured as they are drawn; a text the face has, as before; a character no face has, one box.
#include "PresetTestSupport.h"
#include "ScriptNames.h"
#include "presets/browser/BrowserAssets.h"
#include "presets/browser/BrowserLook.h"
#include "presets/browser/FallbackTypeface.h"
#include "presets/browser/TextWidth.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace script_names;

namespace
{
namespace ui = plain_preset_manager::gui::presets;
using Faces = ui::SystemFallbackFaces;

// The fractional scale puts glyph edges between pixels, where a difference in placement shows up.
constexpr float scales[] = { 1.0f, 1.5f };
constexpr float fontHeight = 26.0f;
constexpr float left = 4.0f;

/** One line of the text in white at the scale, from x = left, on a transparent image wide enough for 40 heights. */
juce::Image drawnLine (const juce::Font& font, const juce::String& text, float scale)
{
    // The last argument clears the image to transparent, which inkOf relies on. At scale 1 it is
    // 1040 by 52 pixels.
    juce::Image image (juce::Image::ARGB, juce::roundToInt (40.0f * fontHeight * scale), juce::roundToInt (2.0f * fontHeight * scale), true);
    juce::Graphics g (image);
    // Everything after this is in unscaled units, so ink found in the image has to be divided by
    // the scale before it is compared with a measured width.
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawSingleLineText (text, (int) left, juce::roundToInt (1.4f * fontHeight));
    return image;
}

// The smallest rectangle around all pixels that are not fully transparent, faint antialiased edges
// included; empty when nothing was drawn.
juce::Rectangle<int> inkOf (const juce::Image& image)
{
    juce::Rectangle<int> ink;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
    return ink;
}

juce::Font embeddedAlone()
{
    // Loaded on the first call and shared by the later ones.
    static const auto typeface = juce::Typeface::createSystemTypefaceFor (ui::assets::Gal_medium_otf, (size_t) ui::assets::Gal_medium_otfSize);
    return juce::Font (typeface).withHeight (fontHeight);
}

/** The system face fontconfig offers for a CJK ideograph, which setup.sh installs. */
Faces::Candidate systemCjkFace()
{
    // Takes the first candidate that claims U+591C, the ideograph the tests below look up;
    // candidates without a claims function are passed over.
    for (const auto& candidate : Faces::fontconfigCandidates())
        if (candidate.claims != nullptr && candidate.claims (0x591c))
            return { candidate.file, candidate.faceIndex, nullptr };
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and the test goes on with an empty candidate.
    ADD_FAILURE() << "no system font has CJK ideographs: setup.sh installs fonts-wqy-microhei";
    return {};
}

/** A face set that lists the candidates and counts how often it was asked for them. */
std::shared_ptr<Faces> facesListing (std::vector<Faces::Candidate> candidates, int* asked = nullptr)
{
    // The list is copied into the lambda, but the counter is only pointed to, so it has to outlive
    // the face set.
    return std::make_shared<Faces> ([candidates, asked]
    {
        if (asked != nullptr)
            ++*asked;
        return candidates;
    });
}

// The browser's font with a chosen set of fallback faces in place of the system's, so that a test
// decides which files are offered.
juce::Font browserFontWith (std::shared_ptr<Faces> faces)
{
    return juce::Font (ui::FallbackTypeface::wrap (embeddedAlone().getTypefacePtr(), ui::assets::Gal_medium_otf,
                                                    (size_t) ui::assets::Gal_medium_otfSize, std::move (faces)))
        .withHeight (fontHeight);
}
} // namespace

TEST (FallbackTypeface, namesInOtherScriptsDrawTheirOwnGlyphsWhereTheyAreMeasured)
{
    const auto font = ui::getPresetFont (fontHeight);
    for (const auto scale : scales)
        for (const auto& script : scripts())
        {
            SCOPED_TRACE (juce::String (script.label) + " at " + juce::String (scale));
            const auto first = drawnLine (font, script.first, scale), second = drawnLine (font, script.second, scale);
            const auto boxes = drawnLine (font, boxesFor (script.first), scale);
            // If neither name had glyphs, both could come out as the same row of boxes; this and
            // the next check rule that out.
            EXPECT_GT (differingPixelCount (first, second), 0) << "two names draw alike";
            EXPECT_GT (differingPixelCount (first, boxes), 0) << "the name draws as boxes";

            // Measured as drawn: the ink ends within the measured width, and in its last character.
            const auto width = ui::glyphLineWidth (font, script.first);
            const auto ink = inkOf (first).toFloat() / scale;
            // One unit of slack at either end allows for antialiasing and for strokes that reach
            // slightly past their advance.
            EXPECT_GE (ink.getX(), left - 1.0f);
            EXPECT_LE (ink.getRight(), left + width + 1.0f);
            // The ink has to end within one font height of the measured end, which fails when the
            // measured width is much too large.
            EXPECT_GE (ink.getRight(), left + width - font.getHeight());

            // A cut keeps the characters whose glyphs fit.
            const auto cut = ui::fitLineWithEllipsis (font, script.first + script.second, width);
            EXPECT_LE (ui::glyphLineWidth (font, cut), width);
            EXPECT_TRUE (cut.startsWith (script.first.substring (0, 1))) << cut;
        }
}

TEST (FallbackTypeface, aTextTheEmbeddedFaceHasIsMeasuredAndDrawnAsByThatFaceAlone)
{
    const auto font = ui::getPresetFont (fontHeight), alone = embeddedAlone();
    // Accented letters, pairs that are commonly kerned and an empty text, where a wrapped face
    // could easily differ from the plain one.
    const juce::String texts[] = { "Deep Bass 808", L"Ärger über Öl, façade", "AVAWAY Te", "" };
    for (const auto scale : scales)
        for (const auto& text : texts)
        {
            SCOPED_TRACE (text);
            // Compared exactly, without a tolerance, because the same face should do the measuring
            // in both.
            EXPECT_EQ (font.getStringWidthFloat (text), alone.getStringWidthFloat (text));
            EXPECT_EQ (differingPixelCount (drawnLine (font, text, scale), drawnLine (alone, text, scale)), 0);
        }
}

TEST (FallbackTypeface, aCharacterNoFaceHasDrawsAsOneBoxBesideTheOthers)
{
    const auto font = ui::getPresetFont (fontHeight), alone = embeddedAlone();
    // U+0378 is not assigned in Unicode, so fonts have no glyph for it.
    const auto box = juce::String::charToString ((juce::juce_wchar) 0x0378);
    // The box alone, between letters of the embedded face, between fallback glyphs, and as a long
    // row that has to be cut.
    for (const auto& text : { box, "A" + box + "B", juce::String (L"夜") + box + L"夜", boxesFor (juce::String::repeatedString ("W", 60)) })
    {
        SCOPED_TRACE (text);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        EXPECT_EQ (glyphs.getNumGlyphs(), text.length()) << "one glyph a character";
        const auto cut = ui::fitLineWithEllipsis (font, text, 5.0f * fontHeight);
        EXPECT_LE (ui::glyphLineWidth (font, cut), 5.0f * fontHeight);
    }

    // The box is the embedded face's own.
    for (const auto scale : scales)
    {
        const auto drawn = drawnLine (font, box, scale);
        // Checked first, since two blank images would also show no differing pixels.
        EXPECT_FALSE (inkOf (drawn).isEmpty());
        EXPECT_EQ (differingPixelCount (drawn, drawnLine (alone, box, scale)), 0);
    }
}

TEST (FallbackTypeface, aTextTheEmbeddedFaceHasNeverAsksTheSystemAndAnotherAsksOnce)
{
    // Declared before the font, whose face set keeps a pointer to it.
    int asked = 0;
    const auto font = browserFontWith (facesListing ({ systemCjkFace() }, &asked));

    drawnLine (font, "Deep Bass 808", 1.0f);
    EXPECT_EQ (font.getStringWidthFloat ("Night Bass"), embeddedAlone().getStringWidthFloat ("Night Bass"));
    // Drawing and measuring have both happened by now, so neither lists the faces when the
    // embedded one suffices.
    EXPECT_EQ (asked, 0);

    for (const auto& script : scripts())
        drawnLine (font, script.first + script.second, 1.0f);
    // Several scripts were drawn, yet the list was fetched a single time and then kept.
    EXPECT_EQ (asked, 1);
}

TEST (SystemFallbackFaces, aFaceFileThatCannotBeUsedDrawsNothingAndTheNextFaceIsTaken)
{
    const preset_test::TemporaryFolder folder;
    const auto path = [&folder] (const char* name) { return folder.root.getChildFile (name).getFullPathName().toStdString(); };

    ASSERT_TRUE (folder.root.getChildFile ("garbage.ttf").replaceWithText ("not a font at all"));
    ASSERT_TRUE (folder.root.getChildFile ("empty.ttf").create());
    ASSERT_TRUE (folder.root.getChildFile ("folder.ttf").createDirectory());
    {
        // Larger than the bound, without taking the space: sparse.
        juce::FileOutputStream huge (folder.root.getChildFile ("huge.ttf"));
        ASSERT_TRUE (huge.openedOk());
        // One byte written at this position makes the file maxFileBytes + 1 long, just past the
        // bound.
        ASSERT_TRUE (huge.setPosition (Faces::maxFileBytes));
        ASSERT_TRUE (huge.write ("x", 1));
    }
    // Opening a pipe for reading normally waits for a writer, so a loader that simply opened this
    // path would hang the test instead of failing it.
    ASSERT_EQ (::mkfifo (path ("fifo.ttf").c_str(), 0600), 0);

    const auto cjk = systemCjkFace();
    const std::vector<Faces::Candidate> unusable {
        { path ("missing.ttf"), 0, nullptr }, { path ("garbage.ttf"), 0, nullptr }, { path ("empty.ttf"), 0, nullptr },
        { path ("folder.ttf"), 0, nullptr },  { path ("huge.ttf"), 0, nullptr },    { path ("fifo.ttf"), 0, nullptr },
        { cjk.file, 999, nullptr }, // a face the file does not hold
    };

    auto unusableThenCjk = unusable;
    // The usable face goes last, so the search has to get past every bad candidate to reach it.
    unusableThenCjk.push_back (cjk);
    // The lambda refers to the vector without copying it, so the vector is declared first and
    // outlives the face set.
    Faces faces ([&unusableThenCjk] { return unusableThenCjk; });
    const auto face = faces.faceFor (0x591c);
    // Fatal, because the calls below need a real face index.
    ASSERT_NE (face, Faces::noFace);
    juce::Path outline;
    EXPECT_TRUE (faces.outline (face, 0x591c, outline));
    EXPECT_GT (faces.advance (face, 0x591c), 0.5f);
    // This character makes the search run through the whole list, bad files included, and still
    // come back with no face.
    EXPECT_EQ (faces.faceFor (0x0378), Faces::noFace);

    // With none usable, the embedded face's box stands, as it does for a character no face has.
    const auto font = browserFontWith (facesListing (unusable));
    // A name the embedded face cannot draw, so equal pixels below mean that its boxes were used.
    const auto name = scripts().front().first;
    for (const auto scale : scales)
        EXPECT_EQ (differingPixelCount (drawnLine (font, name, scale), drawnLine (embeddedAlone(), name, scale)), 0);
}
