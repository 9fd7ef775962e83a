#pragma once

#include <array>

/** Note names and MIDI note frequency tables shared by the pitch tracker's scale snapping and the
    editor's note labels. Built once per process at load and never changed afterwards. */
namespace vandrelith::scale
{
    /** Pitch-class names, C = 0, with sharps. */
    inline constexpr std::array<const char*, 12> kNoteName { "C", "C#", "D", "D#", "E", "F",
                                                             "F#", "G", "G#", "A", "A#", "B" };

    namespace detail
    {
        inline constexpr int kNumMidiNotes = 128;

        std::array<float, kNumMidiNotes>     makeMidiHz();
        std::array<float, kNumMidiNotes - 1> makeMidiBoundary();

        /** kMidiHz[n] = 440 * 2^((n - 69) / 12), single precision. */
        inline const std::array<float, kNumMidiNotes> kMidiHz = makeMidiHz();

        /** kMidiBoundary[n] = 440 * 2^((n + 0.5 - 69) / 12): the geometric midpoint between notes n and n + 1. */
        inline const std::array<float, kNumMidiNotes - 1> kMidiBoundary = makeMidiBoundary();
    }

    /** The nearest MIDI note of a frequency: the number of boundaries not above it (0 to 127).
        A frequency exactly on a boundary belongs to the upper note; NaN gives note 0. */
    int nearestMidiNote (float hz) noexcept;
}
