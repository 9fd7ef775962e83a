// vandrelith_snapshot: renders one view of the editor into a PNG, on a real processor that has just
// played a signal. The views come from the registrations of SnapshotViews.h.

#include "SignalPlayer.h"
#include "SnapshotOptions.h"
#include "SnapshotViews.h"

#include "gui/toolkit/Component.h"
#include "gui/toolkit/HueTransform.h"
#include "gui/toolkit/Icons.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/UiClock.h"
#include "processor/ParameterHelpers.h"
#include "processor/PluginProcessor.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

namespace vandrelith::snapshot
{
namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr double settleMilliseconds = 1000.0; // longer than every animation and fade of the editor

    /** The plug-in writes its INIT preset and settings at start-up: a snapshot gets a data root of its
        own, so it neither changes nor depends on the user's. */
    struct TemporaryDataHome
    {
        TemporaryDataHome()
        {
            // mkdtemp writes the final name over the X characters, so the pattern has to be a
            // writable array. If it fails, folder stays empty, the environment is left as it was
            // and the destructor removes nothing.
            char pattern[] = "/tmp/vandrelith-snapshot-XXXXXX";
            if (const auto* made = ::mkdtemp (pattern))
            {
                folder = made;
                ::setenv ("XDG_DATA_HOME", made, 1);
            }
        }

        ~TemporaryDataHome()
        {
            // With an error code remove_all reports a failure instead of throwing out of the
            // destructor.
            std::error_code ignored;
            if (! folder.empty())
                std::filesystem::remove_all (folder, ignored);
        }

        std::filesystem::path folder;
    };

    // Looks through the visible and the hidden parameters; null means that neither tree holds the
    // id.
    juce::RangedAudioParameter* findParameter (AudioPluginAudioProcessor& processor, const juce::String& id)
    {
        auto* tree = ParameterHelpers::treeHolding (id, processor.parameters, processor.hiddenParameters);
        return tree != nullptr ? tree->getParameter (id) : nullptr;
    }

    bool applyParameterValues (AudioPluginAudioProcessor& processor, const Options& options, juce::String& error)
    {
        // Values are applied in command-line order, so the last one wins for a repeated id. An
        // unknown id stops the loop, with the earlier values already set.
        for (const auto& [id, text] : options.parameterValues)
        {
            auto* parameter = findParameter (processor, id);
            if (parameter == nullptr)
            {
                error = "no parameter has the id '" + id + "'";
                return false;
            }

            const auto& range = parameter->getNormalisableRange();
            // The text is a plain value, clamped to the range and then normalised for the host
            // call. In a linear range from 0 to 4, a 9 becomes 4 and is sent as 1.0.
            const auto plain = juce::jlimit (range.start, range.end, text.getFloatValue());
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
            parameter->endChangeGesture();
        }
        return true;
    }

    /** The text as a value of the property's own type (the type of its default). */
    juce::var typedValue (const UIProperty& property, const juce::String& text)
    {
        // The default value decides how the text is read: for a switch "1", "true" and "on" mean
        // true and all else false, while a property of another type than those tested keeps the
        // text.
        const auto& model = property.defaultValue;
        if (model.isBool())
            return text == "1" || text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("on");
        if (model.isInt() || model.isInt64())
            return text.getIntValue();
        if (model.isDouble())
            return text.getDoubleValue();
        return text;
    }

    bool applyUiValues (UIState& uiState, const Options& options, juce::String& error)
    {
        for (const auto& [key, text] : options.uiValues)
        {
            const UIProperty* match = nullptr;
            for (const auto* property : UIState::allProperties())
                if (property->key.toString() == key)
                    match = property;

            // The search needs the exact key, including upper and lower case.
            if (match == nullptr)
            {
                error = "no UI-state property is called '" + key + "'";
                return false;
            }

            uiState.set (*match, typedValue (*match, text));
        }
        return true;
    }

    bool writePng (const juce::Image& image, const juce::File& file, juce::String& error)
    {
        file.getParentDirectory().createDirectory();
        // FileOutputStream appends to an existing file, so an old snapshot has to go first or the
        // new image would land behind its data.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;
        if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        {
            error = "cannot write " + file.getFullPathName();
            return false;
        }
        return true;
    }

    int fail (const juce::String& message)
    {
        std::cerr << "vandrelith_snapshot: " << message << "\n";
        return 1;
    }

    // The order is the point of this function: processor, parameters and UI state first, then the
    // signal, then the view, so the view is built on a processor that already has something to
    // show. Each failure returns 1 through fail.
    int render (const Options& options)
    {
        // Looked up first, so a mistyped name fails before a processor is built.
        const auto* entry = findView (options.view);
        if (entry == nullptr)
            return fail ("no view is called '" + options.view + "' (--list prints the names)");

        ManualUiClock clock; // before everything that animates
        Icons::ScopedCacheLifetime iconCaches;
        juce::String error;

        std::unique_ptr<AudioPluginAudioProcessor> processor (static_cast<AudioPluginAudioProcessor*> (createPluginFilter()));
        // prepareToPlay does not store the rate and block size in the base class; this call does,
        // so the processor can already ask for them while it prepares.
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        processor->setNonRealtime (true); // every pitch frame is waited for: the detected pitch is the same every run

        if (! applyParameterValues (*processor, options, error))
            return fail (error);

        auto& uiState = processor->uiState;
        // Theme and signature colour come before the --ui values, so a --ui entry for the same
        // property replaces them in the UI state.
        uiState.set (UIState::THEME, options.theme);
        uiState.set (UIState::SIGNATURE_COLOUR, HueTransform::argbToHexString (options.signatureArgb));
        if (! applyUiValues (uiState, options, error))
            return fail (error);

        if (! SignalPlayer::play (*processor, options, sampleRate, blockSize, error))
            return fail (error);

        // The analysers run on threads of their own: let them take in the last blocks.
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        clock.advance (1.0);

        LookAndFeel lookAndFeel;
        // Scale and colours have to be in place before the view is built, since builders such as
        // FrameView read them in their constructors.
        lookAndFeel.setUiScale (options.scale);
        lookAndFeel.applyPrefs ({ options.theme, options.signatureArgb });
        auto context = makeContext (*processor, lookAndFeel);
        Environment environment { *processor, context, lookAndFeel, options.scale, static_cast<Theme> (options.theme) };

        auto view = entry->build (environment);
        // An image needs a width and height above zero, so an unsized view is refused here.
        if (view == nullptr || view->getWidth() <= 0 || view->getHeight() <= 0)
            return fail ("the view '" + options.view + "' has no size");

        // A view that derives directly from juce::Component, such as FrameView, skips this step.
        if (auto* themed = dynamic_cast<vandrelith::Component*> (view.get()))
            themed->setTheme (environment.theme);

        // Comes after the theme change, so that a fade started by it has run out before painting.
        clock.advance (settleMilliseconds);

        // The image starts out transparent, so whatever the view leaves unpainted stays
        // transparent in the PNG.
        juce::Image image (juce::Image::ARGB, view->getWidth(), view->getHeight(), true);
        {
            // The inner scope ends the drawing context before the image is encoded.
            juce::Graphics g (image);
            view->paintEntireComponent (g, true);
        }

        // The view refers to the processor and its UI state, so it goes first. Messages still
        // waiting are delivered while the processor exists.
        view.reset();
        processor->releaseResources();
        ManualUiClock::dispatchPendingMessages();

        if (! writePng (image, options.out, error))
            return fail (error);

        std::cout << options.out.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
        return 0;
    }
}
} // namespace vandrelith::snapshot

int main (int argc, char** argv)
{
    using namespace vandrelith::snapshot;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    const auto options = Options::parse (arguments, error);
    // A faulty command line returns 2, which sets it apart from the 1 of a failed rendering.
    if (! options.has_value() || arguments.isEmpty())
    {
        std::cerr << (error.isNotEmpty() ? "vandrelith_snapshot: " + error + "\n" : juce::String()) << Options::usage();
        return 2;
    }

    // The list needs neither a processor nor a data folder, so it is printed before either is set
    // up.
    if (options->list)
    {
        for (const auto& entry : registeredViews())
            std::cout << entry.name << "\t" << entry.description << "\n";
        return 0;
    }

    // Has to exist before the processor reads its data folder. Declared ahead of the JUCE
    // initialiser, it is also destroyed after it, so the folder is removed only once JUCE has shut
    // down.
    const TemporaryDataHome dataHome;
    juce::ScopedJuceInitialiser_GUI juce;
    return render (*options);
}
