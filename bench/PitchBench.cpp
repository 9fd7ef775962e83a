/*
 * Times the pitch tracker, the polyphony detector and the transient shaper separately, one mono
 * block per pass. The tracker gets a scripted pitch curve in place of a model's output, so its
 * figure leaves out model inference; the other two get a synthetic two-note chord. Inputs are
 * built before the timed loop, and each benchmark ends by passing its iteration count to
 * reportRealTime.
 */
#include "dsp/dynamics/TransientShaper.h"
#include "pitch/PitchTracker.h"
#include "pitch/PolyphonyDetector.h"
#include "tests/pitch/PitchTestParameters.h"
#include "tests/pitch/ScriptedPitchSource.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// Cost of the pitch layer per 512-sample block at 44.1 kHz. "x_realtime" is how many seconds of
// audio one second of processing covers.
namespace
{
constexpr double pitchSampleRate = 44100.0;
constexpr int pitchBlockSize = 512;

void reportRealTime (benchmark::State& state)
{
    // kIsRate divides the audio seconds by the measured time. One block is 512 / 44100 = 11.6 ms
    // of audio, so a block processed in 0.1 ms reads about 116.
    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations() * pitchBlockSize / pitchSampleRate,
                                                       benchmark::Counter::kIsRate);
}

std::vector<float> chord (int numSamples)
{
    std::vector<float> out ((size_t) numSamples);
    // Adds 19 harmonics per note at 0.2 / h onto the zeroed vector. The highest, 19 x 138.59 =
    // 2,633 Hz, is far below half the sample rate, so nothing aliases.
    for (int i = 0; i < numSamples; ++i)
        for (const auto hz : { 110.0, 138.59 })
            for (int h = 1; h < 20; ++h)
                out[(size_t) i] += (float) (0.2 / h * std::sin (juce::MathConstants<double>::twoPi * h * hz * i / pitchSampleRate));
    return out;
}

/** One block of the tracker as the engine drives it: both halves, then every consumer per sample. */
void trackerBlock (benchmark::State& state, bool midiMode, bool scaleSnap)
{
    PitchTestParameters parameters;
    parameters.set ("pitch_scale_type", scaleSnap ? 2.0f : 0.0f);
    vandrelith::AudioDataBridge bridge;
    vandrelith::dsp::analysis::PitchTracker tracker (parameters.tree, bridge);
    ScriptedPitchSource model;
    tracker.substituteModelSource (&model);
    tracker.setSourceMode (midiMode ? 1 : 0);
    tracker.prepare (pitchSampleRate, pitchBlockSize);

    // A pitch that wanders and drops out, so every fallback path runs.
    std::vector<float> pitch (pitchBlockSize), confidence (pitchBlockSize);
    // The pitch glides up almost an octave, from 110 Hz through 155.6 Hz at sample 256 to just
    // under 220 Hz. Confidence falls to 0.1 for the last 32 of every 128 samples, four times a
    // block.
    for (int i = 0; i < pitchBlockSize; ++i)
    {
        pitch[(size_t) i] = 110.0f * std::exp2 ((float) i / (float) pitchBlockSize);
        confidence[(size_t) i] = i % 128 < 96 ? 0.9f : 0.1f;
    }
    model.script (pitch, confidence);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100), 10);
    midi.addEvent (juce::MidiMessage::noteOff (1, 45), 400);

    juce::AudioBuffer<float> mono (1, pitchBlockSize), detection (1, pitchBlockSize);
    mono.clear();
    detection.clear();

    for (auto _ : state)
    {
        tracker.setInputSilence (0.1f, false);
        // The order within a pass is fixed: silence state, first half, second half, and only then
        // the 3 x 512 per-sample reads.
        tracker.beginBlock (midi, detection.getArrayOfWritePointers(), pitchBlockSize);
        tracker.finishBlock (mono.getArrayOfWritePointers(), pitchBlockSize);

        float sum = 0.0f;
        for (int i = 0; i < pitchBlockSize; ++i)
            for (const auto consumer : { PitchConsumer::SubLayer, PitchConsumer::Resonance, PitchConsumer::RootBoost })
                sum += tracker.getPitchAtSample (consumer, i);

        benchmark::DoNotOptimize (sum);
    }

    reportRealTime (state);
}

void BM_PitchTrackerBlock (benchmark::State& state) { trackerBlock (state, false, false); }
void BM_PitchTrackerBlockScaleSnap (benchmark::State& state) { trackerBlock (state, false, true); }
void BM_PitchTrackerBlockMidi (benchmark::State& state) { trackerBlock (state, true, false); }

void BM_PolyphonyDetectorBlock (benchmark::State& state)
{
    vandrelith::AudioDataBridge bridge;
    vandrelith::dsp::analysis::PolyphonyDetector detector (bridge);
    detector.prepare (pitchSampleRate);
    const auto signal = chord (pitchBlockSize * 64);
    size_t start = 0;

    for (auto _ : state)
    {
        detector.process (signal.data() + start, pitchBlockSize, 110.0f, 0.9f);
        // The signal is exactly 64 blocks long, so start returns to 0 after the last one and no
        // block reads past the end.
        start = (start + pitchBlockSize) % signal.size();
    }

    benchmark::DoNotOptimize (detector.getScore());
    reportRealTime (state);
}

void BM_TransientShaperBlock (benchmark::State& state)
{
    PitchTestParameters parameters;
    parameters.set ("pitch_transient_shaper", 0.3f);
    vandrelith::dsp::transient::TransientShaper shaper (parameters.tree);
    shaper.prepare ({ pitchSampleRate, (juce::uint32) pitchBlockSize, 1 });

    const auto signal = chord (pitchBlockSize);
    juce::AudioBuffer<float> buffer (1, pitchBlockSize);

    for (auto _ : state)
    {
        // The shaper is handed this buffer to work on, so the chord is copied in afresh for each
        // pass; the copy is part of the measured time.
        buffer.copyFrom (0, 0, signal.data(), pitchBlockSize);
        shaper.process (buffer, pitchBlockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportRealTime (state);
}
} // namespace

BENCHMARK (BM_PitchTrackerBlock);
BENCHMARK (BM_PitchTrackerBlockScaleSnap);
BENCHMARK (BM_PitchTrackerBlockMidi);
BENCHMARK (BM_PolyphonyDetectorBlock);
BENCHMARK (BM_TransientShaperBlock);
