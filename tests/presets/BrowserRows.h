#pragma once

#include "presets/browser/PackCell.h"
#include "presets/browser/PresetBrowserImpl.h"
#include "presets/browser/PresetCell.h"

#include <functional>

/** The browser's list rows for tests: the lists build components only for the rows in view, so a
    row is found by what it shows and scrolled into view (when it is not) to get its component. */
namespace browser_rows
{
namespace ui = plain_preset_manager::gui::presets;
using Impl = ui::PresetBrowserComponent::Impl;
using PresetInfo = plain_preset_manager::presets::PresetInfo;
using PackInfo = plain_preset_manager::presets::PackInfo;

inline ui::PresetCell* presetRow (Impl& panel, const std::function<bool (const PresetInfo&)>& matches)
{
    for (size_t i = 0; i < panel.presetListRows.size(); ++i)
        if (const auto* preset = panel.presetListRows[i].preset; preset != nullptr && matches (*preset))
            return dynamic_cast<ui::PresetCell*> (panel.presetList.showRow ((int) i));
    return nullptr;
}

inline ui::PresetCell* headerRow (Impl& panel, const std::function<bool (const PackInfo&)>& matches)
{
    for (size_t i = 0; i < panel.presetListRows.size(); ++i)
        if (const auto* pack = panel.presetListRows[i].pack; pack != nullptr && matches (*pack))
            return dynamic_cast<ui::PresetCell*> (panel.presetList.showRow ((int) i));
    return nullptr;
}

inline ui::PackCell* packCard (Impl& panel, const std::function<bool (const PackInfo&)>& matches)
{
    for (size_t i = 0; i < panel.packListRows.size(); ++i)
        if (matches (*panel.packListRows[i].pack))
            return dynamic_cast<ui::PackCell*> (panel.packList.showRow ((int) i));
    return nullptr;
}

/** The preset list as text: "[Pack]" for a header, the name for a preset. */
inline juce::StringArray presetRowTexts (const Impl& panel)
{
    juce::StringArray rows;
    for (const auto& row : panel.presetListRows)
        rows.add (row.pack != nullptr ? "[" + row.pack->name + "]" : row.preset->name);
    return rows;
}
} // namespace browser_rows
