// Snapshot view of the preset browser, as the main view hosts it: its own 1274 by 1066 units drawn
// through the host's scaling transform, over the darkened editor.

#include "SnapshotViews.h"

#include "gui/toolkit/LookAndFeel.h"
#include "presets/browser/FloatingTooltip.h"
#include "presets/browser/PresetBrowserComponent.h"
#include "presets/browser/PresetBrowserImpl.h"
#include "processor/PluginProcessor.h"

namespace vandrelith::snapshot
{
namespace
{
namespace ppm = plain_preset_manager::presets;

/** Three packs of 40 presets in all, a few tagged, one with a picture of its own, and a preset
    loaded; written into the snapshot's own data root through the library. */
void fillLibrary (ppm::PresetManager& library)
{
    const juce::StringArray words { "Round", "Warm", "Chest", "Floor", "Growl", "Thump", "Wide", "Deep", "Soft", "Tight" };
    const struct { const char* pack; int count; } packs[] = { { "Deep Cuts", 14 }, { "Low End Theory", 13 }, { "Sub Stories", 13 } };

    // Runs on across the packs, so no two presets share a name: "Deep Cuts" takes "Round 1" to
    // "Floor 14", and "Low End Theory" goes on at "Growl 15", as 14 % 10 picks the fifth word.
    auto number = 0;
    for (const auto& pack : packs)
    {
        const auto folder = library.getOptions().presetsFolder.getChildFile (pack.pack);
        folder.createDirectory();
        for (int i = 0; i < pack.count; ++i, ++number)
        {
            const auto name = words[number % words.size()] + " " + juce::String (number + 1);
            library.writePresetFile (folder.getChildFile (name + library.getOptions().extension), library.createPresetObject (name), true);
        }
    }
    // The lookups below go through the library's pack list, so the files just written have to be
    // read in first.
    library.reloadDatabase();

    // A picture of our own for one pack: amber rings on a dark ground.
    const auto picture = library.getOptions().settingsFolder.getChildFile ("snapshot-picture.png");
    {
        juce::Image image (juce::Image::RGB, 512, 512, true);
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF2A1A0C), 0, 0, juce::Colour (0xFF0A0806), 512, 512, false));
        g.fillAll();
        // The rings share the centre 256, 256: each is inset 30 more than the last, from a width
        // of 392 at 60 to one of 92 at 210. The alpha rises inwards from 0.15 to 0.75.
        for (int ring = 0; ring < 6; ++ring)
        {
            g.setColour (juce::Colour (0xFFF2A03D).withAlpha (0.15f + 0.12f * (float) ring));
            g.drawEllipse (juce::Rectangle<float> (60.0f + 30.0f * (float) ring, 60.0f + 30.0f * (float) ring,
                                                   392.0f - 60.0f * (float) ring, 392.0f - 60.0f * (float) ring), 6.0f);
        }
        // The stream closes at the end of this scope, so the whole picture is on disk before
        // setPackThumbnail() gets its path.
        juce::FileOutputStream out (picture);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // Gives a pointer into the library's own list, or null when no pack has the name, and then the
    // caller leaves its step out. Each use looks the pack up anew rather than hold the pointer
    // across calls that change the library.
    const auto findPack = [&library] (const juce::String& name) -> const ppm::PackInfo*
    {
        for (const auto& pack : library.getPacks())
            if (pack.name == name)
                return &pack;
        return nullptr;
    };
    if (const auto* pack = findPack ("Low End Theory"))
        library.setPackThumbnail (*pack, picture);

    // The index counts from zero in the pack's preset list. The highest used is 4, well inside the
    // 13 or more presets written above.
    const struct { const char* pack; int index; ppm::PresetColourTag tag; } tags[] = {
        { "Deep Cuts", 1, ppm::PresetColourTag::red },
        { "Low End Theory", 2, ppm::PresetColourTag::yellow },
        { "Low End Theory", 4, ppm::PresetColourTag::orange },
    };
    for (const auto& tag : tags)
        if (const auto* pack = findPack (tag.pack))
            library.setPresetColourTag (pack->presets[(size_t) tag.index], tag.tag);

    // BrowserOverEditor reveals whichever preset is current, so one has to be loaded before the
    // view is built. Index 3 lies between the tagged presets 2 and 4.
    if (const auto* pack = findPack ("Low End Theory"))
        library.loadPreset (pack->presets[3]);
}

// Brings the browser to the state to be pictured within its constructor: place and size it, reveal
// the loaded preset, let the caller's step change the panel, then paint once and wait for the
// pictures. The library must be filled beforehand, since the constructor reads the current preset
// and the packs from it.
class BrowserOverEditor : public juce::Component
{
public:
    using Prepare = std::function<void (plain_preset_manager::gui::presets::PresetBrowserComponent::Impl&)>;

    explicit BrowserOverEditor (Environment& env, Prepare prepare = {})
        : backdrop (env.lookAndFeel.getColours().windowBackground.interpolatedWith (juce::Colours::black, 0.55f)),
          browser (*env.processor.presetManager)
    {
        // As the main view places it: its own units, scaled by the UI scale times 0.6.
        const auto scale = env.scale * 0.6f;
        // The bounds stay in the browser's own units and the transform does the scaling, so its
        // layout is the same at every UI scale.
        browser.setBounds (0, 0, 1274, 1066);
        browser.setTransform (juce::AffineTransform::scale (scale));
        addAndMakeVisible (browser);
        // The component itself has no transform and needs the scaled size: at a UI scale of 1 it
        // is 764 by 640, rounded from 764.4 by 639.6.
        setSize (juce::roundToInt (1274.0f * scale), juce::roundToInt (1066.0f * scale));

        auto& library = *env.processor.presetManager;
        if (const auto* current = library.getCurrentPreset())
        {
            const auto& packs = library.getPacks();
            // The pack index is checked before use; one outside the list gives an empty folder
            // path, and the preset is then revealed by its id and file alone.
            const auto packFolder = juce::isPositiveAndBelow (current->packIndex, (int) packs.size())
                                        ? packs[(size_t) current->packIndex].folder.getFullPathName()
                                        : juce::String();
            browser.revealPresetReference (current->presetId, current->file.getFullPathName(), packFolder);
        }

        // Comes after the reveal and before the first frame, so whatever it opens on the panel is
        // part of that frame too. The plain views pass no step, which leaves the function empty.
        if (prepare != nullptr)
            prepare (browser.getPanel());

        // Pictures are decoded off the message thread once first drawn; the snapshot shows them decoded.
        juce::Image firstFrame (juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics g (firstFrame);
        // This frame is thrown away: painting it is what asks for the pictures, and without it
        // there would be no decoding to wait for. The size must be set by now, as the image takes
        // its own from it.
        paintEntireComponent (g, true);
        browser.getPanel().pictures.waitForDecoding();
    }

    void paint (juce::Graphics& g) override { g.fillAll (backdrop); }

private:
    // The window background taken 55% of the way to black. It is worked out once, so a later
    // change of theme does not reach it.
    juce::Colour backdrop;
    plain_preset_manager::gui::presets::PresetBrowserComponent browser;
};

/** Every tooltip of the browser at the width it shows at, one under the other, drawn through the
    same scaling as the browser. */
class BrowserTooltips : public juce::Component
{
public:
    // Stacks the tooltips in an unscaled column and sizes this component to the scaled column. It
    // needs no presets, since texts and widths come from the tooltip table.
    explicit BrowserTooltips (Environment& env)
        : backdrop (env.lookAndFeel.getColours().windowBackground.interpolatedWith (juce::Colours::black, 0.55f))
    {
        namespace ui = plain_preset_manager::gui::presets;
        const char* ids[] = { "presetFakeShop", "presetLefty", "presetRighty", "presetFilterByC", "presetRandomB",
                              "presetSaveB", "presetDeleteB", "presetImportB", "presetCreateB", "presetEditPack",
                              "presetSignleColour", "goto", "eye" };
        constexpr int margin = 16, gap = 10;
        auto y = margin, widest = 0;
        // An id without an entry in the table is passed over and takes no room in the column.
        for (const auto* id : ids)
            if (const auto* entry = ui::findTooltipEntry (id))
            {
                auto& tooltip = *tooltips.add (new ui::FloatingTooltip());
                tooltip.setText (entry->text);
                tooltip.setBounds (margin, y, tooltip.widthFor (entry->text, entry->width), ui::FloatingTooltip::height);
                column.addAndMakeVisible (tooltip);
                // Leaves y one gap below the last tooltip, which the column's height takes off
                // again. Two tooltips of height h end at y = 16 + 2h + 20, and the column is 2h +
                // 42 high: two margins, both tooltips and one gap.
                y += ui::FloatingTooltip::height + gap;
                widest = juce::jmax (widest, tooltip.getWidth());
            }

        const auto scale = env.scale * 0.6f;
        column.setBounds (0, 0, widest + 2 * margin, y - gap + margin);
        // One transform on the column scales the tooltips with it, so their bounds above stay in
        // design units. A column 300 wide at a UI scale of 2 is drawn 360 wide.
        column.setTransform (juce::AffineTransform::scale (scale));
        addAndMakeVisible (column);
        setSize (juce::roundToInt ((float) column.getWidth() * scale), juce::roundToInt ((float) column.getHeight() * scale));
    }

    void paint (juce::Graphics& g) override { g.fillAll (backdrop); }

private:
    juce::Colour backdrop;
    juce::Component column;
    // Owns the tooltips, which column holds merely as children. Declared after column, so they are
    // deleted while their parent still exists.
    juce::OwnedArray<plain_preset_manager::gui::presets::FloatingTooltip> tooltips;
};

/** A pack and presets with names a disk or an archive may bring: line breaks, control and format
    characters, a name of a mebibyte; one of them loaded. */
void addHostileNames (ppm::PresetManager& library)
{
    const auto folder = library.getOptions().presetsFolder.getChildFile (juce::String::fromUTF8 ("A line\nbreak \xe2\x80\xae" "kcap"));
    folder.createDirectory();
    // The literals are split after \x07 and \x1b because a hex escape takes in every hex digit
    // that follows: joined up, the "e" of "escape" and of "end" would become part of the number.
    // The last name is 15 characters repeated 70000 times, 1050000 in all, just over a mebibyte.
    const juce::String names[] = {
        "First line\nsecond line",
        juce::String::fromUTF8 ("\xe2\x80\xae" "Reversed\xe2\x80\xac name"),
        "Tab\tbell\x07" "escape\x1b" "end",
        juce::String::repeatedString ("Very long name ", 70000),
    };
    // The files are named by number and the odd text goes into the preset object, so a file
    // system's limits on names do not apply to it. The folder above does carry its odd name on
    // disk.
    for (int i = 0; i < (int) std::size (names); ++i)
        library.writePresetFile (folder.getChildFile ("Hostile " + juce::String (i) + library.getOptions().extension),
                                 library.createPresetObject (names[i]), true);
    library.reloadDatabase();

    // The pack is matched by folder and must hold all four presets. If it does not, nothing is
    // loaded here and the preset that was current before stays so.
    for (const auto& pack : library.getPacks())
        if (pack.folder == folder && pack.presets.size() == std::size (names))
            library.loadPreset (pack.presets.front());
}

/** Packs and presets named in Japanese, Chinese, Korean and fullwidth letters, which the browser's
    font lacks; one of them loaded. */
void addScriptNames (ppm::PresetManager& library)
{
    // Wide literals, which juce::String converts; the compiler has to read this source in the
    // encoding it is saved in for the letters to survive.
    const struct
    {
        const wchar_t* pack;
        const wchar_t* presets[3];
    } packs[] = {
        { L"夜のベース", { L"深いサブ音", L"重低音パック", L"やわらかい床" } },
        { L"低音重击", { L"温暖底鼓", L"深沉贝斯", L"宽广低频" } },
        { L"깊은 베이스", { L"따뜻한 킥", L"낮은 소리", L"넓은 바닥" } },
        { L"ＷＩＤＥ ＢＡＳＳ", { L"ＤＥＥＰ ＳＵＢ", L"ＬＯＷ ＥＮＤ", L"ＲＯＵＮＤ ８０８" } },
    };
    for (const auto& pack : packs)
    {
        const auto folder = library.getOptions().presetsFolder.getChildFile (juce::String (pack.pack));
        folder.createDirectory();
        // Unlike the hostile names, these serve as file names as well as preset names, so the disk
        // must be able to hold them.
        for (const auto* name : pack.presets)
            library.writePresetFile (folder.getChildFile (juce::String (name) + library.getOptions().extension),
                                     library.createPresetObject (juce::String (name)), true);
    }
    library.reloadDatabase();

    // Looks for the first pack of the table by name. The check for presets comes before front(),
    // which must not be called on an empty list.
    for (const auto& pack : library.getPacks())
        if (pack.name == juce::String (packs[0].pack) && ! pack.presets.empty())
            library.loadPreset (pack.presets.front());
}

// The library is filled before the view is made, because the view's constructor reads the loaded
// preset and paints its first frame at once.
const Registration browserView { "browser", "the preset browser over the darkened editor, on 3 packs and 40 presets",
                                 [] (Environment& env) -> std::unique_ptr<juce::Component>
                                 {
                                     fillLibrary (*env.processor.presetManager);
                                     return std::make_unique<BrowserOverEditor> (env);
                                 } };

const Registration hostileNamesView { "browser-names", "the preset browser with hostile pack and preset names, one of them loaded",
                                      [] (Environment& env) -> std::unique_ptr<juce::Component>
                                      {
                                          // The hostile names come second: both functions load a
                                          // preset, and the one loaded last is the one the browser
                                          // reveals.
                                          fillLibrary (*env.processor.presetManager);
                                          addHostileNames (*env.processor.presetManager);
                                          return std::make_unique<BrowserOverEditor> (env);
                                      } };
const Registration scriptNamesView { "browser-scripts", "the preset browser with pack and preset names in Japanese, Chinese, Korean and fullwidth letters",
                                     [] (Environment& env) -> std::unique_ptr<juce::Component>
                                     {
                                         fillLibrary (*env.processor.presetManager);
                                         // Last for the same reason, so that the Japanese pack's
                                         // preset takes over from the one fillLibrary() loaded.
                                         addScriptNames (*env.processor.presetManager);
                                         return std::make_unique<BrowserOverEditor> (env);
                                     } };

/** The browser while a task of the pack runs in the background, as far on as given. */
std::unique_ptr<juce::Component> browserWithTask (Environment& env, const juce::String& title, ppm::TaskProgress::Stage stage, int done,
                                                  int total, bool pastStopping, const juce::String& packName = "Low End Theory")
{
    fillLibrary (*env.processor.presetManager);
    return std::make_unique<BrowserOverEditor> (env, [=] (auto& panel)
    {
        // No task runs behind this progress: its values are set once by hand and stand still, so
        // the picture does not depend on timing. The panel gets a shared pointer, as this
        // function's own goes when the step ends.
        const auto progress = std::make_shared<ppm::TaskProgress>();
        progress->enter (stage, total);
        progress->done = done;
        // Committed before the panel sees it, so the first frame already shows a task that is past
        // stopping.
        if (pastStopping)
            progress->commit();
        panel.showTask (title, progress, packName);
    });
}

/** A name as wide as names come: 60 wide letters. */
const juce::String wideName = juce::String::repeatedString ("W", 60);

// 13 of 40 puts the progress at about a third.
const Registration progressView { "browser-progress", "the preset browser while it exports a pack in the background",
                                  [] (Environment& env)
                                  { return browserWithTask (env, "Export preset pack", ppm::TaskProgress::Stage::exporting, 13, 40, false); } };

const Registration deletionView { "browser-deleting", "the preset browser while it removes a deleted pack's files, too far on to stop",
                                  [] (Environment& env)
                                  {
                                      // 81234 of 120002 is about two thirds, with counts of five
                                      // and six digits to fit into the text.
                                      return browserWithTask (env, "Delete pack Low End Theory", ppm::TaskProgress::Stage::deleting, 81234,
                                                              120002, true);
                                  } };

const Registration progressNamesView { "browser-progress-names", "the export of a pack named with 60 CJK characters under way",
                                       [] (Environment& env)
                                       {
                                           // The literal is 18 bytes for six characters of three
                                           // bytes each, and ten repeats give the 60. The name
                                           // goes to the panel alone; the library has no pack
                                           // called this.
                                           return browserWithTask (env, "Export preset pack", ppm::TaskProgress::Stage::exporting, 2000, 4096, false,
                                                                   juce::String::repeatedString (juce::String::fromUTF8 ("\xe9\x87\x8d\xe4\xbd\x8e\xe9\x9f\xb3\xe3\x83\x91\xe3\x83\x83\xe3\x82\xaf"), 10));
                                       } };

const Registration overwriteNamesView { "browser-overwrite-names", "the question before saving over a preset named with 60 wide letters",
                                        [] (Environment& env) -> std::unique_ptr<juce::Component>
                                        {
                                            auto& library = *env.processor.presetManager;
                                            fillLibrary (library);
                                            const auto folder = library.getOptions().presetsFolder.getChildFile ("Deep Cuts");
                                            // Saving asks its question when the name is taken, so
                                            // a preset of that name is written to the same folder
                                            // first and the database reloaded.
                                            library.writePresetFile (folder.getChildFile (wideName + library.getOptions().extension),
                                                                     library.createPresetObject (wideName), true);
                                            library.reloadDatabase();
                                            // The folder is captured by value, so the step holds
                                            // its own copy; wideName is at namespace scope and
                                            // needs no capture.
                                            return std::make_unique<BrowserOverEditor> (env, [folder] (auto& panel)
                                                                                        { panel.savePresetWithOverwriteCheck (wideName, folder); });
                                        } };

const Registration tooltipsView { "browser-tooltips", "every tooltip of the preset browser at the width it shows at",
                                  [] (Environment& env) -> std::unique_ptr<juce::Component>
                                  { return std::make_unique<BrowserTooltips> (env); } };
} // namespace
} // namespace vandrelith::snapshot
