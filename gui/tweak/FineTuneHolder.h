#pragma once

#include "gui/toolkit/Component.h"
#include "gui/tweak/FineTunePages.h"
#include "gui/toolkit/SourceId.h"

namespace vandrelith
{
/** The frame of the five fine-tune pages: it shows the page of one module and draws the "Sound"
    heading above the pages that have none of their own. */
class FineTuneHolder : public Component
{
public:
    explicit FineTuneHolder (Context& context);
    ~FineTuneHolder() override;

    void paint (juce::Graphics&) override;
    void themeChanged (Theme) override;
    void defineLayout() override;

    /** Shows the page of the source (none for a source without one) and hides the others. */
    void showSource (SourceId id);

    /** The page of a source, or null. */
    SliderPage* pageFor (SourceId id) noexcept;

    SourceId source = SourceId::None;
    ResonanceFineTune resonanceFineTune;
    RootBoostFineTune rootBoostFineTune;
    SubLayerFineTune subLayerFineTune;
    CompressionFineTune compressionFineTune;
    MixFineTune mixFineTune;

    static constexpr float pitchPageHeight = 146.9916f;  // design units, under a pitch strip
    static constexpr float fullPageHeight = 234.48685f;  // design units, the whole page area

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FineTuneHolder)
};
} // namespace vandrelith
