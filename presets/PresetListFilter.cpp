/*
 * Narrows a pack list to the presets that match a filter, and finds the neighbour to step to
 * within that result. Filtering copies no records: the view holds pointers into the caller's
 * packs, so it is usable only while that list stays unchanged. Stepping works on positions in such
 * a view, so it follows the filtered order.
 */
#include "presets/PresetListFilter.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace plain_preset_manager::presets
{
namespace
{
// Appends without clearing, so a caller that reuses a buffer resets it first.
void appendLowerCase (std::u32string& text, const juce::String& source)
{
    for (auto p = source.getCharPointer(); ! p.isEmpty();)
        text.push_back ((char32_t) juce::CharacterFunctions::toLowerCase (p.getAndAdvance()));
}

/** Whether the preset's name, a blank and its pack's name, each character lower-cased, hold the key.
    Each keystroke of a search runs this over the whole library: it reuses one buffer instead of
    building strings for every preset. */
class SearchKeyMatcher
{
public:
    explicit SearchKeyMatcher (const juce::String& lowerCaseKey) { appendLowerCase (key, lowerCaseKey); }

    // Call once per pack before matches(), which joins this part to each preset name: "pad bass"
    // finds "Warm Pad" in the pack "Bass".
    void startPack (const juce::String& packName)
    {
        packPart.assign (1, U' ');
        appendLowerCase (packPart, packName);
    }

    bool matches (const juce::String& presetName)
    {
        text.clear();
        appendLowerCase (text, presetName);
        text += packPart;
        return std::u32string_view (text).find (key) != std::u32string_view::npos;
    }

private:
    std::u32string key, packPart, text;
};
} // namespace

FilteredPresetList PresetListFilter::apply (const std::vector<PackInfo>& packs, const PresetFilter& filter)
{
    FilteredPresetList view;
    const auto key = filter.search.trim().toLowerCase();
    SearchKeyMatcher matcher (key);

    for (const auto& pack : packs)
    {
        if (filter.onlyActivePacks && ! pack.isActive)
            continue;

        bool anyListed = false;
        if (key.isNotEmpty())
            matcher.startPack (pack.name);

        for (const auto& preset : pack.presets)
        {
            if (filter.colour.has_value() && preset.colourTag != *filter.colour)
                continue;

            if (key.isNotEmpty() && ! matcher.matches (preset.name))
                continue;

            view.presets.push_back (&preset);
            anyListed = true;
        }

        // Without search text a pack stays listed even when the colour filter left none of its
        // presets.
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
            // Comparing files also finds a current record that is a copy, not an element of this
            // view.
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

        // From here next gives the second preset and previous the last.
        position = 0;
    }

    // Back is size - 1 steps forward, which avoids a negative index: with 5 presets, 0 goes to (0
    // + 4) % 5 = 4.
    const auto step = next ? 1 : size - 1;
    return presets[(size_t) ((position + step) % size)];
}
} // namespace plain_preset_manager::presets
