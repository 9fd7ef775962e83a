/*
 * Turns the font bytes compiled into the binary into typefaces, once per process, with the
 * system's default standing in for a face that cannot be used. One static SharedFaces holds the
 * results: shared() fills it on the caller's thread, or blocks while the thread started by
 * loadInBackground() is doing so. Two once-flags limit the loading and the thread start to one run
 * each, and a mutex guards the thread object. load() works on the face it is given and leaves
 * SharedFaces alone.
 */
#include "gui/toolkit/EmbeddedTypefaces.h"

#include "gui/toolkit/FontData.h"
#include "presets/browser/FallbackTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace vandrelith
{
namespace
{
    EmbeddedTypefaces::Face face (const char* name, const char* data, int size)
    {
        // A negative size becomes 0, which holdsUsableFace refuses; cast directly, -1 would turn
        // into a huge size_t and the parser would read far past the data.
        return { name, data, (size_t) juce::jmax (0, size) };
    }

    /** The framework's own loader dereferences a face it failed to open, so every face is first
        opened here: it must parse and carry a character map the framework can select. */
    bool holdsUsableFace (const void* data, size_t size)
    {
        if (data == nullptr || size == 0)
            return false;

        // A library instance of this call's own, so threads checking faces at the same time share
        // no FreeType state.
        FT_Library library = nullptr;
        if (FT_Init_FreeType (&library) != 0)
            return false;

        FT_Face face = nullptr;
        const auto opened = FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &face) == 0;
        const auto usable = opened && face->num_glyphs > 0 && face->num_charmaps > 0;

        // The face goes before its library: FT_Done_FreeType also destroys the faces still open in
        // it, so in the other order this one would be freed twice.
        if (opened)
            FT_Done_Face (face);
        FT_Done_FreeType (library);
        return usable;
    }

    void logFallbackOnce (const char* name)
    {
        static std::mutex lock;
        static std::set<std::string> logged;

        const std::scoped_lock guard (lock);
        // insert reports true only for a name not yet in the set, so a repeated failure of one
        // face stays silent.
        if (logged.insert (name).second)
            juce::Logger::writeToLog ("Vandrelith: the embedded font " + juce::String (name)
                                      + " could not be loaded; the default typeface stands in for it");
    }

/** The faces of the process, and the thread that may be loading them. */
struct SharedFaces
{
    // A std::thread destroyed while still joinable ends the process through std::terminate, hence
    // the join first.
    ~SharedFaces() { waitForLoader(); }

    void waitForLoader()
    {
        // Held through the join, so a second caller also returns only once the thread has ended.
        // The loader never takes this mutex, so it cannot deadlock. With no thread started, or one
        // already joined, there is nothing to wait for.
        const std::scoped_lock guard (joining);
        if (loader.joinable())
            loader.join();
    }

    void loadOnce()
    {
        std::call_once (loaded, [this]
        {
            for (size_t slot = 0; slot < faces.size(); ++slot)
                faces[slot] = EmbeddedTypefaces::load (EmbeddedTypefaces::faces()[slot]);
            // The framework's default face too, which its own widgets (a text editor's caret, say) ask for.
            juce::Font::getDefaultTypefaceForFont (juce::Font (12.0f));
        });
    }

    std::once_flag loaded, started;
    EmbeddedTypefaces::Loaded faces;
    std::mutex joining;
    std::thread loader;
};

SharedFaces& sharedFaces()
{
    static SharedFaces shared;
    return shared;
}
}

const EmbeddedTypefaces::Loaded& EmbeddedTypefaces::shared()
{
    auto& shared = sharedFaces();
    shared.loadOnce();
    return shared.faces;
}

void EmbeddedTypefaces::loadInBackground()
{
    auto& shared = sharedFaces();
    // If shared() has already loaded the faces, the new thread finds the loaded flag set and ends
    // at once.
    std::call_once (shared.started, [&shared]
    {
        // Held until loader is assigned, so waitForLoader cannot look at the thread object halfway
        // through.
        const std::scoped_lock guard (shared.joining);
        shared.loader = std::thread ([&shared] { shared.loadOnce(); });
    });
}

void EmbeddedTypefaces::waitForBackgroundLoad() { sharedFaces().waitForLoader(); }

const std::array<EmbeddedTypefaces::Face, EmbeddedTypefaces::numFaces>& EmbeddedTypefaces::faces()
{
    using namespace FontData;
    // A face's position here is its index in Loaded, so a reordered row changes which typeface a
    // slot gives.
    static const std::array<Face, numFaces> table {
        face ("Inter-Regular.otf", InterRegular_otf, InterRegular_otfSize),
        face ("Inter_18pt-Medium.ttf", Inter_18ptMedium_ttf, Inter_18ptMedium_ttfSize),
        face ("Inter-SemiBold.otf", InterSemiBold_otf, InterSemiBold_otfSize),
        face ("Inter-Bold.otf", InterBold_otf, InterBold_otfSize),
        face ("Inter-ExtraBold.otf", InterExtraBold_otf, InterExtraBold_otfSize),
        face ("JetBrainsMono-Regular.ttf", JetBrainsMonoRegular_ttf, JetBrainsMonoRegular_ttfSize),
        face ("JetBrainsMono-Medium.ttf", JetBrainsMonoMedium_ttf, JetBrainsMonoMedium_ttfSize),
        face ("JetBrainsMono-SemiBold.ttf", JetBrainsMonoSemiBold_ttf, JetBrainsMonoSemiBold_ttfSize),
        face ("JetBrainsMono-Bold.ttf", JetBrainsMonoBold_ttf, JetBrainsMonoBold_ttfSize),
        face ("JetBrainsMono-ExtraBold.ttf", JetBrainsMonoExtraBold_ttf, JetBrainsMonoExtraBold_ttfSize),
        face ("Cousine-Regular.ttf", CousineRegular_ttf, CousineRegular_ttfSize),
        face ("Cousine-Bold.ttf", CousineBold_ttf, CousineBold_ttfSize),
        face ("BricolageGrotesque-SemiBold.ttf", BricolageGrotesqueSemiBold_ttf, BricolageGrotesqueSemiBold_ttfSize),
    };
    return table;
}

juce::Typeface::Ptr EmbeddedTypefaces::load (const Face& face)
{
    if (holdsUsableFace (face.data, face.size))
    {
        auto typeface = juce::Typeface::createSystemTypefaceFor (face.data, face.size);
        if (typeface != nullptr && typeface->getName().isNotEmpty())
            return plain_preset_manager::gui::presets::FallbackTypeface::wrap (typeface, face.data, face.size);
    }

    logFallbackOnce (face.name);
    return juce::Font::getDefaultTypefaceForFont (juce::Font (12.0f));
}
} // namespace vandrelith
