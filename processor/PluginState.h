#pragma once

#include "processor/UIState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace vandrelith
{
/** The plug-in's persistent state: copies of it for the host's chunk and for presets, and the one
    routine that applies such a copy.

    The value trees (both parameter trees, the UI-state tree) belong to the message thread: a tree's
    listener list is walked by every write, so a write from a second thread at the same time breaks
    it. A host may restore and save on any thread; there the parameters take their values at once
    through their own thread-safe path, and the trees follow on the message thread (the stored
    values and the UI properties). A save never reads a tree: it builds its copy from the
    parameters' values and from a shadow of the UI state that the message thread keeps, overlaid
    with what is still on its way, so a save sees every apply whole, and a save on a host thread
    right after a restore there holds that restore. Nothing here ever waits for the message thread,
    and the message thread never waits for a host thread. */
class PluginState : private juce::ValueTree::Listener
{
public:
    static inline const juce::String pluginVersion { "1.0.2" };
    static inline const juce::Identifier stateType { "Vandrelith" };
    static inline const juce::Identifier hiddenStateType { "HPARAMS" };

    /** Message thread. wakeMessageThread is called, on the applying thread, when an apply off the
        message thread leaves work for it; the owner then calls catchUpOnMessageThread there. */
    PluginState (juce::AudioProcessorValueTreeState& parameters,
                 juce::AudioProcessorValueTreeState& hiddenParameters,
                 UIState& uiState,
                 std::function<void()> wakeMessageThread);
    ~PluginState() override;

    /** Marks a state or preset apply for its length ("applyingState" and "loadingState"), so the
        parameter changes it makes mark nothing dirty and the compression-style link lets them stand.
        Applies on host threads take turns; the message thread never waits for them, and the marks
        count depth where applies overlap. */
    class ScopedApplication
    {
    public:
        explicit ScopedApplication (PluginState& state);
        ~ScopedApplication();

    private:
        PluginState& state;
        std::unique_lock<std::recursive_mutex> hostTurn;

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
        preset rules (keep-list, preset UI filter), otherwise a host chunk restores everything. Any
        thread; off the message thread the trees follow there. The caller marks the apply
        (ScopedApplication) when its changes must not count as edits. */
    void apply (const juce::ValueTree& tree, bool presetLoad);

    /** The state as the host's chunk holds it: the kept UI properties and the plug-in version. Any thread. */
    juce::ValueTree copyForChunk() const;

    /** The state as presets store it: no MIDI-input switch, only the preset UI properties. Any thread. */
    juce::ValueTree copyForPreset() const;

    /** Message thread: brings the trees up to what applies on other threads left waiting. */
    void catchUpOnMessageThread();

    /** Message thread: writes a parameter's stored "value" straight into its tree child, without undo. */
    static void syncStoredParameterValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value);

    /** Message thread: a programmatic write: the stored value, then the live parameter, whose
        listeners and the host hear of it only when the normalised value moves by more than 1e-6. */
    static void writeParameter (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float plainValue);

    /** The parameters that preset loads leave alone: the MIDI input, scale and processing-mode
        settings always, the input and output gain while "inOutLock" is on. */
    static bool shouldKeepCurrentValueWhenLoadingPreset (const juce::String& id, bool inOutLock);

private:
    /** One parameter of the saved state: the host parameters in host order, then the hidden ones. */
    struct Slot
    {
        juce::AudioProcessorValueTreeState* tree;
        juce::String id;
        juce::RangedAudioParameter* parameter;
        std::atomic<float>* value; // the parameter's plain value, as the engine reads it
        juce::ValueTree stored;    // its "PARAM" child in the tree: message thread only
    };

    struct StringHash
    {
        size_t operator() (const juce::String& text) const noexcept { return (size_t) text.hashCode64(); }
    };

    /** What one apply writes: plain and normalised values by slot, and the UI properties. */
    struct Plan
    {
        struct Write
        {
            size_t slot;
            float plainValue, normalisedValue;
        };

        std::vector<Write> writes;
        juce::NamedValueSet ui;
    };

    /** The state as a save sees it: a plain value per slot and the UI properties in tree order. */
    struct Snapshot
    {
        std::vector<float> values;
        juce::NamedValueSet ui;
    };

    class ScopedPlan;

    Plan planFor (const juce::ValueTree& tree, bool presetLoad) const;
    void applyOnMessageThread (const Plan& plan);
    void applyElsewhere (const Plan& plan);
    void writeUiProperties (const juce::NamedValueSet& properties);
    void syncStoredValues();
    Snapshot takeSnapshot() const;
    juce::ValueTree copyInHostOrder() const;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    juce::AudioProcessorValueTreeState& parameters;
    juce::AudioProcessorValueTreeState& hiddenParameters;
    UIState& uiState;
    std::function<void()> wakeMessageThread;
    std::vector<Slot> slots;
    size_t numMainSlots = 0;
    std::unordered_map<juce::String, size_t, StringHash> slotsById;

    // Depths of the marks above: raised and lowered by the thread that applies (or suppresses), read
    // by the parameter listener and the style link on any thread.
    std::atomic<int> applyingState { 0 };
    std::atomic<int> loadingState { 0 };
    std::atomic<bool> inOutLock { true };

    // Host threads apply in turn, so two restores never mix; the message thread never takes it.
    std::recursive_mutex hostApplicationTurn;

    // Raised by an apply off the message thread, taken there: stored tree values lag the parameters.
    std::atomic<bool> storedValuesBehind { false };

    // The shadow a save reads instead of the trees. Held only to copy values in or out, never across
    // a tree write, a listener or a parameter change, so no thread ever waits on another's work.
    mutable std::mutex shadowLock;
    juce::NamedValueSet uiShadow;          // the UI-state tree as the message thread last wrote it
    juce::NamedValueSet uiWaiting;         // UI properties applied elsewhere, not yet in the tree
    std::vector<const Plan*> plansUnderWay; // applies between their first and last write
    juce::uint64 plansGeneration = 0;       // moves whenever an apply starts or ends

    JUCE_DECLARE_NON_COPYABLE (PluginState)
};
} // namespace vandrelith
