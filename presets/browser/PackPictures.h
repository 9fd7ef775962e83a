#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace plain_preset_manager::gui::presets
{
/** The pictures of packs for the browser's cards, headers and save choices. A pack without a
    picture file shows our default picture; a file that exists but does not decode gives an invalid
    image, which is not drawn. A list refresh only looks at the files (path, size, modification
    time); a picture is decoded when it is first drawn and kept until its file changes, so opening
    the browser on a large library decodes only what shows. Pictures larger than 512 pixels on their
    longer side are kept at that size. Message thread only. */
class PackPictures
{
public:
    static constexpr int largestSide = 512;

    /** A pack's picture as a row holds it: cheap to keep, decoded on first use. */
    class Picture
    {
    public:
        Picture() = default;
        juce::Image get() const;
        bool isDefault() const noexcept { return owner == nullptr; }

    private:
        friend class PackPictures;
        Picture (PackPictures& pictures, const juce::File& file) : owner (&pictures), thumbnail (file) {}

        PackPictures* owner = nullptr; // null: the default picture
        juce::File thumbnail;
    };

    /** Looks at the file now (a changed file is decoded again on next use); decodes nothing. */
    Picture refer (const juce::File& thumbnail);

    /** The decoded picture at once. */
    juce::Image get (const juce::File& thumbnail) { return refer (thumbnail).get(); }

    /** Forgets every picture not referred to since the last call. */
    void forgetUnused();

    int getNumDecoded() const noexcept { return decodeCount; }

    /** Our own default pack picture, drawn once from its embedded drawing. */
    static juce::Image defaultPicture();

    /** Decodes a picture file, shrinking it to largestSide when larger; invalid when unreadable. */
    static juce::Image decode (const juce::File& file);

private:
    struct Entry
    {
        juce::Time modified;
        juce::int64 size = 0;
        juce::Image image;
        bool decoded = false;
        bool used = true;
    };

    Entry& lookAt (const juce::File& thumbnail);
    juce::Image imageFor (const juce::File& thumbnail);

    std::map<juce::String, Entry> entries;
    int decodeCount = 0;
};
} // namespace plain_preset_manager::gui::presets
