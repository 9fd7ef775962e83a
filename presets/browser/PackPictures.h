#pragma once

#include "presets/browser/PackPictureDecoder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace plain_preset_manager::gui::presets
{
/** The pictures of packs for the browser's cards, header rows and save choices. Drawing never reads
    a file: a picture is decoded on the process's picture thread when it is first drawn, and until it
    is ready, and for a pack without a picture or with a file that gives none, our default picture
    is drawn; when pictures arrive, onPicturesArrived is called so the views repaint. Each picture is
    kept for each placement at the size it was last drawn at (device pixels, only the part that
    shows, or up to a sixteenth larger), never larger than the file's own picture, and drawn pixel for
    pixel when it is that size, so drawing neither blurs nor holds more than it shows; past
    keptBytesBudget the pictures drawn longest ago are let go. A list refresh only looks at the
    files (path, size, modification time); a picture is read again only when its file changed.
    Message thread only. */
class PackPictures : private juce::AsyncUpdater
{
public:
    using Placement = picture_scaling::Placement;
    static constexpr size_t keptBytesBudget = 24 * 1024 * 1024;

    /** A pack's picture as a row holds it: cheap to keep, decoded when first drawn. */
    class Picture
    {
    public:
        Picture() = default;

        /** Draws the picture into the area as the placement says. */
        void draw (juce::Graphics& g, juce::Rectangle<int> area, Placement placement) const;

        bool isDefault() const noexcept { return owner == nullptr; }

    private:
        friend class PackPictures;
        Picture (PackPictures& pictures, const juce::File& file) : owner (&pictures), thumbnail (file) {}

        PackPictures* owner = nullptr; // null: the default picture
        juce::File thumbnail;
    };

    explicit PackPictures (size_t budgetBytes = keptBytesBudget);
    ~PackPictures() override;

    /** Looks at the file now (a changed file is decoded again on next use); decodes nothing. */
    Picture refer (const juce::File& thumbnail);

    /** Forgets every picture not referred to since the last call. */
    void forgetUnused();

    /** Called on the message thread when decoded pictures have arrived. */
    std::function<void()> onPicturesArrived;

    /** Hands what the paints so far asked for to the decoder now, not after this message. */
    void startDecoding() { handleUpdateNowIfNeeded(); }

    /** Takes in the pictures decoded so far (calling onPicturesArrived when there are any), as the
        decoder's notification does on the message thread. */
    void takeDecoded();

    /** True while some picture asked for is waiting to be sent, waiting or being decoded. */
    bool isDecoding() const;

    /** Starts decoding, waits until the decoder is done with this browser's pictures, and takes
        them in; for tests and tools that need the pictures now. False when the decoder did not
        finish within the time. */
    bool waitForDecoding (int timeoutMilliseconds = 60000);

    /** What is kept of the file's picture for a placement; invalid while there is none. */
    juce::Image getKept (const juce::File& thumbnail, Placement placement) const;

    /** How many pictures have been decoded (each decode of a file counts). */
    int getNumDecoded() const noexcept { return decodeCount; }
    size_t getKeptBytes() const noexcept { return keptBytes; }

    /** Our default pack picture at 512 pixels, drawn once from its embedded drawing. */
    static juce::Image defaultPicture();

    /** The default picture drawn for a placement into an area of that many pixels (process-wide,
        the few sizes asked for last kept). */
    static juce::Image defaultPicture (Placement placement, juce::Point<int> area);

private:
    static constexpr size_t placementCount = PackPictureDecoder::placementCount;

    struct Entry
    {
        juce::Time modified;
        juce::int64 size = 0;
        int version = 0;
        bool used = true;
        bool unreadable = false;
        bool decoding = false;
        juce::Point<int> pictureSize; // known once decoded
        std::array<juce::Point<int>, placementCount> wanted;    // the areas last drawn
        std::array<juce::Point<int>, placementCount> requested; // the areas the last decode was asked for
        std::array<juce::Image, placementCount> kept;
        juce::uint64 lastDrawn = 0;
    };

    Entry& lookAt (const juce::File& thumbnail);
    juce::Image imageFor (const juce::File& thumbnail, Placement placement, juce::Point<int> area);
    bool needsDecoding (const Entry& entry) const;
    void handleAsyncUpdate() override;
    void dropKept (Entry& entry);
    void keepWithinBudget();

    std::shared_ptr<PackPictureDecoder> decoder;
    std::shared_ptr<PackPictureDecoder::Inbox> inbox;
    std::map<juce::String, Entry> entries;
    int nextVersion = 0;
    int decodeCount = 0;
    const size_t budget;
    size_t keptBytes = 0;
    juce::uint64 drawCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackPictures)
};
} // namespace plain_preset_manager::gui::presets
