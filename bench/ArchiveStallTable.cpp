/*
 * Times the longest message-thread block for exports, picture choices, imports and deletions, once
 * through the library's direct calls and once through the browser panel. Each browser figure is
 * the larger of the call that starts the work and the longest message dispatch that follows.
 * Dialogs are answered in code, so the panel's own paths run unattended. The sections share one
 * library under one temporary root and depend on their order: the pack exported first is also the
 * one that gets the pictures, and the imported packs are still installed when the deletions run.
 */
#include "ArchiveStallTable.h"

#include "BenchPackFiles.h"
#include "BenchPresetLibrary.h"

#include "presets/LibraryWorker.h"
#include "presets/PresetFileFormat.h"
#include "presets/PresetManager.h"
#include "presets/browser/BrowserFileDialog.h"
#include "presets/browser/PresetBrowserComponent.h"
#include "presets/browser/PresetBrowserImpl.h"

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{
namespace ppm = plain_preset_manager::presets;
namespace ui = plain_preset_manager::gui::presets;
using bench_presets::factoryPresets;
using bench_presets::packNamed;
using bench_presets::writeEntries;
using bench_presets::writeFile;
using bench_presets::writePack;

constexpr int presetsPerImportedPack = 7;
// The label of the export row spells this number out, so the two have to change together.
constexpr int presetsInExportedPack = 1000;

// This is wall time on the calling thread, so waiting for the disk or for a lock counts as much as
// computing does.
double stallMillisecondsOf (const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

/** The longest single dispatch of the message loop until the browser's background work is over,
    one dispatch at a time. */
double longestDispatchUntilDone (const ui::PresetBrowserComponent::Impl& panel)
{
    auto* messages = juce::MessageManager::getInstance();
    double longest = 0.0;
    // Either condition alone keeps the loop going, so a task whose worker has finished but which
    // the panel still shows is measured to its end. The zero limit lets messages be timed apart:
    // dispatches of 5 ms and 8 ms give 8, not 13.
    while (panel.tasks.isShowingAny() || ppm::LibraryWorker::isAnyBusy())
        longest = std::max (longest, stallMillisecondsOf ([messages] { messages->runDispatchLoopUntil (0); }));

    // What the last step posted (reports, the progress display closing) counts too.
    for (int i = 0; i < 50; ++i)
        longest = std::max (longest, stallMillisecondsOf ([messages] { messages->runDispatchLoopUntil (0); }));
    return longest;
}

/** Answers every file dialog of the browser at once with the files given. */
struct AnsweringDialogs
{
    struct Dialog : ui::BrowserFileDialog
    {
        explicit Dialog (const juce::Array<juce::File>& a) : answer (a) {}
        // The completion runs before launch returns, so what the panel does with the chosen files
        // straight away falls into the timing of the call that opened the dialog.
        void launch (const ui::FileDialogRequest&, Completion completion) override { completion (answer); }
        juce::Array<juce::File> answer;
    };

    // The lambda holds its own copy of the files, so the factory does not depend on the caller's
    // array. The factory that was replaced is kept for the destructor to put back, which means
    // nested objects must end in reverse order.
    explicit AnsweringDialogs (const juce::Array<juce::File>& files)
        : previous (ui::BrowserFileDialog::replaceFactory ([files] { return std::make_unique<Dialog> (files); }))
    {
    }
    ~AnsweringDialogs() { ui::BrowserFileDialog::replaceFactory (std::move (previous)); }

    ui::BrowserFileDialog::Factory previous;
};

/** Fine detail over smooth colour: what makes a picture expensive to code. */
juce::uint8 sample (int x, int y, int channel, std::minstd_rand& noise)
{
    // Integer gradients of a different slope per channel, plus noise of 0 to 23. For x = 34, y =
    // 10 and channel 1 that is 34 * 2 / 17 + 10 / 4 = 6, so the result lies between 6 and 29.
    // Larger sums wrap at 256 through the mask.
    return (juce::uint8) ((x * (channel + 1) / 17 + y / (channel + 3) + (int) (noise() % 24)) & 0xff);
}

juce::File writeArithmeticProgressiveJpeg (const juce::File& file, int side)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    // The error manager must be set before the compressor is created. Its standard handlers end
    // the process on a fatal error, which is why no call below has a result to check.
    info.err = jpeg_std_error (&errors);
    jpeg_create_compress (&info);

    // With a null buffer and a size of zero, libjpeg allocates the output itself and the caller
    // has to free it.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest (&info, &buffer, &size);
    info.image_width = (JDIMENSION) side;
    info.image_height = (JDIMENSION) side;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first. They also reset the
    // coding choices, so quality, arithmetic coding and progression have to follow.
    jpeg_set_defaults (&info);
    jpeg_set_quality (&info, 85, TRUE);
    info.arith_code = TRUE;
    jpeg_simple_progression (&info);
    jpeg_start_compress (&info, TRUE);

    // The fixed seed gives the same picture on each run, which keeps the timings comparable.
    std::minstd_rand noise (7);
    std::vector<JSAMPLE> row ((size_t) side * 3);
    // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own.
    while (info.next_scanline < info.image_height)
    {
        const auto y = (int) info.next_scanline;
        for (int x = 0; x < side; ++x)
            for (int c = 0; c < 3; ++c)
                row[(size_t) x * 3 + (size_t) c] = sample (x, y, c, noise);
        JSAMPROW rows[] { row.data() };
        jpeg_write_scanlines (&info, rows, 1);
    }
    // Finishing flushes the last data and stores the final buffer address and size; both may be
    // read only after this call.
    jpeg_finish_compress (&info);
    jpeg_destroy_compress (&info);

    file.replaceWithData (buffer, size);
    std::free (buffer);
    return file;
}

juce::File writeSixteenBitInterlacedPng (const juce::File& file, int side)
{
    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png_create_info_struct (png);
    auto* out = std::fopen (file.getFullPathName().toRawUTF8(), "wb");
    png_init_io (png, out);
    png_set_IHDR (png, info, (png_uint_32) side, (png_uint_32) side, 16, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7,
                  PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info (png, info);

    // Eight bytes per pixel: four channels of two bytes. Interlacing goes over the picture in
    // seven passes, so png_write_image needs all rows in memory at once, about 128 MB for a side
    // of 4096.
    std::vector<std::vector<png_byte>> rows ((size_t) side, std::vector<png_byte> ((size_t) side * 8));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < side; ++y)
    {
        for (int x = 0; x < side; ++x)
            for (int c = 0; c < 4; ++c)
            {
                // Smooth, so that the file stays small: what a 16-bit interlaced picture costs is its
                // passes over every pixel, whatever they hold.
                const auto value = c == 3 ? 0xffff : (x * 16 + y * 8 * (c + 1)) & 0xffff;
                // PNG stores 16-bit samples with the high byte first. At x = 100, y = 10 and c = 1
                // the value is 1600 + 160 = 1760, or 0x06e0, written as 06 and then e0.
                rows[(size_t) y][(size_t) (x * 4 + c) * 2] = (png_byte) (value >> 8);
                rows[(size_t) y][(size_t) (x * 4 + c) * 2 + 1] = (png_byte) value;
            }
        pointers.push_back (rows[(size_t) y].data());
    }
    png_write_image (png, pointers.data());
    png_write_end (png, nullptr);
    png_destroy_write_struct (&png, &info);
    // libpng does not own the stream it was given, so it is closed separately, after the last
    // write.
    std::fclose (out);
    return file;
}

void printRow (const char* what, double onTheMessageThread, double longestStall)
{
    std::printf ("  %-58s %9.1f ms   %9.1f ms\n", what, onTheMessageThread, longestStall);
}
} // namespace

int runArchiveStallTable (int packCount)
{
    const auto root = bench_presets::freshRoot ("vandrelith-archive-stalls-");
    root.createDirectory();
    // The options choose the file format, which the factory presets are read in.
    const auto options = bench_presets::pluginOptions (root);
    const auto templates = factoryPresets();

    // The first callback hands out an empty var and the second accepts whatever it is given, so
    // the library runs here without a plugin processor.
    auto library = std::make_unique<ppm::PresetManager> (options, [] { return juce::var(); }, [] (const juce::var&) { return true; });
    library->initialise();
    auto browserOwner = std::make_unique<ui::PresetBrowserComponent> (*library);
    auto& browser = *browserOwner;
    browser.setSize (1274, 1066);
    browser.setVisible (true);
    auto& panel = browser.getPanel();

    const auto presets = library->getOptions().presetsFolder;
    const auto archives = root.getChildFile ("archives");
    archives.createDirectory();

    std::printf ("Archive work and the message thread (%d archives of %d presets; a pack of %d presets)\n", packCount,
                 presetsPerImportedPack, presetsInExportedPack);
    std::printf ("  %-58s %12s   %12s\n", "", "before", "after");
    std::printf ("  %-58s %12s   %12s\n", "", "(all of it)", "(longest stall)");

    // Export: one large pack, to the same destination both ways.
    writePack (presets.getChildFile ("Large"), presetsInExportedPack, templates);
    // The preset files are written before this call. The pack must be listed from here on, because
    // packNamed gives null for an unlisted pack and its result is dereferenced below.
    library->createPack ("Large");
    const auto exported = root.getChildFile ("out/Large.zzorv");
    const auto exportBefore = stallMillisecondsOf ([&] { library->exportPackToArchive (*packNamed (*library, "Large"), exported); });
    double exportAfter = 0.0;
    {
        const AnsweringDialogs dialogs (juce::Array<juce::File> { exported });
        // The synchronous run left its archive here. Removing it outside the timed call lets both
        // exports start without a file at the destination.
        exported.deleteFile();
        exportAfter = stallMillisecondsOf ([&] { panel.exportPack (*packNamed (*library, "Large")); });
        exportAfter = std::max (exportAfter, longestDispatchUntilDone (panel));
    }
    printRow ("export a pack of 1000 presets", exportBefore, exportAfter);

    // Pictures: each chosen as the picture of a user pack, both ways, while the library is small: the
    // rescan that follows an install costs what the library's size makes it cost.
    const auto pictures = root.getChildFile ("pictures");
    pictures.createDirectory();
    struct Picture
    {
        const char* what;
        juce::File file;
    };
    // The pictures are coded while this array is built, so the cost of making them stays out of
    // the timings.
    const Picture chosen[] = {
        { "choose a 4096 x 4096 arithmetic-coded progressive JPEG", writeArithmeticProgressiveJpeg (pictures.getChildFile ("arithmetic.jpg"), 4096) },
        { "choose a 4096 x 4096 16-bit interlaced PNG", writeSixteenBitInterlacedPng (pictures.getChildFile ("deep.png"), 4096) },
    };
    for (const auto& picture : chosen)
    {
        const auto thumbnail = library->getThumbnailFolder().getChildFile (juce::String ("Large") + picture.file.getFileExtension());
        thumbnail.deleteFile();
        const auto chooseBefore = stallMillisecondsOf ([&] { library->setPackThumbnail (*packNamed (*library, "Large"), picture.file); });
        // Whether the file exists is the only sign used that the picture was accepted, so it is
        // read before the thumbnail is removed for the browser's turn. If it was refused, the
        // synchronous figure covers only the refusal.
        const auto installed = thumbnail.existsAsFile();
        thumbnail.deleteFile();
        library->reloadDatabase();

        double chooseAfter = 0.0;
        {
            const AnsweringDialogs dialogs (juce::Array<juce::File> { picture.file });
            chooseAfter = stallMillisecondsOf ([&] { panel.choosePackImage (*packNamed (*library, "Large")); });
            chooseAfter = std::max (chooseAfter, longestDispatchUntilDone (panel));
        }
        printRow (picture.what, chooseBefore, chooseAfter);
        if (! installed)
            std::printf ("    (the picture was refused: %.1f MB)\n", (double) picture.file.getSize() / (1024.0 * 1024.0));
    }

    // Import: the archives, made by exporting packs of a source library, into a library without them.
    juce::Array<juce::File> incoming;
    for (int p = 0; p < packCount; ++p)
    {
        const auto folder = presets.getChildFile ("Imported " + juce::String (p + 1).paddedLeft ('0', 4));
        writePack (folder, presetsPerImportedPack, templates);
        // The archive takes the folder's name, such as "Imported 0001", so that the file name
        // without its extension leads back to the pack in the export and removal below.
        incoming.add (archives.getChildFile (folder.getFileName() + ".zzorv"));
    }
    // One rescan lists all the new folders together; without it packNamed would not find them for
    // the export.
    library->reloadDatabase();
    for (int p = 0; p < packCount; ++p)
        library->exportPackToArchive (*packNamed (*library, incoming[p].getFileNameWithoutExtension()), incoming[p]);

    const auto removeImported = [&]
    {
        for (const auto& archive : incoming)
            presets.getChildFile (archive.getFileNameWithoutExtension()).deleteRecursively();
        library->reloadDatabase();
    };

    removeImported();
    const auto importBefore = stallMillisecondsOf ([&] { library->importPackArchives (incoming, {}); });
    // Kept as the reference for the browser's import, which should end with as many packs listed.
    const auto installedBefore = library->getPacks().size();

    removeImported();
    double importAfter = 0.0;
    {
        const AnsweringDialogs dialogs (incoming);
        importAfter = stallMillisecondsOf ([&] { panel.importPacks(); });
        importAfter = std::max (importAfter, longestDispatchUntilDone (panel));
    }
    printRow (("import " + std::to_string (packCount) + " archives of one pack each").c_str(), importBefore, importAfter);
    if (library->getPacks().size() != installedBefore)
        std::printf ("    (the import in the background listed %d packs, the synchronous one %d)\n", (int) library->getPacks().size(),
                     (int) installedBefore);

    // Pack deletions, each pack made twice: once deleted by the library's synchronous call, once by
    // the browser (the confirmation answered), which deletes it in the background.
    struct Deletion
    {
        const char* what;
        int presets;
        juce::int64 pictureBytes; // a picture in the pack folder, 0 for none
        int entries;              // further entries beside the presets
    };
    // The last column leaves out the presets and one more entry: 120002 - 1 - 2 gives 119999
    // further entries beside 2 presets.
    const Deletion deletions[] = {
        { "delete a pack of 3,001 presets and a 60 MB picture", 3001, 60 * 1024 * 1024, 0 },
        { "delete a pack of 49,001 entries", 1, 0, 49001 - 1 - 1 },
        { "delete a pack of 120,002 entries", 2, 0, 120002 - 1 - 2 },
    };
    for (const auto& deletion : deletions)
    {
        const auto make = [&]
        {
            const auto folder = presets.getChildFile ("Doomed");
            writePack (folder, deletion.presets, templates);
            if (deletion.pictureBytes > 0)
                writeFile (folder.getChildFile ("cover.png"), deletion.pictureBytes);
            writeEntries (folder, deletion.entries);
            library->createPack ("Doomed");
        };

        make();
        const auto deleteBefore = stallMillisecondsOf ([&] { library->deletePack (*packNamed (*library, "Doomed")); });
        // Read now, because the second make() brings the pack back and would hide a failed first
        // deletion. Both the listing and the folder must be gone.
        const auto goneBefore = packNamed (*library, "Doomed") == nullptr && ! presets.getChildFile ("Doomed").exists();

        make();
        // Asking and confirming are timed together, since both run on the message thread.
        auto deleteAfter = stallMillisecondsOf ([&]
        {
            panel.deletePack (*packNamed (*library, "Doomed"));
            panel.dialogPanel.confirm();
        });
        deleteAfter = std::max (deleteAfter, longestDispatchUntilDone (panel));
        printRow (deletion.what, deleteBefore, deleteAfter);
        if (! goneBefore || presets.getChildFile ("Doomed").exists() || packNamed (*library, "Doomed") != nullptr)
            std::printf ("    (the pack was not deleted)\n");
    }

    std::printf ("  (before: the whole operation ran on the message thread; after: the longest single message while\n"
                 "   the browser runs it in the background, its final rescan and list rebuild included)\n");

    // The browser was built on a reference to the library, so it goes first; the folder is deleted
    // once neither is left to use it.
    browserOwner.reset();
    library.reset();
    root.deleteRecursively();
    return 0;
}
