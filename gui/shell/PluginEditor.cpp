#include "gui/shell/PluginEditor.h"

#include "gui/shell/AudioSettingsDialog.h"
#include "gui/shell/EditorFactory.h"
#include "gui/shell/EditorSizeState.h"
#include "gui/shell/HostScaleFactor.h"
#include "gui/shell/OversizeRepaintGate.h"
#include "gui/toolkit/PaintTurns.h"
#include "processor/PluginParameters.h"
#include "processor/PluginProcessor.h"
#include "processor/UIState.h"

namespace
{
void resetToDefault (juce::RangedAudioParameter& parameter)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.getDefaultValue());
    parameter.endChangeGesture();
}

juce::Point<int> allowedSizeNear (int windowWidth, int windowHeight)
{
    using namespace vandrelith::EditorSizeRules;
    return outerSizeForContentWidth (contentSizeOfWindow (windowWidth, windowHeight).x);
}

/** The stand-alone application's window while it builds its first editor: then it is the only one. */
juce::TopLevelWindow* applicationWindowOf (AudioPluginAudioProcessor& processor)
{
    auto& desktop = juce::Desktop::getInstance();
    if (processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone || desktop.getNumComponents() != 1)
        return nullptr;
    return dynamic_cast<juce::TopLevelWindow*> (desktop.getComponent (0));
}

plain_preset_manager::presets::PresetManager& libraryOf (AudioPluginAudioProcessor& processor)
{
    // The processor builds its library in its constructor and keeps it for its lifetime.
    jassert (processor.presetManager != nullptr);
    return *processor.presetManager;
}
} // namespace

AudioPluginAudioProcessorEditor::AudioPluginAudioProcessorEditor (AudioPluginAudioProcessor& p)
    : juce::AudioProcessorEditor (&p),
      processorRef (p),
      uiState (p.uiState),
      mCompressionStyleLink (p.parameters, [&p] { return p.isLoadingState(); }, [this] { mStyleLinkFrames.markChanged(); }),
      mContext (vandrelith::makeContext (p, mLookAndFeel)),
      mFrame (*this, mFrameConstrainer, p.uiState),
      mMainView (mContext, libraryOf (p), p.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
{
    // The application's window would draw the framework's own title bar above the editor; the
    // system's title bar suits it better. A signal to quit closes the window as its close button does.
    if (auto* window = applicationWindowOf (p))
    {
        mStandaloneWindowShowing = std::make_unique<vandrelith::StandaloneWindowShowing> (*window);
        mStandaloneQuitSignals = std::make_unique<vandrelith::StandaloneQuitSignals> (*window);
    }

    mStyleLinkFrames.link = &mCompressionStyleLink;
    lastAudioSettingsRequest = static_cast<int> (uiState.get (vandrelith::UIState::SHOW_AUDIO_SETTINGS));
    uiState.tree.addListener (this);

    const auto minimum = vandrelith::EditorSizeRules::minimumWindowSize();
    const auto maximum = vandrelith::EditorSizeRules::maximumWindowSize();
    mFrameConstrainer.setSizeLimits (minimum.x, minimum.y, maximum.x, maximum.y);
    mFrameConstrainer.onResizeStart = [this]
    {
        if (! mFrame.contentHost.isBuffered)
        {
            mFrame.contentHost.isBuffered = true;
            mFrame.contentHost.setBufferedToImage (true);
        }
    };
    mFrameConstrainer.onResizeEnd = [this]
    {
        if (mFrame.contentHost.isBuffered)
        {
            mFrame.contentHost.isBuffered = false;
            mFrame.contentHost.setBufferedToImage (false);
            mFrame.contentHost.repaint();
        }
        storeEditorSizeInState();
    };
    mFrameConstrainer.keepsCurrentSize = [this] (juce::Point<int> proposed)
    {
        return mStandaloneWindowFit != nullptr && mStandaloneWindowFit->keepsEditorSize (proposed);
    };
    setConstrainer (&mFrameConstrainer);
    setResizable (false, false);
    setOpaque (false);

    // A host paints every open editor of the process on its one UI thread: ours waits its turn.
    setCachedComponentImage (new vandrelith::PaintTurns::Gate (*this));
    mContentShownWithWindow.attachToGate();

    addAndMakeVisible (mFrame);
    applyFrameAppearance();

    mFrame.onMetrics = [this] (const vandrelith::EditorFrameMetrics& metrics) { onFrameMetrics (metrics); };
    mFrame.contentHost.addAndMakeVisible (mMainView);

    applyEditorSizeFromState();
    mMainView.refreshAppearance();
    applyFrameAppearance();

    // A host puts the editor into a window it makes: the framework paints that whole as it makes it.
    if (p.wrapperType == juce::AudioProcessor::wrapperType_VST)
        mContentShownWithWindow.hideUntilFirstFrame();
}

AudioPluginAudioProcessorEditor::~AudioPluginAudioProcessorEditor()
{
    mAppearanceRefreshPending = false;
    mSizeUpdatePending = false;
    cancelPendingUpdate();

    if (static_cast<bool> (uiState.get (vandrelith::UIState::SETTINGS_MODAL_OPEN)))
        uiState.set (vandrelith::UIState::SETTINGS_MODAL_OPEN, false);

    mStandaloneQuitSignals.reset();
    mStandaloneWindowFit.reset();
    mStandaloneWindowShowing.reset();
    if (processorRef.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        vandrelith::closeStandaloneAudioSettings();
    uiState.tree.removeListener (this);
    mFrame.onMetrics = nullptr;
    mFrameConstrainer.onResizeStart = nullptr;
    mFrameConstrainer.onResizeEnd = nullptr;
    mFrameConstrainer.keepsCurrentSize = nullptr;
    setConstrainer (nullptr);
    removeAllChildren();
}

void AudioPluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Seen only while the content waits for the window's first frame (the opaque frame covers us
    // otherwise): the window keeps the colour the display filled it with until the first picture.
    g.fillAll (mLookAndFeel.getColours().windowBackground);
}

void AudioPluginAudioProcessorEditor::resized()
{
    // Under a host's scale the wrapper hands us its window's size taken back through the scale, and
    // after a scale change its former size taken back through the former scale; both are rounded up
    // and come a pixel larger now and then: each round trip would grow the editor.
    const juce::Point<int> size (getWidth(), getHeight());
    const auto kept = std::exchange (mSizeKeptThroughScaleChange, std::nullopt);
    if (! mApplyingSizeFromState && ! mFrameConstrainer.isResizing)
    {
        if (kept.has_value() && *kept != size)
        {
            setSize (kept->x, kept->y);
            return;
        }

        if (mOwnSize.has_value() && *mOwnSize != size && isOwnSizeAsTheHostShowsIt (*mOwnSize))
        {
            setSize (mOwnSize->x, mOwnSize->y);
            return;
        }
    }

    // A host may impose any size on the window (32000 x 32000 included): the window takes the nearest
    // size its rules allow (by the width) at once, before anything of it is laid out or painted at
    // the imposed size. The host's wrapper then asks the host for that size.
    if (! mApplyingSizeFromState && ! mFrameConstrainer.isResizing && getWidth() > 0 && getHeight() > 0)
    {
        const auto allowed = allowedSizeNear (getWidth(), getHeight());
        if (allowed != juce::Point<int> (getWidth(), getHeight()))
        {
            setSize (allowed.x, allowed.y); // lays the frame out, inside this call
            shrinkOversizedHostSide();
            return;
        }
    }

    mOwnSize = size;
    mFrame.setBounds (getLocalBounds());
}

bool AudioPluginAudioProcessorEditor::isOwnSizeAsTheHostShowsIt (juce::Point<int> ownSize) const
{
    auto* hostSide = getParentComponent();
    return hostSide != nullptr && ! getTransform().isIdentity()
        && hostSide->getLocalArea (this, juce::Rectangle<int> (ownSize.x, ownSize.y)) == hostSide->getLocalBounds();
}

void AudioPluginAudioProcessorEditor::setScaleFactor (float newScale)
{
    // The wrapper resizes the editor right after this call, refused factor or not.
    mSizeKeptThroughScaleChange = juce::Point<int> (getWidth(), getHeight());
    triggerAsyncUpdate();

    const auto usable = vandrelith::HostScaleFactor::usable (newScale);
    if (! usable.has_value())
    {
        juce::Logger::writeToLog ("Vandrelith: refused the host's scale factor " + juce::String (newScale)
                                  + "; the editor keeps its scale");
        return;
    }

    if (*usable != newScale)
        juce::Logger::writeToLog ("Vandrelith: the host's scale factor " + juce::String (newScale) + " is taken as "
                                  + juce::String (*usable));

    juce::AudioProcessorEditor::setScaleFactor (*usable);
}

void AudioPluginAudioProcessorEditor::parentHierarchyChanged()
{
    // Called as the window we sit in is made, before it is mapped, and again right after.
    mWindowBackground.apply (*this, mLookAndFeel.getColours().windowBackground);

    if (processorRef.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
    {
        fitStandaloneWindow();
        return;
    }

    // A VST2 host resizes the window of the framework's component around us, which repaints all of
    // itself at the host's size before we can take ours: its repaints are kept within our largest size.
    // That component owns the gate and outlives us.
    if (processorRef.wrapperType != juce::AudioProcessor::wrapperType_VST)
        return;

    if (auto* hostSide = getParentComponent(); hostSide != nullptr && hostSide->getCachedComponentImage() == nullptr)
        hostSide->setCachedComponentImage (
            new vandrelith::OversizeRepaintGate (*hostSide, vandrelith::EditorSizeRules::maximumWindowSize()));
}

void AudioPluginAudioProcessorEditor::fitStandaloneWindow()
{
    // The application's window is the framework's, sized by a window manager like any other: it
    // takes our rules once we sit in it, and lets go of them when we leave it.
    auto* topLevel = getTopLevelComponent();
    auto* window = topLevel != this ? dynamic_cast<juce::ResizableWindow*> (topLevel) : nullptr;

    if (mStandaloneWindowFit != nullptr && mStandaloneWindowFit->fits (window))
        return;

    mStandaloneWindowFit.reset();
    if (window != nullptr)
        mStandaloneWindowFit = std::make_unique<vandrelith::StandaloneWindowFit> (
            *window, *this, vandrelith::EditorSizeRules::minimumWindowSize(), vandrelith::EditorSizeRules::maximumWindowSize());
}

void AudioPluginAudioProcessorEditor::shrinkOversizedHostSide()
{
    // The host's window system keeps the framework's window around us at the host's size and asks
    // for all of it to be drawn, past what its software renderer can address at 32000 x 32000: that
    // window takes our size before its next paint. Sizes within our rules stay as the host made them.
    if (processorRef.wrapperType != juce::AudioProcessor::wrapperType_VST)
        return;

    auto* hostSide = getParentComponent();
    auto* window = hostSide != nullptr ? hostSide->getPeer() : nullptr;
    if (window == nullptr || &window->getComponent() != hostSide)
        return;

    // The window first: the component scales its repaints by the window's size over its own.
    const auto largest = vandrelith::EditorSizeRules::maximumWindowSize();
    const auto largestArea = hostSide->getLocalArea (this, juce::Rectangle<int> (largest.x, largest.y));
    if (! largestArea.contains (hostSide->getLocalBounds()))
    {
        const auto ours = hostSide->getLocalArea (this, getLocalBounds());
        window->setBounds (window->getBounds().withSize (ours.getRight(), ours.getBottom()), false);
    }
}

void AudioPluginAudioProcessorEditor::applyFrameAppearance()
{
    mFrame.setFrameColour (mLookAndFeel.getColours().windowBackground);
    mWindowBackground.apply (*this, mLookAndFeel.getColours().windowBackground);
    mFrame.setCornerResizerAppearance (static_cast<vandrelith::Theme> (mLookAndFeel.getTheme()),
                                       juce::Colour (mLookAndFeel.getPrefs().signatureArgb));
}

void AudioPluginAudioProcessorEditor::onFrameMetrics (const vandrelith::EditorFrameMetrics& metrics)
{
    // A changed scale also empties the font cache.
    mLookAndFeel.setUiScale (metrics.scale);
    mMainView.setBounds (0, 0, metrics.content.getWidth(), metrics.content.getHeight());

    if (! mFrameConstrainer.isResizing)
        storeEditorSizeInState();
}

void AudioPluginAudioProcessorEditor::applyEditorSizeFromState()
{
    const juce::ScopedValueSetter<bool> applying (mApplyingSizeFromState, true);
    const auto size = vandrelith::EditorSizeState::windowSizeFromState (uiState);
    setSize (size.x, size.y);
}

void AudioPluginAudioProcessorEditor::storeEditorSizeInState()
{
    if (mApplyingSizeFromState)
        return;

    const juce::ScopedValueSetter<bool> storing (mStoringSizeInState, true);
    vandrelith::EditorSizeState::storeWindowSize (uiState, getWidth(), getHeight());
}

void AudioPluginAudioProcessorEditor::scheduleAppearanceRefresh()
{
    if (mAppearanceRefreshPending)
        return;

    mAppearanceRefreshPending = true;
    juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<AudioPluginAudioProcessorEditor> (this),
                                      view = juce::Component::SafePointer<vandrelith::MainView> (&mMainView)]
    {
        if (editor == nullptr || view == nullptr)
            return;

        editor->mAppearanceRefreshPending = false;
        view->refreshAppearance();
        editor->applyFrameAppearance();
    });
}

void AudioPluginAudioProcessorEditor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    using vandrelith::UIState;

    if (tree != uiState.tree)
        return;

    if (property == UIState::RESET_TO_DEFAULT.key)
    {
        resetToDefaults();
    }
    else if (property == UIState::EDITOR_WIDTH.key || property == UIState::EDITOR_HEIGHT.key)
    {
        if (! mApplyingSizeFromState && ! mStoringSizeInState)
        {
            mSizeUpdatePending = true;
            triggerAsyncUpdate();
        }
    }
    else if (property == UIState::THEME.key || property == UIState::SIGNATURE_COLOUR.key)
    {
        scheduleAppearanceRefresh();
    }
    else if (property == UIState::SHOW_AUDIO_SETTINGS.key)
    {
        // A request, not a state: a restore that carries an older count opens nothing.
        const auto request = static_cast<int> (uiState.get (UIState::SHOW_AUDIO_SETTINGS));
        if (request > lastAudioSettingsRequest)
            juce::MessageManager::callAsync ([] { vandrelith::openStandaloneAudioSettings(); });
        lastAudioSettingsRequest = request;
    }
}

void AudioPluginAudioProcessorEditor::handleAsyncUpdate()
{
    mSizeKeptThroughScaleChange.reset();

    if (std::exchange (mSizeUpdatePending, false))
        applyEditorSizeFromState();
}

void AudioPluginAudioProcessorEditor::resetToDefaults()
{
    // One undo step of its own: an Undo right after never takes an earlier edit along.
    processorRef.undoManager.beginNewTransaction();

    {
        const auto quiet = processorRef.suppressDirty();

        for (auto* parameter : processorRef.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                resetToDefault (*ranged);

        for (const auto& id : PluginParameters::hiddenParameterList)
            if (auto* hidden = processorRef.hiddenParameters.getParameter (id))
                resetToDefault (*hidden);
    }

    if (auto* library = processorRef.presetManager.get())
    {
        library->reloadDatabase();
        // The scan keeps the preset loaded before; the defaults are no preset of the library, so
        // nothing stays current and the next preset is the first again.
        library->setCurrentPresetWithoutLoading (nullptr);
        library->setDirty (false);
    }

    uiState.set (vandrelith::UIState::CURRENT_PRESET_NAME, juce::String());
}

int AudioPluginAudioProcessorEditor::getControlParameterIndex (juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        const auto id = c->getComponentID();
        if (id.isEmpty())
            continue;

        if (auto* parameter = processorRef.parameters.getParameter (id))
            return parameter->getParameterIndex();
    }

    return -1;
}

juce::AudioProcessorEditor* vandrelith::createPluginEditor (AudioPluginAudioProcessor& processor)
{
    return new AudioPluginAudioProcessorEditor (processor);
}
