#include "presets/PresetListFilter.h"

namespace plain_preset_manager::presets
{
FilteredPresetList PresetListFilter::apply (const std::vector<PackInfo>& packs, const PresetFilter& filter)
{
    FilteredPresetList view;
    const auto key = filter.search.trim().toLowerCase();

    for (const auto& pack : packs)
    {
        if (filter.onlyActivePacks && ! pack.isActive)
            continue;

        bool anyListed = false;

        for (const auto& preset : pack.presets)
        {
            if (filter.colour.has_value() && preset.colourTag != *filter.colour)
                continue;

            if (key.isNotEmpty() && ! (preset.name + " " + pack.name).toLowerCase().contains (key))
                continue;

            view.presets.push_back (&preset);
            anyListed = true;
        }

        if (anyListed || key.isEmpty())
            view.packs.push_back (&pack);
    }

    return view;
}

const PresetInfo* PresetListFilter::adjacent (const FilteredPresetList& view,
                                              const PresetInfo* current,
                                              bool next,
                                              const juce::String& initPresetName)
{
    const auto& presets = view.presets;
    if (presets.empty())
        return nullptr;

    const auto size = (int) presets.size();
    int position = -1;

    if (current != nullptr)
    {
        for (int i = 0; i < size; ++i)
        {
            if (presets[(size_t) i] == current || presets[(size_t) i]->file == current->file)
            {
                position = i;
                break;
            }
        }
    }

    if (position < 0)
    {
        const bool startsWithInit = initPresetName.trim().isNotEmpty()
                                    && presets.front()->name.equalsIgnoreCase (initPresetName);
        if (! startsWithInit)
            return presets.front();

        position = 0;
    }

    const auto step = next ? 1 : size - 1;
    return presets[(size_t) ((position + step) % size)];
}
} // namespace plain_preset_manager::presets
