#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>

namespace
{
constexpr double stagesFs = 44100.0;
constexpr int stagesBlockSize = 256;

double noteHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

/** The frequency where a decayed response is strongest: the magnitude of its plain (unwindowed)
    transform on a fine grid, so the peak is the stage's own peak, with no window to shift it. */
double strongestResponseFrequency (const std::vector<float>& response, int from, int to, double lowHz, double highHz)
{
    auto best = lowHz;
    auto bestMagnitude = -1.0;
    for (auto hz = lowHz; hz <= highHz; hz += 0.25)
    {
        const auto step = std::polar (1.0, -2.0 * 3.141592653589793 * hz / stagesFs);
        std::complex<double> rotation { 1.0, 0.0 }, sum {};
        for (int i = from; i < to; ++i, rotation *= step)
            sum += (double) response[(size_t) i] * rotation;
        if (std::abs (sum) > bestMagnitude)
        {
            bestMagnitude = std::abs (sum);
            best = hz;
        }
    }
    return best;
}
} // namespace

TEST (PitchFollowingStages, resonanceAndRootBoostSitOnTheHeldNotePlusTheirOffsetAndMoveWithIt)
{
    // One impulse while each note is held. What a stage adds is the output with the stage at work
    // minus the output with it at its identity setting; the peak of that difference is where the
    // stage rings or boosts. The sub is off, so only the dry leg (the impulses) reaches the stages.
    // Below full resonance a ladder's peak sits a little under its cutoff (about 2 % at 0.9). The
    // bell peaks on its centre, but redesigns only when the glide has moved more than 1 Hz, so it
    // may stop up to 1 Hz short; the search grid adds a quarter hertz.
    struct Case
    {
        const char* name;
        const char* offsetId;
        float offsetSemitones;
        std::function<void (EngineFixture&)> atWork;
        double relativeTolerance, toleranceHz;
    };
    const auto resonance = [] (EngineFixture& f) { f.set ("reso_amount", 0.9f); };
    const auto rootBoost = [] (EngineFixture& f) { f.set ("root_gain", 12.0f); f.set ("root_q", 4.0f); };
    const Case cases[] = {
        { "resonance", "reso_tracking_offset", -12.0f, resonance, 0.03, 0.0 },
        { "resonance, no offset", "reso_tracking_offset", 0.0f, resonance, 0.03, 0.0 },
        { "root boost", "root_tracking_offset", 7.0f, rootBoost, 0.0, 1.25 },
        { "root boost, no offset", "root_tracking_offset", 0.0f, rootBoost, 0.0, 1.25 },
    };

    const int firstNote = 48, secondNote = 53; // C3 then F3
    const auto changeAt = (int) (0.8 * stagesFs), total = (int) (1.6 * stagesFs);
    const auto firstImpulse = (int) (0.3 * stagesFs), secondImpulse = changeAt + (int) (0.3 * stagesFs);
    std::vector<float> impulses ((size_t) total, 0.0f);
    impulses[(size_t) firstImpulse] = impulses[(size_t) secondImpulse] = 0.25f;

    const EngineFixture::MidiEvents events {
        { 0, juce::MidiMessage::noteOn (1, firstNote, (juce::uint8) 100) },
        { changeAt, juce::MidiMessage::noteOff (1, firstNote) },
        { changeAt, juce::MidiMessage::noteOn (1, secondNote, (juce::uint8) 100) },
    };

    for (const auto& c : cases)
    {
        const auto runWith = [&] (bool stageAtWork)
        {
            EngineFixture fixture;
            fixture.set ("pitch_midi_input", 1.0f);
            fixture.set ("sub_active", 0.0f);
            fixture.set (c.offsetId, c.offsetSemitones);
            if (stageAtWork)
                c.atWork (fixture);
            fixture.prepare (stagesFs, stagesBlockSize);
            return fixture.run ({ impulses, impulses }, stagesBlockSize, events)[0];
        };

        const auto atWork = runWith (true);
        const auto identity = runWith (false);
        std::vector<float> added ((size_t) total);
        for (size_t i = 0; i < added.size(); ++i)
            added[i] = atWork[i] - identity[i];

        // Each window holds one impulse's whole response (it rings out well within half a second).
        const auto factor = std::pow (2.0, c.offsetSemitones / 12.0);
        const auto first = noteHz (firstNote) * factor, second = noteHz (secondNote) * factor;
        EXPECT_NEAR (strongestResponseFrequency (added, firstImpulse, changeAt, 30.0, 500.0), first,
                     c.relativeTolerance * first + c.toleranceHz) << c.name;
        EXPECT_NEAR (strongestResponseFrequency (added, secondImpulse, total, 30.0, 500.0), second,
                     c.relativeTolerance * second + c.toleranceHz) << c.name;
    }
}
