#pragma once

#include "presets/browser/SystemFallbackFaces.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace plain_preset_manager::gui::presets
{
/** An embedded face that draws the characters it lacks with a system face that has them, at its
    own em size and on its own baseline, so that everything measured and drawn through a font of it
    (lines, fitted texts, ellipses, text fields) agrees with what is drawn. A text whose characters
    the embedded face has is measured and drawn exactly as by that face alone; a character no face
    has draws as the embedded face's box. */
class FallbackTypeface : public juce::Typeface
{
public:
    /** The embedded face with its file's bytes, which must outlive the typeface (compiled-in data);
        the face itself when the bytes are missing. */
    static juce::Typeface::Ptr wrap (juce::Typeface::Ptr face, const void* data, size_t size,
                                     std::shared_ptr<SystemFallbackFaces> systemFaces = SystemFallbackFaces::shared());

    ~FallbackTypeface() override;

    float getAscent() const override { return embedded->getAscent(); }
    float getDescent() const override { return embedded->getDescent(); }
    float getHeightToPointsFactor() const override { return embedded->getHeightToPointsFactor(); }
    bool isHinted() const override { return embedded->isHinted(); }
    bool isSuitableForFont (const juce::Font& font) const override { return embedded->isSuitableForFont (font); }

    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;

private:
    FallbackTypeface (juce::Typeface::Ptr face, const void* data, size_t size, std::shared_ptr<SystemFallbackFaces> systemFaces);

    /** The system face that draws the character, or noFace when the embedded face draws it. */
    int drawingFace (juce::juce_wchar character);
    bool embeddedHasAll (const juce::String& text);
    bool fallbackOutline (int glyphNumber, juce::Path& path);

    juce::Typeface::Ptr embedded;
    std::shared_ptr<SystemFallbackFaces> faces;

    struct EmbeddedMap;
    std::unique_ptr<EmbeddedMap> map; // which characters the embedded face has, opened on first use

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FallbackTypeface)
};
} // namespace plain_preset_manager::gui::presets
