// Opening the preset browser on a large library: building both lists from the library and painting
// the first frame, with and without pack pictures on disk; and the longest the message thread stops
// while the browser first opens on a library whose every pack has a big picture.
#include "BenchPresetLibrary.h"
#include "ResidentMemory.h"
#include "presets/browser/PresetBrowserComponent.h"
#include "presets/browser/PresetBrowserImpl.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <unistd.h>

namespace
{
namespace ppm = plain_preset_manager::presets;
namespace ui = plain_preset_manager::gui::presets;

/** Packs of presets; optionally each pack with its own 512-pixel picture. */
struct BrowserBenchLibrary
{
    BrowserBenchLibrary (int numPacks, int presetsPerPack, bool withPictures)
        : root (bench_presets::freshRoot ("vandrelith-browser-bench-")), options (bench_presets::pluginOptions (root))
    {
        juce::MemoryBlock png;
        if (withPictures)
        {
            juce::Image picture (juce::Image::RGB, 512, 512, false);
            juce::Graphics g (picture);
            g.setGradientFill (juce::ColourGradient (juce::Colours::darkslategrey, 0, 0, juce::Colours::black, 512, 512, false));
            g.fillAll();
            juce::MemoryOutputStream out (png, false);
            juce::PNGImageFormat().writeImageToStream (picture, out);
        }

        const auto thumbnails = options.settingsFolder.getChildFile ("thumbnails");
        thumbnails.createDirectory();
        for (int p = 0; p < numPacks; ++p)
        {
            const auto packName = "Pack " + juce::String (p);
            for (int i = 0; i < presetsPerPack; ++i)
                bench_presets::writePreset (options.presetsFolder.getChildFile (packName).getChildFile ("Preset " + juce::String (i) + ".zorv"),
                                            "Preset " + juce::String (p * presetsPerPack + i));
            if (withPictures)
                thumbnails.getChildFile (packName + ".png").replaceWithData (png.getData(), png.getSize());
        }

        manager = std::make_unique<ppm::PresetManager> (options, [] { return juce::var(); }, [] (const juce::var&) { return true; });
        manager->initialise();
    }

    ~BrowserBenchLibrary()
    {
        manager.reset();
        root.deleteRecursively();
    }

    juce::File root;
    ppm::PresetManager::Options options;
    std::unique_ptr<ppm::PresetManager> manager;
};

/** Builds the browser, lays it out at the host's size, points it at a preset in the middle of the
    library and paints the first frame. */
void openAndPaint (ppm::PresetManager& manager, juce::Image& frame)
{
    ui::PresetBrowserComponent browser (manager);
    browser.setSize (1274, 1066);
    const auto& middle = manager.getPacks()[manager.getPacks().size() / 2].presets.front();
    browser.revealPresetReference (middle.presetId, middle.file.getFullPathName(), {});
    browser.setVisible (true);

    juce::Graphics g (frame);
    browser.paintEntireComponent (g, true);
}

void BM_PresetBrowserOpen (benchmark::State& state)
{
    BrowserBenchLibrary library (100, 20, state.range (0) != 0);
    juce::Image frame (juce::Image::ARGB, 1274, 1066, true);

    for (auto _ : state)
        openAndPaint (*library.manager, frame);

    state.counters["presets"] = 2000;
}
BENCHMARK (BM_PresetBrowserOpen)->ArgName ("pictures")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

void BM_PresetBrowserListRebuild (benchmark::State& state)
{
    BrowserBenchLibrary library (100, 20, false);
    ui::PresetBrowserComponent browser (*library.manager);
    browser.setSize (1274, 1066);

    for (auto _ : state)
        browser.getPanel().rebuildFilteredData();
}
BENCHMARK (BM_PresetBrowserListRebuild)->Unit (benchmark::kMillisecond);

//==============================================================================
/** 5,000 presets in 200 packs, each pack with a picture of its own: hard links to one file, so the
    library takes the disk space of one picture but every pack's picture is read on its own. */
struct BigPictureLibrary
{
    // The 8192-pixel picture is over the largest size the reader takes: its row measures how quickly
    // 200 such pictures are refused at their headers (the default picture shows), not a decode.
    enum Kind { jpeg4096, png4096, jpeg8192refused };

    explicit BigPictureLibrary (Kind kind)
        : root (bench_presets::freshRoot ("vandrelith-picture-bench-")), options (bench_presets::pluginOptions (root))
    {
        const auto large = kind == jpeg8192refused;
        juce::Image picture (juce::Image::RGB, large ? 8192 : 4096, large ? 6144 : 3072, false);
        {
            juce::Graphics g (picture);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF2A1A0C), 0, 0, juce::Colour (0xFFF2A03D),
                                                     (float) picture.getWidth(), (float) picture.getHeight(), false));
            g.fillAll();
        }

        const auto extension = kind == png4096 ? ".png" : ".jpg";
        const auto original = root.getChildFile (juce::String ("picture") + extension);
        root.createDirectory();
        {
            juce::FileOutputStream out (original);
            if (kind == png4096)
                juce::PNGImageFormat().writeImageToStream (picture, out);
            else
                juce::JPEGImageFormat().writeImageToStream (picture, out);
        }
        pictureBytes = original.getSize();

        const auto thumbnails = options.settingsFolder.getChildFile ("thumbnails");
        thumbnails.createDirectory();
        for (int p = 0; p < 200; ++p)
        {
            const auto packName = "Pack " + juce::String (p);
            for (int i = 0; i < 25; ++i)
                bench_presets::writePreset (options.presetsFolder.getChildFile (packName).getChildFile ("Preset " + juce::String (i) + ".zorv"),
                                            "Preset " + juce::String (p * 25 + i));
            ::link (original.getFullPathName().toRawUTF8(), thumbnails.getChildFile (packName + extension).getFullPathName().toRawUTF8());
        }

        manager = std::make_unique<ppm::PresetManager> (options, [] { return juce::var(); }, [] (const juce::var&) { return true; });
        manager->initialise();
    }

    ~BigPictureLibrary()
    {
        manager.reset();
        root.deleteRecursively();
    }

    juce::File root;
    ppm::PresetManager::Options options;
    std::unique_ptr<ppm::PresetManager> manager;
    juce::int64 pictureBytes = 0;
};

/** The first open as the editor does it at its largest size (UI scale 1.3), then the message thread
    going on while the pictures that show are decoded: it idles, takes in what arrived and paints.
    Prints the longest of those steps (the open itself included), the open alone, the time until
    every picture that shows has arrived, and the process's resident memory with the browser open. */
void BM_PresetBrowserFirstOpenWithBigPictures (benchmark::State& state)
{
    const auto kind = static_cast<BigPictureLibrary::Kind> (state.range (0));
    BigPictureLibrary library (kind);
    constexpr float hostScale = 1.3f * 0.6f;
    juce::Image frame (juce::Image::ARGB, 994, 832, true);

    using Clock = std::chrono::steady_clock;
    const auto millisecondsSince = [] (Clock::time_point start) { return std::chrono::duration<double, std::milli> (Clock::now() - start).count(); };
    const auto paint = [&] (ui::PresetBrowserComponent& browser)
    {
        juce::Graphics g (frame);
        g.addTransform (juce::AffineTransform::scale (hostScale));
        browser.paintEntireComponent (g, true);
    };

    double longestStall = 0, firstOpen = 0, picturesShown = 0;
    long residentKib = 0;
    int decoded = 0;

    for (auto _ : state)
    {
        const auto opening = Clock::now();
        auto browser = std::make_unique<ui::PresetBrowserComponent> (*library.manager);
        browser->setSize (1274, 1066);
        const auto& middle = library.manager->getPacks()[library.manager->getPacks().size() / 2].presets.front();
        browser->revealPresetReference (middle.presetId, middle.file.getFullPathName(), {});
        browser->setVisible (true);
        paint (*browser);
        firstOpen = millisecondsSince (opening);
        longestStall = firstOpen;

        auto& pictures = browser->getPanel().pictures;
        pictures.onPicturesArrived = nullptr; // the repaint below stands for the one it would ask for
        while (pictures.isDecoding())
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
            const auto step = Clock::now();
            pictures.startDecoding();
            pictures.takeDecoded();
            paint (*browser);
            longestStall = juce::jmax (longestStall, millisecondsSince (step));
        }
        picturesShown = millisecondsSince (opening);
        residentKib = resident_kib();
        decoded = pictures.getNumDecoded();

        browser.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    state.counters["longest_stall_ms"] = longestStall;
    state.counters["first_open_ms"] = firstOpen;
    state.counters["pictures_shown_ms"] = picturesShown;
    state.counters["decoded"] = decoded;
    state.counters["resident_MB"] = (double) residentKib / 1024.0;
    state.counters["picture_MB"] = (double) library.pictureBytes / (1024.0 * 1024.0);
}
BENCHMARK (BM_PresetBrowserFirstOpenWithBigPictures)
    ->ArgName ("jpeg4096_png4096_jpeg8192refused")->Arg (BigPictureLibrary::jpeg4096)->Arg (BigPictureLibrary::png4096)->Arg (BigPictureLibrary::jpeg8192refused)
    ->Iterations (3)->Unit (benchmark::kMillisecond);

/** What the picture thread does for one large picture: read, decode, and keep a card's and a header
    row's part at UI scale 1.3. */
void BM_PackPictureDecode (benchmark::State& state)
{
    const auto png = state.range (0) == 1;
    const auto root = bench_presets::freshRoot ("vandrelith-picture-decode-bench-");
    root.createDirectory();
    const auto file = root.getChildFile (png ? "picture.png" : "picture.jpg");
    {
        juce::Image picture (juce::Image::RGB, 4096, 3072, false);
        juce::Graphics g (picture);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF2A1A0C), 0, 0, juce::Colour (0xFFF2A03D), 4096, 3072, false));
        g.fillAll();
        juce::FileOutputStream out (file);
        if (png)
            juce::PNGImageFormat().writeImageToStream (picture, out);
        else
            juce::JPEGImageFormat().writeImageToStream (picture, out);
    }

    const ui::PackPictureDecoder::Job job { file, 1, { juce::Point<int> (114, 114), juce::Point<int> (542, 35) } };
    for (auto _ : state)
        benchmark::DoNotOptimize (ui::PackPictureDecoder::decode (job));

    root.deleteRecursively();
}
BENCHMARK (BM_PackPictureDecode)->ArgName ("jpeg_png")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
} // namespace
