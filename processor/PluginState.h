#pragma once

#include "processor/UIState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace vandrelith
{
/** The plug-in's persistent state as trees: copies of the live parameter and UI-state trees for the
    host's chunk and for presets, and the one routine that writes such a tree back. A restore may run
    on any thread; the UI properties it carries wait for the message thread (the tree's listeners are
    views), and a copy made meanwhile already holds them, so a save sees a restore whole or not at all. */
class PluginState
{
public:
    static inline const juce::String pluginVersion { "1.0.2" };
    static inline const juce::Identifier hiddenStateType { "HPARAMS" };

    /** wakeMessageThread is called, on the restoring thread, when UI properties wait for the message
        thread; the owner then calls applyDeferredUiProperties there. */
    PluginState (juce::AudioProcessorValueTreeState& parameters,
                 juce::AudioProcessorValueTreeState& hiddenParameters,
                 UIState& uiState,
                 std::function<void()> wakeMessageThread);

    /** Marks a state or preset apply for its length ("applyingState" and "loadingState"), so the
        parameter changes it makes mark nothing dirty and the compression-style link lets them stand.
        Applies from a host thread and the message thread may overlap: the marks count depth, and the
        lock lets one apply finish before another starts or a copy is taken. */
    class ScopedApplication
    {
    public:
        explicit ScopedApplication (PluginState& state);
        ~ScopedApplication();

    private:
        PluginState& state;
        const juce::ScopedLock lock;

        JUCE_DECLARE_NON_COPYABLE (ScopedApplication)
    };

    /** Marks only "applyingState" for its length: parameter changes mark no preset dirty, and
        everything else follows them as usual. Any thread; scopes may nest and overlap. */
    class ScopedDirtySuppression
    {
    public:
        explicit ScopedDirtySuppression (PluginState& state) noexcept;
        ~ScopedDirtySuppression();

    private:
        PluginState& state;

        JUCE_DECLARE_NON_COPYABLE (ScopedDirtySuppression)
    };

    /** A state or preset apply, or a dirty suppression, is under way: changes mark nothing dirty. */
    bool isApplying() const noexcept { return applyingState.load() != 0; }

    /** A state or preset tree is being written; the compression-style link stays idle meanwhile. */
    bool isLoading() const noexcept { return loadingState.load() != 0; }

    /** Cached "inOutLock" (preset loads keep the input and output gain while it is on). The
        message thread writes it from the UI-state tree; any thread reads it. */
    void setInOutLock (bool locked) noexcept { inOutLock.store (locked, std::memory_order_relaxed); }
    bool getInOutLock() const noexcept { return inOutLock.load (std::memory_order_relaxed); }

    /** Writes a state tree into both parameter trees and the UI-state tree; presetLoad selects the
        preset rules (keep-list, preset UI filter), otherwise a host chunk restores everything. The
        caller marks the apply (ScopedApplication) when its changes must not count as edits. */
    void apply (const juce::ValueTree& tree, bool presetLoad);

    /** The state as the host's chunk holds it: the kept UI properties and the plug-in version. */
    juce::ValueTree copyForChunk();

    /** The state as presets store it: no MIDI-input switch, only the preset UI properties. */
    juce::ValueTree copyForPreset();

    /** Message thread: the UI properties a restore on another thread left waiting. */
    void applyDeferredUiProperties();

    /** Writes a parameter's stored "value" straight into its tree child, without undo. */
    static void syncStoredParameterValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value);

    /** A programmatic write: the stored value, then the live parameter, whose listeners and the host
        hear of it only when the normalised value moves by more than 1e-6. */
    static void writeParameter (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float plainValue);

    /** The parameters that preset loads leave alone: the MIDI input, scale and processing-mode
        settings always, the input and output gain while "inOutLock" is on. */
    static bool shouldKeepCurrentValueWhenLoadingPreset (const juce::String& id, bool inOutLock);

private:
    juce::ValueTree copyInHostOrder();
    void applyUiProperties (const juce::ValueTree& properties);
    void overlayDeferredUiProperties (juce::ValueTree& stateCopy) const;

    juce::AudioProcessorValueTreeState& parameters;
    juce::AudioProcessorValueTreeState& hiddenParameters;
    UIState& uiState;
    std::function<void()> wakeMessageThread;

    // Depths of the marks above: raised and lowered by the thread that applies (or suppresses), read
    // by the parameter listener and the style link on any thread.
    std::atomic<int> applyingState { 0 };
    std::atomic<int> loadingState { 0 };
    std::atomic<bool> inOutLock { true };

    // Serialises applying a state or preset tree with copying the state for a save (never the audio thread).
    juce::CriticalSection applicationLock;

    // UI properties restored off the message thread, waiting for it. Host threads write, the message
    // thread applies; the lock also spans every copy of the state.
    juce::CriticalSection deferredUiLock;
    juce::ValueTree deferredUiProperties;

    JUCE_DECLARE_NON_COPYABLE (PluginState)
};
} // namespace vandrelith
