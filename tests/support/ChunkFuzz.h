#pragma once

#include <array>
#include <string>
#include <vector>

/** Mutated host chunks fed to a processor, as a hostile or broken host would send them. Six shapes
    are never well-formed XML by construction (a mismatched closing tag, content after the root, a
    raw control character, a reference to what XML never holds, broken UTF-8, a root cut short):
    each must leave the state exactly as it was. Two shapes may or may not be (random byte edits, odd attribute values): they
    must neither crash nor leave a state whose own chunk the processor cannot read back. The tests run
    a short round; the benchmark executable runs long ones (--fuzz-chunks=N). Message thread. */
namespace chunk_fuzz
{
enum class Shape
{
    mismatchedClosingTag,
    contentAfterRoot,
    controlCharacter,
    referenceToANonCharacter,
    brokenUtf8,
    rootCutShort,
    randomBytes,
    oddAttributeValue,
    count
};

constexpr size_t numShapes = (size_t) Shape::count;

/** True for the shapes that are never well-formed. */
bool isMalformedByConstruction (Shape shape);

const char* nameOf (Shape shape);

struct Report
{
    struct Tally
    {
        int fed = 0, applied = 0;
    };

    std::array<Tally, numShapes> byShape {};
    std::vector<std::string> faults; // what went wrong, the first few with the chunk's text
    int totalFaults = 0;
    double seconds = 0.0;

    int fed() const;
};

/** Feeds `chunks` mutated chunks, the shapes in turn, from a generator seeded with `seed`. */
Report run (int chunks, unsigned seed);

/** One line per shape and the faults, for a person to read. */
std::string describe (const Report& report);
} // namespace chunk_fuzz
