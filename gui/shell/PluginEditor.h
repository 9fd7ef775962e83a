#pragma once

#include "gui/shell/ContentShownWithWindow.h"
#include "gui/shell/EditorFrame.h"
#include "gui/shell/EditorFrameConstrainer.h"
#include "gui/shell/MainView.h"
#include "gui/shell/QueuedWindowEvents.h"
#include "gui/shell/StandaloneQuitSignals.h"
#include "gui/shell/StandaloneWindowFit.h"
#include "gui/shell/StandaloneWindowShowing.h"
#include "gui/shell/WindowBackground.h"
#include "gui/toolkit/Context.h"
#include "gui/toolkit/FrameUpdates.h"
#include "gui/toolkit/LookAndFeel.h"
#include "processor/CompressionStyleLink.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

class AudioPluginAudioProcessor;

/** The plug-in's editor window: the frame with its resizers around the main view, on one
    look-and-feel and one context. It turns three kinds of UI-state change into window work: a reset
    of every parameter to its default, a new window size (one asynchronous resize per burst) and a
    new theme or signature colour (one posted refresh per burst). While it is open, choosing a
    compression style writes that style's compressor settings. Message thread only. */
class AudioPluginAudioProcessorEditor : public juce::AudioProcessorEditor,
                                        private juce::ValueTree::Listener,
                                        private juce::AsyncUpdater
{
public:
    explicit AudioPluginAudioProcessorEditor (AudioPluginAudioProcessor&);
    ~AudioPluginAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;

    /** The host's content scale: a factor that is not finite or not positive is refused, any other
        is clamped to what displays use; the editor's own size stays as it was. */
    void setScaleFactor (float newScale) override;

    /** The host parameter behind a control (its own or an ancestor's component ID), or -1. */
    int getControlParameterIndex (juce::Component&) override;

    /** Sets the window size from "editorWidth" and "editorHeight". */
    void applyEditorSizeFromState();

    /** Writes the content size of the current window into "editorWidth" and "editorHeight". */
    void storeEditorSizeInState();

    /** Posts one appearance refresh (several calls before it runs give one). */
    void scheduleAppearanceRefresh();

    vandrelith::MainView& getMainView() noexcept { return mMainView; }
    vandrelith::EditorFrame& getFrame() noexcept { return mFrame; }
    vandrelith::LookAndFeel& getVandrelithLookAndFeel() noexcept { return mLookAndFeel; }

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void handleAsyncUpdate() override;

    void resetToDefaults();
    void applyFrameAppearance();
    void shrinkOversizedHostSide();
    void fitStandaloneWindow();
    bool isOwnSizeAsTheHostShowsIt (juce::Point<int> ownSize) const;
    void onFrameMetrics (const vandrelith::EditorFrameMetrics&);

    AudioPluginAudioProcessor& processorRef;
    vandrelith::UIState& uiState;

    /** Runs the style link's pending changes on the frame after a change (automation posts nothing). */
    struct StyleLinkFrames : vandrelith::FrameUpdates::Client
    {
        void updateForFrame() override
        {
            if (link != nullptr)
                link->applyPendingChanges();
        }

        vandrelith::CompressionStyleLink* link = nullptr;
    };

    // Built first and destroyed last: it stays idle while the processor writes a state or a preset,
    // whose stored compressor values stand.
    StyleLinkFrames mStyleLinkFrames;
    vandrelith::CompressionStyleLink mCompressionStyleLink;
    vandrelith::LookAndFeel mLookAndFeel;
    vandrelith::Context mContext;
    vandrelith::EditorFrameConstrainer mFrameConstrainer;
    vandrelith::EditorFrame mFrame;
    vandrelith::MainView mMainView;

    bool mAppearanceRefreshPending = false;
    bool mSizeUpdatePending = false;
    bool mApplyingSizeFromState = false;
    bool mStoringSizeInState = false;
    // The editor's own size while the host's wrapper follows a scale change with a size of its own
    // making (rounded up through the old and the new scale); one asynchronous update long at most.
    std::optional<juce::Point<int>> mSizeKeptThroughScaleChange;
    // The size the editor last settled at; a host's window of that size scaled gives it back.
    std::optional<juce::Point<int>> mOwnSize;

    // In the stand-alone application: its window's title bar and first showing, the window kept
    // around the editor, and its quit on a signal.
    std::unique_ptr<vandrelith::StandaloneWindowShowing> mStandaloneWindowShowing;
    std::unique_ptr<vandrelith::StandaloneWindowFit> mStandaloneWindowFit;
    std::unique_ptr<vandrelith::StandaloneQuitSignals> mStandaloneQuitSignals;
    vandrelith::ContentShownWithWindow mContentShownWithWindow { *this, mFrame };
    vandrelith::QueuedWindowEvents mQueuedWindowEvents { *this };
    vandrelith::WindowBackground mWindowBackground;
    int lastAudioSettingsRequest = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPluginAudioProcessorEditor)
};
