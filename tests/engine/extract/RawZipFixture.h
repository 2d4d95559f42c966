#pragma once
// Zips written byte by byte where the tests need what a zip library would not write: stored entries
// with a wrong CRC, and one stored entry of zero bytes in zip64 form, as large as a test needs (2 GiB
// and more), which a file can hold sparse.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ziptest {

inline void put(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// The CRC-32 of count zero bytes, by doubling instead of reading them all.
inline uint32_t crcOfZeros(uint64_t count) {
    static const std::string block(1 << 20, '\0');
    uLong crc = 0, piece = crc32(0, reinterpret_cast<const Bytef*>(block.data()), block.size());
    uint64_t pieceSize = block.size();
    crc = crc32(0, reinterpret_cast<const Bytef*>(block.data()), count % pieceSize);
    for (uint64_t rest = count / pieceSize; rest; rest >>= 1) {
        if (rest & 1)
            crc = crc32_combine64(crc, piece, static_cast<z_off64_t>(pieceSize));
        piece = crc32_combine64(piece, piece, static_cast<z_off64_t>(pieceSize));
        pieceSize *= 2;
    }
    return static_cast<uint32_t>(crc);
}

// The bytes before and after the entry's data.
struct Zip64OfZeros {
    std::string head, tail;
    uint64_t size; // the zero bytes between them
};

inline Zip64OfZeros zip64OfZeros(const std::string& name, uint64_t size) {
    const uint32_t crc = crcOfZeros(size);
    auto sizes = [&](std::string& out) { // the zip64 extra field: uncompressed, then compressed size
        put(out, 0x0001, 2);
        put(out, 16, 2);
        put(out, size, 8);
        put(out, size, 8);
    };
    Zip64OfZeros zip{"", "", size};
    std::string& h = zip.head;
    put(h, 0x04034b50, 4);
    put(h, 45, 2);   // version needed: zip64
    put(h, 0, 2);    // flags
    put(h, 0, 2);    // stored
    put(h, 0, 2);    // time
    put(h, 0x21, 2); // date: 1 January 1980
    put(h, crc, 4);
    put(h, 0xffffffff, 4);
    put(h, 0xffffffff, 4);
    put(h, name.size(), 2);
    put(h, 20, 2);
    h += name;
    sizes(h);

    std::string central;
    put(central, 0x02014b50, 4);
    put(central, (3 << 8) | 45, 2); // made on Unix
    put(central, 45, 2);
    put(central, 0, 2);
    put(central, 0, 2);
    put(central, 0, 2);
    put(central, 0x21, 2);
    put(central, crc, 4);
    put(central, 0xffffffff, 4);
    put(central, 0xffffffff, 4);
    put(central, name.size(), 2);
    put(central, 20, 2);
    put(central, 0, 2);                       // comment
    put(central, 0, 2);                       // disk
    put(central, 0, 2);                       // internal attributes
    put(central, uint64_t(0100644) << 16, 4); // a regular file, rw-r--r--
    put(central, 0, 4);                       // the local header's offset
    central += name;
    sizes(central);

    const uint64_t centralOffset = h.size() + size;
    std::string& t = zip.tail;
    t = central;
    const uint64_t record = centralOffset + central.size();
    put(t, 0x06064b50, 4);
    put(t, 44, 8);
    put(t, 45, 2);
    put(t, 45, 2);
    put(t, 0, 4);
    put(t, 0, 4);
    put(t, 1, 8);
    put(t, 1, 8);
    put(t, central.size(), 8);
    put(t, centralOffset, 8);
    put(t, 0x07064b50, 4);
    put(t, 0, 4);
    put(t, record, 8);
    put(t, 1, 4);
    put(t, 0x06054b50, 4);
    put(t, 0, 2);
    put(t, 0, 2);
    put(t, 1, 2);
    put(t, 1, 2);
    put(t, central.size(), 4);
    put(t, 0xffffffff, 4);
    put(t, 0, 2);
    return zip;
}

struct StoredEntry {
    std::string name, data;
    bool wrongCrc = false; // the stored CRC has one bit flipped
    bool utf8Flag = false; // the name is flagged as UTF-8 (general purpose bit 11), whatever it holds
};

// A zip of stored (uncompressed) files, mode rw-r--r--.
inline std::string storedZip(const std::vector<StoredEntry>& entries) {
    std::string zip, central;
    for (const auto& e : entries) {
        uint32_t crc =
            static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), e.data.size()));
        if (e.wrongCrc)
            crc ^= 1;
        const uint64_t offset = zip.size();
        auto common = [&](std::string& out) { // from "version needed" to the extra field's length
            put(out, 20, 2);
            put(out, e.utf8Flag ? 0x0800 : 0, 2);
            put(out, 0, 2);
            put(out, 0, 2);
            put(out, 0x21, 2);
            put(out, crc, 4);
            put(out, e.data.size(), 4);
            put(out, e.data.size(), 4);
            put(out, e.name.size(), 2);
            put(out, 0, 2);
        };
        put(zip, 0x04034b50, 4);
        common(zip);
        zip += e.name + e.data;
        put(central, 0x02014b50, 4);
        put(central, (3 << 8) | 20, 2);
        common(central);
        put(central, 0, 2);
        put(central, 0, 2);
        put(central, 0, 2);
        put(central, uint64_t(0100644) << 16, 4);
        put(central, offset, 4);
        central += e.name;
    }
    const uint64_t centralOffset = zip.size();
    zip += central;
    put(zip, 0x06054b50, 4);
    put(zip, 0, 2);
    put(zip, 0, 2);
    put(zip, entries.size(), 2);
    put(zip, entries.size(), 2);
    put(zip, central.size(), 4);
    put(zip, centralOffset, 4);
    put(zip, 0, 2);
    return zip;
}

} // namespace ziptest
