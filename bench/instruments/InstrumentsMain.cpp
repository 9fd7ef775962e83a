// The sub layer on recorded instruments: renders General MIDI phrases with fluidsynth, runs them
// through the plug-in offline with each family's factory preset in the pitch-tracked mode, with the
// played notes as MIDI, and in the zero-latency mode, and prints what the sub layer reaches.
//
//   vandrelith_instruments [--pack DIR] [--family TEXT] [--preset NAME] [--mode pitch|midi|zero]
//                          [--set ID=VALUE ...] [--per-instrument] [--notes] [--threads N]

#include "FluidRenderer.h"
#include "PluginRunner.h"
#include "SubLayerMetrics.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

using namespace instruments;

namespace
{
// Every stage shares this rate: fluidsynth renders at it, the plug-in is prepared at it, and note
// times in seconds are turned into sample positions with it. A stage at another rate would shift
// both pitches and times.
constexpr double sampleRate = 44100.0;

struct Options
{
    // The default pack is found through a source path fixed at build time, so a run without --pack
    // does not depend on the working directory.
    juce::File pack = juce::File (VANDRELITH_SOURCE_DIR).getChildFile ("resources/presets/Factory");
    juce::String family, preset;
    std::vector<Mode> modes { Mode::pitchTracked, Mode::midi, Mode::zeroLatency };
    std::vector<std::pair<juce::String, float>> overrides;
    bool perInstrument = false;
    bool noteLines = false;
    // hardware_concurrency may return 0 when the count is unknown, and the lower limit turns that
    // into one worker. The upper limit holds only for the default; --threads can go above four.
    int threads = (int) juce::jlimit (1u, 4u, std::thread::hardware_concurrency());
};

// Reads the arguments from left to right. A repeated option replaces its earlier value, except
// --set, which adds one more override. The first unknown argument gives false, and main then ends
// with status 1 before it has created a scratch folder.
bool parse (int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        // Moves i past the value it takes, so that the loop does not read that value as an option.
        // When nothing follows, it gives an empty string, which --threads reads as 0 and raises to
        // 1.
        const auto next = [&] { return i + 1 < argc ? juce::String (argv[++i]) : juce::String(); };
        if (arg == "--pack") options.pack = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--family") options.family = next();
        else if (arg == "--preset") options.preset = next();
        else if (arg == "--per-instrument") options.perInstrument = true;
        else if (arg == "--notes") options.perInstrument = options.noteLines = true;
        else if (arg == "--threads") options.threads = juce::jmax (1, next().getIntValue());
        else if (arg == "--mode")
        {
            // Replaces the default list of three modes with a single one. A word other than midi
            // or zero selects the pitch-tracked mode.
            const auto mode = next();
            options.modes = { mode == "midi" ? Mode::midi : mode == "zero" ? Mode::zeroLatency : Mode::pitchTracked };
        }
        else if (arg == "--set")
        {
            // Splits at the first equals sign: sub_tracking_offset=-24 gives that id and the value
            // -24 in plain units. Whether the id exists is checked later, when
            // PluginRunner::create applies it to an instance.
            const auto assignment = next();
            options.overrides.push_back ({ assignment.upToFirstOccurrenceOf ("=", false, false), assignment.fromFirstOccurrenceOf ("=", false, false).getFloatValue() });
        }
        else
        {
            std::printf ("unknown argument %s\n", arg.toRawUTF8());
            return false;
        }
    }
    return true;
}

/** One instrument's phrase, played and measured on its own. */
struct Take
{
    // Points into the table behind families(), as does the instrument. Takes are matched to rows
    // by comparing this address, so both have to be built from the same table.
    const Family* family;
    const Instrument* instrument;
    std::vector<PlayedNote> notes;
    std::vector<float> dry;
    // Parallel to notes. A hit whose pitch could not be read holds 0, and the measurement leaves
    // such a note out.
    std::vector<double> playedHz; // per note: the played note, or the measured hit pitch
    Figures yin;
    Figures ideal;
    juce::String error;
};

/** One row of the table: a family, a preset, a mode; the instruments' figures added up. */
struct Row
{
    const Family* family;
    juce::String presetName; // empty: what a new instance loads
    Mode mode;
    juce::String loadedName;
    // Keyed by name, so the printed order is sorted and does not depend on which worker finishes
    // first.
    std::map<juce::String, Figures> perInstrument;
    Figures total;
    juce::String error;
};

// One take through one row's setup. Neither pointer owns anything: the rows sit behind unique_ptr,
// so a growing list does not move them, but the vector of takes must not grow once jobs point into
// it.
struct Job
{
    Row* row;
    const Take* take;
};

/** Runs a function on the message thread and waits for it (the main thread pumps messages). */
template <typename Function>
void onMessageThread (Function&& function)
{
    // The JUCE call accepts only a plain function and a void pointer, so the callable travels by
    // its address. That works because the call blocks until the function has run, so the caller's
    // local variables still exist.
    juce::MessageManager::getInstance()->callFunctionOnMessageThread (
        [] (void* f) -> void* { (*static_cast<Function*> (f))(); return nullptr; }, &function);
}

// Calls work(k) once for each k below count, on worker threads, while the calling thread
// dispatches messages. The caller has to be the message thread: work may use onMessageThread, and
// a plain join here would wait for workers that are themselves waiting for a message. Jobs finish
// in no fixed order.
template <typename Work>
void runInParallel (size_t count, int threads, Work&& work)
{
    // next hands out indices and finished counts completed work. Both are needed, because next
    // reaches count when the last job is taken, not when it is done. With 10 jobs and 4 threads,
    // each thread draws one index past the end, so next stops at 14 and finished at 10.
    std::atomic<size_t> next { 0 }, finished { 0 };
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&]
        {
            for (size_t k; (k = next++) < count;)
            {
                work (k);
                ++finished;
            }
        });

    // Messages run in slices of 20 ms, with the count checked between them. The join waits until
    // all work is done, when no worker needs the message thread any more.
    while (finished.load() < count)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    for (auto& worker : workers)
        worker.join();
}

std::vector<double> targetsFor (const Take& take, float offsetSemitones);

/** What a perfect sub would be: a sine on each note's target from its start to its end, at the
    note's input level, its phase running on from note to note. Read like the real sub, it shows
    how much of the figures the reading itself takes. */
std::vector<float> idealSub (const Take& take, const std::vector<double>& targets)
{
    // As long as the dry input, so that both are read at the same sample positions. Whatever lies
    // between the notes stays silent.
    std::vector<float> sub (take.dry.size(), 0.0f);
    auto phase = 0.0;
    for (size_t i = 0; i < take.notes.size(); ++i)
    {
        const auto from = (size_t) (take.notes[i].start * sampleRate);
        const auto to = std::min (sub.size(), (size_t) (measuredEnd (take.notes, i, take.family->drumHits) * sampleRate));
        // Leaves out a note without a target, and an empty span, which would divide by zero in the
        // amplitude below.
        if (targets[i] <= 0.0 || to <= from)
            continue;
        double squares = 0.0;
        for (auto n = from; n < to; ++n)
            squares += (double) take.dry[n] * take.dry[n];
        // A sine of amplitude A has a mean square of A * A / 2, so this gives it the RMS of the
        // dry note: an RMS of 0.1 needs an amplitude of 0.141.
        const auto amplitude = std::sqrt (2.0 * squares / (double) (to - from));
        for (auto n = from; n < to; ++n)
        {
            phase += 2.0 * 3.141592653589793 * targets[i] / sampleRate;
            sub[n] = (float) (amplitude * std::sin (phase));
        }
    }
    return sub;
}

// Shifts the played pitches by a number of semitones: 110 Hz at -12 becomes 55 Hz. An unread pitch
// stays 0 instead of being dropped, so the result keeps one entry per note.
std::vector<double> targetsFor (const Take& take, float offsetSemitones)
{
    std::vector<double> targets;
    for (const auto hz : take.playedHz)
        targets.push_back (hz > 0.0 ? hz * std::exp2 (offsetSemitones / 12.0) : 0.0);
    return targets;
}

// Runs one job on a worker: build an instance, render the take, compare the sub with its targets
// and store the figures in the row. Each job has its own instance, so the processing state left by
// one instrument does not reach the next.
void measure (Job job, const Options& options)
{
    auto& row = *job.row;
    const auto& take = *job.take;
    if (take.error.isNotEmpty())
    {
        row.error = take.error;
        return;
    }

    std::unique_ptr<AudioPluginAudioProcessor> processor;
    juce::String loaded, error;
    // Only creation and destruction go to the message thread. The rendering between them stays on
    // this worker, so several instances can render at the same time.
    onMessageThread ([&] { processor = PluginRunner::create ({ row.presetName, row.mode, options.overrides }, sampleRate, loaded, error); });
    if (processor == nullptr)
    {
        row.error = error;
        return;
    }

    // Read from the finished instance, so a preset or a --set that moves the sub moves the target
    // with it. At -24 semitones a note of 110 Hz is judged against 27.5 Hz.
    const auto offset = PluginRunner::subOffsetSemitones (*processor, row.mode);
    const auto sub = PluginRunner::render (*processor, take.dry, take.notes, row.mode, sampleRate);
    // The measurement needs only the rendered samples, so the instance is freed first and does not
    // take up memory while the tracker runs.
    onMessageThread ([&] { processor.reset(); });

    const auto figures = measureSub (sub, take.dry, take.notes, targetsFor (take, offset), sampleRate, take.family->drumHits, options.noteLines);
    // Static, so all jobs share it: jobs of one row run on different threads and insert into the
    // same map. It is taken after the slow work and held for the assignments only.
    static std::mutex lock;
    const std::scoped_lock guard (lock);
    row.loadedName = loaded;
    row.perInstrument[take.instrument->name] = figures;
}

// The reference lines pass withSub as false and lose the last two columns, since the dry reading
// fills in neither level nor clicks. The column widths repeat those of the header line in main and
// have to change together with them.
void printFigures (const char* family, const char* preset, const char* mode, const Figures& f, bool withSub)
{
    if (withSub)
        std::printf ("%-19s %-26s %-14s %6.1f %%  %6.0f ms  %4d/%-4d %6.1f %%  %6.1f dB  %5d\n", family, preset, mode, f.onTargetPercent(),
                     f.medianArrivalMs(), f.missedNotes, f.notes, f.octavePercent(), f.levelDb(), f.clicks);
    else
        std::printf ("%-19s %-26s %-14s %6.1f %%  %6.0f ms  %4d/%-4d %6.1f %%\n", family, preset, mode, f.onTargetPercent(),
                     f.medianArrivalMs(), f.missedNotes, f.notes, f.octavePercent());
}
/** The family's lines for a perfect sub and for the dry input read by YIN (and its notes, when asked for). */
void printReference (const std::vector<Take>& takes, const Family* family, const Options& options)
{
    // Pooled over the family's takes in the same way as a row's total, so the lines can be
    // compared with the rows above them.
    Figures ideal, reference;
    for (const auto& take : takes)
    {
        if (take.family == family)
        {
            ideal.add (take.ideal);
            reference.add (take.yin);
        }
    }
    printFigures ("", "(a perfect sub)", "", ideal, false);
    printFigures ("", "(YIN on the dry input)", "", reference, false);

    if (options.noteLines)
        for (const auto& take : takes)
            if (take.family == family)
                for (const auto& line : take.yin.noteLines)
                    std::printf ("      %s (dry) %s\n", take.instrument->name, line.toRawUTF8());
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parse (argc, argv, options))
        return 1;

    const auto began = std::chrono::steady_clock::now();
    // createTempFile only picks an unused name, so the folder itself still has to be made.
    const auto scratch = juce::File::createTempFile ("vandrelith-instruments");
    scratch.createDirectory();
    // Every instance keeps its presets and settings under this data root; the pack under test is its factory pack.
    ::setenv ("XDG_DATA_HOME", scratch.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    // The copy has to be in place before the first PluginRunner::create, which looks presets up in
    // the instance's own library.
    const auto installedPack = scratch.getChildFile ("data/ZORV Audio/presets/Vandrelith/Factory");
    installedPack.createDirectory();
    options.pack.copyDirectoryTo (installedPack);

    // Stays 0 when each row was measured, becomes 1 when a row reports an error and 2 when there
    // is no renderer.
    int status = 0;
    {
        // Makes this thread the message thread that runInParallel relies on. It goes out of scope
        // after the takes and rows and before the scratch folder is deleted.
        juce::ScopedJuceInitialiser_GUI juce;

        const auto renderer = FluidRenderer::find (scratch);
        if (! renderer)
        {
            std::printf ("The instruments come from fluidsynth and its General MIDI sound font, which are not installed:\n    %s\n",
                         FluidRenderer::installCommand);
            status = 2;
        }
        else
        {
            // The takes: every instrument of the chosen families, played once.
            // Each instrument's phrase has its own seed, so a run of one family plays what the whole run plays.
            std::vector<Take> takes;
            // Raised before use, for skipped instruments too: the first instrument of the table
            // plays seed 1001 and the second 1002, whatever --family selects.
            unsigned seed = 1000;
            for (const auto& family : families())
                for (const auto& instrument : family.instruments)
                    if (++seed; options.family.isEmpty() || juce::String (family.name).containsIgnoreCase (options.family))
                        takes.push_back ({ &family, &instrument, phraseFor (instrument, seed), {}, {}, {}, {}, {} });

            // The vector has its final size by now, so each worker fills its own element without a
            // lock.
            runInParallel (takes.size(), options.threads, [&] (size_t k)
            {
                auto& take = takes[k];
                // The index gives each take its own name, as several are rendered at once.
                take.dry = renderer->render (*take.instrument, take.notes, sampleRate, "take" + juce::String ((int) k), take.error);
                if (take.dry.empty())
                    return;
                // Adds 22050 zeros. The tracker's windows reach past the moment they read, and
                // without this tail those near the last note-off would run out of signal and count
                // as unpitched.
                take.dry.resize (take.dry.size() + (size_t) sampleRate / 2, 0.0f);
                // playedHz has to be complete before the two readings below, which take their
                // targets from it. A gliding or unpitched sound is measured, and the others follow
                // from their note numbers, such as 440 Hz for note 69.
                if (take.instrument->measuredPitch)
                    take.playedHz = measuredHitPitches (take.dry, take.notes, sampleRate);
                else
                    for (const auto& note : take.notes)
                        take.playedHz.push_back (juce::MidiMessage::getMidiNoteInHertz (note.note));
                take.yin = measureDryWithYin (take.dry, take.notes, take.playedHz, sampleRate, take.family->drumHits, options.noteLines);
                // The perfect sub sits one octave down in each family, while a row's target
                // follows the settings of its own instance.
                const auto octaveDown = targetsFor (take, -12.0f);
                take.ideal = measureSub (idealSub (take, octaveDown), take.dry, take.notes, octaveDown, sampleRate, take.family->drumHits);
            });

            // The rows: each family with its own preset; bass guitar and synth bass also as a new instance starts.
            juce::String firstPreset;
            {
                // An instance built without a preset name, only to learn which preset a new one
                // starts with. It is destroyed at the end of the if.
                juce::String error;
                if (auto instance = PluginRunner::create ({}, sampleRate, firstPreset, error); instance == nullptr)
                    firstPreset = {};
            }
            std::vector<std::unique_ptr<Row>> rows;
            for (const auto& family : families())
            {
                if (options.family.isNotEmpty() && ! juce::String (family.name).containsIgnoreCase (options.family))
                    continue;
                // A pack without the family's preset (an older one) is heard as a new instance starts.
                const auto ownPreset = juce::String (family.presetName);
                const auto hasOwn = options.pack.getChildFile (ownPreset + ".zorv").existsAsFile();
                // A --preset name applies to each chosen family. Otherwise the family's own preset
                // is used if the pack has it, and an empty name asks for whatever a new instance
                // loads.
                std::vector<juce::String> presets { options.preset.isNotEmpty() ? options.preset : hasOwn ? ownPreset : juce::String() };
                const auto familyName = juce::String (family.name);
                // Skipped when a new instance already starts with the family's own preset, as the
                // same setup would be measured twice.
                if (options.preset.isEmpty() && hasOwn && (familyName == "Bass guitar" || familyName == "Synth bass") && firstPreset != ownPreset)
                    presets.push_back ({});
                // One row for each preset and mode: two presets in three modes make six. Drum
                // families get no MIDI row, because their note numbers choose a drum.
                for (const auto& preset : presets)
                    for (const auto mode : options.modes)
                        if (! family.drumHits || mode != Mode::midi)
                            rows.push_back (std::make_unique<Row> (Row { &family, preset, mode, {}, {}, {}, {} }));
            }

            // Pairs each row with the takes of its family, so three rows and five instruments make
            // 15 jobs.
            std::vector<Job> jobs;
            for (auto& row : rows)
                for (const auto& take : takes)
                    if (take.family == row->family)
                        jobs.push_back ({ row.get(), &take });

            runInParallel (jobs.size(), options.threads, [&] (size_t k) { measure (jobs[k], options); });

            std::printf ("The sub layer on recorded instruments (General MIDI sound font at %d Hz), soloed and lined up by the reported latency.\n"
                         "5 ms frames, read by YIN (the same tracker on the sub as on the dry input). On target: frames from 60 ms into a note\n"
                         "until its end with the sub within 50 cents of the target octave and no more than 20 dB under the loud frames.\n"
                         "Arrival: median time from a note's start to its first 20 ms on target. Missed: notes never on target.\n"
                         "Octave: frames an octave off. Level: the sub against the input. Clicks: sudden steps in the sub.\n"
                         "A perfect sub (a sine on each target from each note's start to its end) shows what the reading itself costs.\n",
                         (int) sampleRate);
            for (const auto& [id, value] : options.overrides)
                std::printf ("Override: %s = %g\n", id.toRawUTF8(), (double) value);
            std::printf ("\n%-19s %-26s %-14s %8s  %9s  %9s %8s  %9s  %5s\n", "Family", "Preset", "Mode", "On target", "Arrival",
                         "Missed", "Octave", "Level", "Clicks");

            // The rows were built family by family, so a change of this pointer ends a block, and
            // the finished family's reference lines come first. The last family has no successor
            // and gets its lines after the loop.
            const Family* lastFamily = nullptr;
            for (auto& row : rows)
            {
                if (row->family != lastFamily)
                {
                    if (lastFamily != nullptr)
                    {
                        printReference (takes, lastFamily, options);
                        std::printf ("\n");
                    }
                    lastFamily = row->family;
                }

                // One failed instrument replaces the whole row with its message, as a total of the
                // others would cover fewer notes than the rows it is compared with.
                if (row->error.isNotEmpty())
                {
                    std::printf ("%-19s %-26s %-14s %s\n", row->family->name, row->presetName.toRawUTF8(), modeName (row->mode), row->error.toRawUTF8());
                    status = 1;
                    continue;
                }
                // Adds raw counts instead of averaging percentages, so an instrument with more
                // frames weighs more. The workers have been joined, so no lock is needed.
                for (const auto& [name, figures] : row->perInstrument)
                    row->total.add (figures);
                const auto label = row->presetName.isEmpty() ? "(new instance) " + row->loadedName : row->loadedName;
                // Cut to the column's 26 characters, because printf pads a short text but lets a
                // long one push the columns aside.
                printFigures (row->family->name, label.substring (0, 26).toRawUTF8(), modeName (row->mode), row->total, true);
                if (options.perInstrument)
                    for (const auto& [name, figures] : row->perInstrument)
                    {
                        printFigures ("", ("  " + name).toRawUTF8(), "", figures, true);
                        for (const auto& line : figures.noteLines)
                            std::printf ("      %s\n", line.toRawUTF8());
                    }
            }
            if (lastFamily != nullptr)
                printReference (takes, lastFamily, options);
        }
    }

    scratch.deleteRecursively();
    std::printf ("\n%.0f s\n", std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count());
    return status;
}
