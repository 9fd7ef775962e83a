// What an open editor costs in a host: the same host plays audio in real time for a while with the
// editor closed, then as long with it open and idled at a host's usual rate, and the process's
// processor time of the two runs is compared. Runs under an X display (xvfb-run -a).

#include "tests/host/EditorHostWindow.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int idleRateHz = 60;

double cpuSeconds (clockid_t clock)
{
    timespec now {};
    ::clock_gettime (clock, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1e-9;
}

/** Plays a bass line (a 55 Hz sawtooth and its fifth, moving every half second) in real-time blocks
    on a thread of its own, as a host's audio thread does. */
class RealTimeAudio
{
public:
    explicit RealTimeAudio (VstHost& host)
        : thread ([this, &host]
          {
              std::vector<std::vector<float>> block (2, std::vector<float> ((size_t) blockSize));
              const auto blockDuration = std::chrono::microseconds ((long long) (1e6 * blockSize / sampleRate));
              auto deadline = std::chrono::steady_clock::now();
              double phase = 0.0;
              long long sample = 0;

              while (! stopping.load())
              {
                  for (int i = 0; i < blockSize; ++i, ++sample)
                  {
                      const auto hz = (sample / (long long) (sampleRate / 2)) % 2 == 0 ? 55.0 : 82.5;
                      phase = std::fmod (phase + hz / sampleRate, 1.0);
                      block[0][(size_t) i] = block[1][(size_t) i] = (float) (0.25 * (2.0 * phase - 1.0));
                  }
                  host.process (block);

                  deadline += blockDuration;
                  std::this_thread::sleep_until (deadline);
              }
          })
    {
    }

    ~RealTimeAudio()
    {
        stopping = true;
        thread.join();
    }

private:
    std::atomic<bool> stopping { false };
    std::thread thread;
};

struct CpuShare
{
    double process = 0.0; // percent of one core, all threads
    double thisThread = 0.0;
};

/** The shares of one core that the process and the calling thread used while `run` ran. */
template <typename Run>
CpuShare cpuShareOf (Run&& run)
{
    const auto processBefore = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
    const auto threadBefore = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
    const auto wallBefore = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
    return { 100.0 * (cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - processBefore) / wall.count(),
             100.0 * (cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - threadBefore) / wall.count() };
}
} // namespace

int main (int argc, char** argv)
{
    int seconds = 10;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::max (1, std::atoi (argv[++i]));
        else
        {
            std::fprintf (stderr, "usage: %s [--seconds N]   (under an X display, e.g. xvfb-run -a)\n", argv[0]);
            return 2;
        }
    }

    // Every instance writes its INIT preset at start-up: keep that out of the real home.
    char pattern[] = "/tmp/vandrelith-editor-bench-XXXXXX";
    if (::mkdtemp (pattern) == nullptr)
        return 1;
    ::setenv ("XDG_DATA_HOME", pattern, 1);

    CpuShare withoutEditor, withEditor;
    try
    {
        VstHost host (VANDRELITH_PLUGIN_PATH);
        host.start (sampleRate, blockSize);
        EditorHostWindow editor (host, idleRateHz);
        RealTimeAudio audio (host);

        std::this_thread::sleep_for (std::chrono::seconds (1)); // the engine settles on the signal
        withoutEditor = cpuShareOf ([&] { std::this_thread::sleep_for (std::chrono::seconds (seconds)); });

        if (! editor.open())
            throw std::runtime_error ("the plug-in did not open its editor");
        editor.idleFor (1000); // opening and the first paints are not the cost of an open editor
        withEditor = cpuShareOf ([&] { editor.idleFor (seconds * 1000); });
        editor.close();
    }
    catch (const std::exception& error)
    {
        std::fprintf (stderr, "%s\n", error.what());
        std::filesystem::remove_all (pattern);
        return 1;
    }
    std::filesystem::remove_all (pattern);

    std::printf ("Open editor in a VST2 host: %g kHz, %d-sample blocks in real time, editor idled at %d Hz, %d s each\n",
                 sampleRate / 1000.0, blockSize, idleRateHz, seconds);
    std::printf ("  audio, editor closed   %6.2f %% of one core (whole process)\n", withoutEditor.process);
    std::printf ("  audio, editor open     %6.2f %% of one core (whole process)\n", withEditor.process);
    std::printf ("  the open editor adds   %6.2f %% of one core   (goal: under 8 %%)\n", withEditor.process - withoutEditor.process);
    std::printf ("  the host's editor thread (idle calls: the editor's timers and painting) %.2f %% of one core\n",
                 withEditor.thisThread);
    return 0;
}
