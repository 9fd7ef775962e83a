#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace preset_test
{
struct ZipItem
{
    juce::String path;
    juce::MemoryBlock content;
};

inline ZipItem zipText (const juce::String& path, const juce::String& text)
{
    return { path, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()) };
}

/** A zip archive as the framework writes it (deflate, level 9), names stored as given. */
inline juce::MemoryBlock makeZip (const std::vector<ZipItem>& items)
{
    juce::ZipFile::Builder builder;
    for (const auto& item : items)
        builder.addEntry (new juce::MemoryInputStream (item.content, true), 9, item.path, juce::Time::getCurrentTime());

    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

/** The names of an archive's entries, sorted. */
inline juce::StringArray entryNames (const juce::File& archive)
{
    juce::ZipFile zip (archive);
    juce::StringArray names;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.add (zip.getEntry (i)->filename);
    names.sort (false);
    return names;
}

inline juce::File writeArchive (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

/** Offsets of every record with the given signature. */
inline std::vector<size_t> findRecords (const juce::MemoryBlock& zip, juce::uint32 signature)
{
    std::vector<size_t> offsets;
    const auto* bytes = static_cast<const juce::uint8*> (zip.getData());
    for (size_t i = 0; i + 4 <= zip.getSize(); ++i)
        if (juce::ByteOrder::littleEndianInt (bytes + i) == signature)
            offsets.push_back (i);
    return offsets;
}

inline void writeLittleEndian32 (juce::MemoryBlock& block, size_t offset, juce::uint32 value)
{
    auto* bytes = static_cast<juce::uint8*> (block.getData()) + offset;
    for (int i = 0; i < 4; ++i)
        bytes[i] = (juce::uint8) (value >> (8 * i));
}

constexpr juce::uint32 localHeaderSignature = 0x04034b50;
constexpr juce::uint32 centralHeaderSignature = 0x02014b50;

/** Makes every entry claim an unpacked size it does not have, in both headers. */
inline juce::MemoryBlock withDeclaredSize (juce::MemoryBlock zip, juce::uint32 size)
{
    for (const auto offset : findRecords (zip, localHeaderSignature))
        writeLittleEndian32 (zip, offset + 22, size);
    for (const auto offset : findRecords (zip, centralHeaderSignature))
        writeLittleEndian32 (zip, offset + 24, size);
    return zip;
}

/** Marks every entry as a symbolic link in its central header, as an archiver on a Unix system does. */
inline juce::MemoryBlock withSymbolicLinkEntries (juce::MemoryBlock zip)
{
    for (const auto offset : findRecords (zip, centralHeaderSignature))
        writeLittleEndian32 (zip, offset + 38, 0xA1FFu << 16);
    return zip;
}

/** Gives an entry a name as raw bytes (which no String need hold): every place the given name's
    bytes appear (the local and the central header) takes the new bytes, which must be as long. */
inline juce::MemoryBlock withEntryNameBytes (juce::MemoryBlock zip, const std::string& name, const std::string& bytes)
{
    if (name.size() != bytes.size())
        throw std::logic_error ("the new name must be as long as the old");
    auto* data = static_cast<char*> (zip.getData());
    const std::string_view view (data, zip.getSize());
    int replaced = 0;
    for (auto at = view.find (name); at != std::string_view::npos; at = view.find (name, at + 1), ++replaced)
        std::copy (bytes.begin(), bytes.end(), data + at);
    if (replaced != 2)
        throw std::logic_error ("the name must appear once in each header");
    return zip;
}

/** Overwrites the compressed data of the first entry with zeros, leaving every header intact. */
inline juce::MemoryBlock withDamagedData (juce::MemoryBlock zip)
{
    const auto local = findRecords (zip, localHeaderSignature).front();
    auto* bytes = static_cast<juce::uint8*> (zip.getData());
    const auto nameLength = juce::ByteOrder::littleEndianShort (bytes + local + 26);
    const auto extraLength = juce::ByteOrder::littleEndianShort (bytes + local + 28);
    const auto compressedSize = juce::ByteOrder::littleEndianInt (bytes + local + 18);
    std::fill (bytes + local + 30 + nameLength + extraLength, bytes + local + 30 + nameLength + extraLength + compressedSize, (juce::uint8) 0);
    return zip;
}
} // namespace preset_test
