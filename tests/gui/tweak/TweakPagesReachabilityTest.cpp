// Walks every calibration page as a user would see it, moves each control once and checks that
// exactly the control's own parameter changed; together the controls reach every parameter the
// pages are meant to edit.

#include "gui/support/EditorHarness.h"
#include "TweakTestSupport.h"
#include "gui/toolkit/Icons.h"
#include "gui/toolkit/MirroredRangeSlider.h"
#include "gui/tweak/TweakOverlay.h"
#include "processor/PluginParameters.h"
#include "processor/UIState.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace vandrelith;
using namespace vandrelith::test;

namespace
{
using Ids = std::set<juce::String>;
using Reached = std::map<std::pair<int, juce::String>, Ids>;

// Opens pages in a real overlay, operates each enabled control it finds and collects what changed
// in a map from page id and row key to parameter ids.
struct Walker
{
    Walker()
    {
        overlay.setSize (390, 262);
    }

    // Delivers messages still waiting while the overlay and the harness exist.
    ~Walker() { h.dispatchMessages(); }

    // A snapshot of both parameter sets as normalised values. They share one map, so an id must
    // not occur in both lists.
    std::map<juce::String, float> values() const
    {
        std::map<juce::String, float> result;
        for (const auto& id : PluginParameters::parameterList)
            result[id] = h.context.parameters.getParameter (id)->getValue();
        for (const auto& id : PluginParameters::hiddenParameterList)
            result[id] = h.context.hiddenParameters.getParameter (id)->getValue();
        return result;
    }

    // Looks in the main set first and then in the hidden one, so callers need not know where an id
    // lives. An id in neither gives null.
    juce::RangedAudioParameter* parameter (const juce::String& id) const
    {
        if (auto* p = h.context.parameters.getParameter (id))
            return p;
        return h.context.hiddenParameters.getParameter (id);
    }

    /** Runs the move, records which parameters changed under the control's key, then puts them back. */
    void move (int source, const juce::String& key, const std::function<void()>& action)
    {
        const auto before = values();
        action();
        // Lets changes that arrive by message land before the second snapshot is taken.
        h.dispatchMessages();
        const auto after = values();

        // Creates the entry even when nothing changes, so a dead control appears with an empty set
        // and fails the comparison. When a page is walked twice, the results for a key are merged.
        auto& changed = reached[{ source, key }];
        for (const auto& [id, value] : before)
            if (after.at (id) != value)
                changed.insert (id);

        // Putting values back keeps moves independent: a control that switches a mode would
        // otherwise decide whether later controls are enabled.
        for (const auto& [id, value] : before)
            if (after.at (id) != value)
                parameter (id)->setValueNotifyingHost (value);
        h.dispatchMessages();
    }

    /** The row a control stands for: its label, its name, or its row of a slider page. */
    static juce::String keyOf (juce::Component& control)
    {
        if (auto* slider = dynamic_cast<HorizontalSliderBase*> (&control))
            return slider->label;
        if (control.getName().isNotEmpty())
            return control.getName();

        if (auto* page = dynamic_cast<SliderPage*> (control.getParentComponent()))
        {
            if (&control == page->grid.get())
                return page->getGridDef()->title;
            // Row components and slider definitions run in parallel, so the index of one finds the
            // label of the other.
            const auto defs = page->getSliderDefs();
            for (size_t i = 0; i < page->rowComponents.size(); ++i)
                if (page->rowComponents[i] == &control)
                    return defs[i].label;
        }
        // No row uses this key, so a control that cannot be identified is reported as unexpected
        // at the end of the test.
        return "?";
    }

    // Goes depth first through the visible children and stops at a known control, so the parts
    // inside it are not listed separately. A hidden component is skipped with everything below it.
    static void collect (juce::Component& parent, std::vector<juce::Component*>& controls)
    {
        for (auto* child : parent.getChildren())
        {
            if (! child->isVisible())
                continue;

            if (dynamic_cast<HorizontalSliderBase*> (child) != nullptr || dynamic_cast<ModelGrid*> (child) != nullptr
                || dynamic_cast<ScaleSelector*> (child) != nullptr || dynamic_cast<ScaleDropdownPopup*> (child) != nullptr)
                controls.push_back (child);
            else
                collect (*child, controls);
        }
    }

    // Sends one thumb to its end of the range, or half way towards the other thumb if it is
    // already there. With thumbs at 0 and 100 on a 0 to 100 range, the low one goes to 50, so the
    // move makes a change and the thumbs do not cross.
    static void moveThumbs (juce::Slider& slider, bool low)
    {
        if (low)
            slider.setMinValue (slider.getMinValue() == slider.getMinimum() ? (slider.getMinValue() + slider.getMaxValue()) * 0.5
                                                                             : slider.getMinimum(),
                                juce::sendNotificationSync);
        else
            slider.setMaxValue (slider.getMaxValue() == slider.getMaximum() ? (slider.getMinValue() + slider.getMaxValue()) * 0.5
                                                                             : slider.getMaximum(),
                                juce::sendNotificationSync);
    }

    void walk (int source)
    {
        h.getUiState().set (UIState::ACTIVE_SETTINGS_SOURCE, source);
        // Time for the opening animation to finish and for the pages to follow their parameters
        // before the controls are collected.
        h.advance (300.0);

        std::vector<juce::Component*> controls;
        collect (overlay, controls);

        for (auto* control : controls)
        {
            // Checked when a control's turn comes. A disabled control leaves no entry, so each row
            // has to be enabled in at least one walk.
            if (! control->isEnabled())
                continue;

            const auto key = keyOf (*control);

            // The single slider has to be tested before its base class; the next branch then gets
            // the sliders that have two thumbs.
            if (auto* single = dynamic_cast<HorizontalSlider*> (control))
            {
                move (source, key, [single]
                {
                    auto& s = single->slider;
                    const auto mid = (s.getMinimum() + s.getMaximum()) * 0.5;
                    // Jumps to the end further from the current value, which guarantees a change:
                    // on a 0 to 100 range, 30 goes to 100 and 70 goes to 0.
                    s.setValue (s.getValue() < mid ? s.getMaximum() : s.getMinimum(), juce::sendNotificationSync);
                });

                // The pill writes a parameter of its own, so it gets a separate key, such as "Make
                // Up pill" beside "Make Up".
                if (single->hasAutoToggle)
                    move (source, key + " pill",
                          [single] { single->mouseDown (mouseEventOn (*single, single->getPillBounds().getCentre())); });
            }
            else if (auto* two = dynamic_cast<HorizontalSliderBase*> (control))
            {
                move (source, key + " low", [two] { moveThumbs (two->getSlider(), true); });
                move (source, key + " high", [two] { moveThumbs (two->getSlider(), false); });
            }
            else if (auto* grid = dynamic_cast<ModelGrid*> (control))
            {
                // A grid without an attachment is passed over, as recording it would add an entry
                // for a control that has no parameter to change.
                if (! grid->isAttached())
                    continue;

                move (source, key, [grid]
                {
                    // Clicks the first cell that is not selected and returns, so one click is
                    // made. The comparison goes through choiceOfCell because cells may be ordered
                    // differently from the choices.
                    for (int cell = 0; cell < grid->options.size(); ++cell)
                        if (grid->choiceOfCell (cell) != grid->selectedIndex)
                            return clickCell (*grid, cell);
                });
            }
            else if (auto* scale = dynamic_cast<ScaleSelector*> (control))
            {
                move (source, key, [scale]
                {
                    // Picks the pill opposite to the current state, since clicking the one already
                    // lit would not show a change.
                    const auto zone = scale->isOn() ? ScaleSelector::offPill : ScaleSelector::onPill;
                    scale->mouseDown (mouseEventOn (*scale, scale->zoneBounds (zone).getCentre()));
                });
            }
            else if (auto* popup = dynamic_cast<ScaleDropdownPopup*> (control))
            {
                move (source, "Scale key", [popup]
                {
                    const auto root = (int) popup->scaleRootValue->load();
                    // Looks for the first key whose pitch class differs from the current root. The
                    // keys are laid out in display order, hence the lookup by cell.
                    for (int cell = 0; cell < 12; ++cell)
                        if (ScaleDropdownPopup::kDisplayPc[(size_t) cell] != root)
                            return popup->mouseDown (mouseEventOn (*popup, popup->keyCell (cell).getCentre()));
                });
            }
        }
    }

    // The overlay is declared after the harness and the icon caches it draws on, so it is
    // destroyed before both.
    EditorHarness h;
    Icons::ScopedCacheLifetime iconCaches;
    TweakOverlay overlay { h.context };
    Reached reached;
};
} // namespace

TEST (TweakPages, everyControlWritesItsOwnParameterAndThePagesHoldExactlyTheirRows)
{
    Walker w;
    for (const auto source : { 1, 2, 3, 5, 6, 7 })
        w.walk (source);

    // The auto pitch page with its drop-down open, in a minor scale (a key then changes the root only).
    setPlain (w.h.context.parameters, "pitch_scale_type", 3.0f);
    // The page is opened before the drop-down is toggled, because coming to this page from another
    // one closes the drop-down.
    w.h.getUiState().set (UIState::ACTIVE_SETTINGS_SOURCE, 4);
    w.h.advance (300.0);
    w.overlay.detectPage.toggleDropdown();
    w.walk (4);

    // The sub layer in the zero-latency mode: its octave choice.
    setPlain (w.h.context.hiddenParameters, "processing_mode", 0.0f);
    w.h.dispatchMessages();
    // A second walk over page 1, now with the octave grid in place of the offset slider. It adds
    // "Sub Harmo" to the rows found the first time.
    w.walk (1);

    // One entry for each control and the single parameter it may change. Two-thumb rows appear
    // twice, as low and high, with a parameter for each thumb.
    const Reached expected {
        { { 1, "Root Offset" }, { "sub_tracking_offset" } }, { { 1, "Fallback" }, { "sub_freq" } },
        { { 1, "Auto Pitch" }, { "sub_auto_freq" } }, { { 1, "Sub Harmo" }, { "sub_zero_latency_offset" } },
        { { 1, "Bandwidth low" }, { "sub_width_low" } }, { { 1, "Bandwidth high" }, { "sub_width_high" } },
        { { 1, "Gate" }, { "sub_env_depth" } }, { { 1, "Attack" }, { "sub_env_attack" } },
        { { 1, "Threshold" }, { "sub_env_gate" } }, { { 1, "Percussive" }, { "sub_percussive" } },

        { { 2, "Root Offset" }, { "reso_tracking_offset" } }, { { 2, "Fallback" }, { "reso_freq" } },
        { { 2, "Auto Pitch" }, { "reso_auto_freq" } }, { { 2, "Slope" }, { "reso_slope" } },
        { { 2, "Drive" }, { "reso_drive" } }, { { 2, "Mix" }, { "reso_mix" } },

        { { 3, "Root Offset" }, { "root_tracking_offset" } }, { { 3, "Fallback" }, { "root_freq" } },
        { { 3, "Auto Pitch" }, { "root_auto_freq" } }, { { 3, "Width" }, { "root_q" } },

        { { 4, "Range low" }, { "pitch_min" } }, { { 4, "Range high" }, { "pitch_max" } },
        { { 4, "Confidence" }, { "pitch_confidence" } }, { { 4, "Noise Gate" }, { "pitch_noise_gate" } },
        { { 4, "Transient" }, { "pitch_transient_shaper" } }, { { 4, "LPF" }, { "pitch_transient_lp" } },
        { { 4, "Fallback" }, { "pitch_fallback_mode" } }, { { 4, "Scale" }, { "pitch_scale_type" } },
        { { 4, "Scale key" }, { "pitch_scale_root" } }, { { 4, "Moving Avg" }, { "pitch_smoothing" } },
        { { 4, "Pitch Count" }, { "pitch_confirm_count" } }, { { 4, "Freq Smooth" }, { "pitch_freq_smooth" } },
        { { 4, "Octave Lock" }, { "pitch_octave_guard" } }, { { 4, "VT Smooth" }, { "pitch_viterbi" } },

        { { 5, "Drive" }, { "sat_drive" } }, { { 5, "Bias" }, { "sat_bias" } }, { { 5, "Quality" }, { "sat_quality" } },
        { { 5, "Odd" }, { "sat_odd" } }, { { 5, "Even" }, { "sat_even" } }, { { 5, "Shape" }, { "sat_shape" } },
        { { 5, "Narrow low" }, { "sat_narrow_low" } }, { { 5, "Narrow high" }, { "sat_narrow_high" } },
        { { 5, "Target" }, { "sat_target" } },

        { { 6, "Attack" }, { "comp_attack" } }, { { 6, "Release" }, { "comp_release" } }, { { 6, "Ratio" }, { "comp_ratio" } },
        { { 6, "Strength" }, { "comp_amount" } }, { { 6, "Make Up" }, { "comp_makeup" } },
        { { 6, "Make Up pill" }, { "comp_auto_makeup" } }, { { 6, "Analysis" }, { "comp_detection" } },

        { { 7, "HPF Slope" }, { "out_hpf_slope" } }, { { 7, "Enabled" }, { "out_limiter" } },
        { { 7, "Threshold" }, { "out_limiter_threshold" } }, { { 7, "Release" }, { "out_limiter_release" } },
        { { 7, "Hold" }, { "out_limiter_hold" } }, { { 7, "Lookahead" }, { "out_limiter_lookahead" } },
        { { 7, "Mode" }, { "out_auto_gain_weighting" } },
    };

    for (const auto& [where, ids] : expected)
    {
        const auto found = w.reached.find (where);
        if (found == w.reached.end())
        {
            ADD_FAILURE() << "page " << where.first << ": no control \"" << where.second << "\"";
            continue;
        }
        // Compares whole sets, so a control that changes a second parameter fails just like one
        // that changes none.
        EXPECT_EQ (found->second, ids) << "page " << where.first << ", " << where.second;
    }

    // The reverse direction: a control found on a page but absent from the table fails too, so a
    // new row has to be entered above.
    for (const auto& [where, ids] : w.reached)
        EXPECT_TRUE (expected.count (where) == 1) << "page " << where.first << ": unexpected control \"" << where.second << "\"";
}
