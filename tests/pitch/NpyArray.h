/*
 * Loads a whole .npy file into memory, steps through its preamble, text header and data in that
 * order, and returns the dimensions next to one flat vector of floats. A check that fails returns
 * an array with an empty shape, so callers must look at shape before they call row, which divides
 * by shape[0].
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

/** Minimal reader for little-endian float32, C-ordered .npy files (versions 1 to 3) used as reference data. */
struct NpyArray
{
    std::vector<std::size_t> shape;
    std::vector<float> values;

    /** Returns an empty array (no shape) when the file is missing or not a float32 C-ordered array. */
    static NpyArray load (const std::string& path)
    {
        std::ifstream file (path, std::ios::binary);
        if (! file)
            return {};

        /* The extra parentheses around the first iterator keep this from parsing as a function
           declaration. */
        const std::vector<char> bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
        static constexpr char kMagic[] = "\x93NUMPY";
        if (bytes.size() < 10 || std::memcmp (bytes.data(), kMagic, 6) != 0)
            return {};

        const auto major = static_cast<unsigned char> (bytes[6]);
        std::size_t headerLength = 0;
        std::size_t headerStart = 0;
        if (major == 1)
        {
            /* Without the unsigned casts a byte of 0x80 or more would sign-extend; 0x80 0x01 gives
               128 + 256 = 384. */
            headerLength = static_cast<std::size_t> (static_cast<unsigned char> (bytes[8]) | (static_cast<unsigned char> (bytes[9]) << 8));
            headerStart = 10;
        }
        else if (major == 2 || major == 3)
        {
            if (bytes.size() < 12)
                return {};
            for (int i = 3; i >= 0; --i)
                headerLength = (headerLength << 8) | static_cast<unsigned char> (bytes[8 + (std::size_t) i]);
            headerStart = 12;
        }
        else
        {
            return {};
        }

        if (headerStart + headerLength > bytes.size())
            return {};

        const std::string header (bytes.data() + headerStart, headerLength);
        if (header.find ("'descr': '<f4'") == std::string::npos
            || header.find ("'fortran_order': False") == std::string::npos)
            return {};

        /* If 'shape' is missing, npos carries through both searches and is caught below. */
        const auto open = header.find ('(', header.find ("'shape'"));
        const auto close = header.find (')', open);
        if (open == std::string::npos || close == std::string::npos)
            return {};

        NpyArray array;
        std::size_t count = 1;
        /* "(3, 4)" gives two dimensions, "(5,)" one, and "()" none, which is rejected below. */
        for (auto i = open + 1; i < close;)
        {
            if (header[i] < '0' || header[i] > '9')
            {
                ++i;
                continue;
            }

            std::size_t dimension = 0;
            for (; i < close && header[i] >= '0' && header[i] <= '9'; ++i)
                dimension = dimension * 10 + (std::size_t) (header[i] - '0');
            array.shape.push_back (dimension);
            count *= dimension;
        }

        const auto dataStart = headerStart + headerLength;
        /* The subtraction cannot wrap, since the header was checked to end within the file. Extra
           bytes after the data are accepted. */
        if (array.shape.empty() || bytes.size() - dataStart < count * sizeof (float))
            return {};

        array.values.resize (count);
        std::memcpy (array.values.data(), bytes.data() + dataStart, count * sizeof (float));
        return array;
    }

    /* For shape (3, 4), row 2 starts at 2 * (12 / 3) = 8. The index is not checked. */
    const float* row (std::size_t r) const { return values.data() + r * (values.size() / shape[0]); }
};
