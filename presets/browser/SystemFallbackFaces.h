#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plain_preset_manager::gui::presets
{
/** The system's faces that draw what an embedded face lacks, in the order fontconfig prefers them
    for sans-serif text. Nothing is asked or read until a character needs it: the list on the first
    such character, a face's file on the first character it draws; both are then kept for the
    process. A file that is not a regular file, is larger than maxFileBytes or does not hold a
    scalable face draws nothing, and the next face that has the character is tried. Any thread. */
class SystemFallbackFaces
{
public:
    static constexpr int noFace = -1;
    static constexpr std::int64_t maxFileBytes = std::int64_t { 48 } << 20;
    static constexpr int maxFaces = 16;

    /** A face the system offers: its file, its index in that file and which characters it claims
        (null: only the loaded face's own map is asked). */
    struct Candidate
    {
        std::string file;
        int faceIndex = 0;
        std::function<bool (juce::juce_wchar)> claims;
    };
    using ListCandidates = std::function<std::vector<Candidate>()>;

    /** The faces fontconfig sorts for sans-serif text, trimmed to those that add characters. */
    static std::vector<Candidate> fontconfigCandidates();

    /** The set every typeface of the process shares. */
    static std::shared_ptr<SystemFallbackFaces> shared();

    explicit SystemFallbackFaces (ListCandidates list);
    ~SystemFallbackFaces();

    /** The face that draws the character; noFace when no face of the system can. */
    int faceFor (juce::juce_wchar character);

    /** The character's advance in the face, in ems. */
    float advance (int face, juce::juce_wchar character);

    /** The character's outline in the face, in ems, with its baseline at 0 and y pointing down;
        false (and an empty path) when the glyph has none. */
    bool outline (int face, juce::juce_wchar character, juce::Path& path);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (SystemFallbackFaces)
};
} // namespace plain_preset_manager::gui::presets
