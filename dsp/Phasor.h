#pragma once

namespace vandrelith::dsp
{
/** A position that runs around a circle of a given length (in samples or any unit), wrapping by
    whole lengths. advance reports a wrap, which is when a caller re-aligns whatever the position
    drives. The increment per call must stay below one length in magnitude. */
class Phasor
{
public:
    void setLength (float newLength) noexcept { length = newLength > 0.0f ? newLength : 1.0f; }
    float getLength() const noexcept { return length; }

    void setPosition (float newPosition) noexcept
    {
        position = newPosition;
        while (position >= length)
            position -= length;
        while (position < 0.0f)
            position += length;
    }

    float getPosition() const noexcept { return position; }
    float getPhase() const noexcept { return position / length; }

    /** Moves by increment; true when the position crossed either end and was wrapped. */
    bool advance (float increment) noexcept
    {
        position += increment;

        if (position >= length)
        {
            position -= length;
            return true;
        }

        if (position < 0.0f)
        {
            position += length;
            // A tiny negative position can round up to exactly length.
            if (position >= length)
                position = 0.0f;
            return true;
        }

        return false;
    }

private:
    float length = 1.0f;
    float position = 0.0f;
};
} // namespace vandrelith::dsp
