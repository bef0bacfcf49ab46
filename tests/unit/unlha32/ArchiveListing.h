// Reads back what the updater wrote: each member's stored path and the
// level-2 fields the tests check. Compressed data is never compared (a better
// compressor must not break a test); contents are checked through the CRC and
// the size here, and through real extractors in the interop tests.
#pragma once

#include "ArchiveReader.h"
#include "ByteOrder.h"
#include "MemoryFileSystem.h"
#include "TestText.h"

#include <string>
#include <vector>

namespace lha::test {

struct Listed {
    std::string path;  // exact, UTF-8
    std::vector<uint8_t> types;  // of the extended headers, in order
    std::string method;
    uint32_t packedSize = 0;
    uint32_t originalSize = 0;
    uint16_t crc = 0;
    int attributes = -1;               // -1: no 0x40 header
    std::vector<uint8_t> folderField;  // raw 0x02 data
    std::vector<uint8_t> nameField;    // raw 0x01 data
    std::vector<uint8_t> exactName;    // raw 0x44 data
    std::vector<uint8_t> exactFolders; // raw 0x45 data
};

inline std::vector<Listed> ListArchive(const std::vector<uint8_t>& bytes)
{
    MemoryInput in(bytes);
    std::vector<ArchivedMember> members;
    if (ScanArchive(in, Cp932(), members) != ScanResult::Ok)
        return {};
    std::vector<Listed> listed;
    for (const ArchivedMember& m : members) {
        const uint8_t* h = bytes.data() + m.offset;
        Listed l;
        l.path = m.path;
        l.method.assign(reinterpret_cast<const char*>(h + 2), 5);
        l.packedSize = GetLe32(h + 7);
        l.originalSize = GetLe32(h + 11);
        l.crc = GetLe16(h + 21);
        size_t pos = 26;
        for (uint16_t size = h[20] == 2 ? GetLe16(h + 24) : 0; size != 0; size = GetLe16(h + pos - 2)) {
            l.types.push_back(h[pos]);
            std::vector<uint8_t> data(h + pos + 1, h + pos + size - 2);
            switch (h[pos]) {
            case 0x40: l.attributes = GetLe16(h + pos + 1); break;
            case 0x01: l.nameField = data; break;
            case 0x02: l.folderField = data; break;
            case 0x44: l.exactName = data; break;
            case 0x45: l.exactFolders = data; break;
            }
            pos += size;
        }
        listed.push_back(l);
    }
    return listed;
}

inline std::vector<std::string> Paths(const std::vector<Listed>& listed)
{
    std::vector<std::string> paths;
    for (const Listed& l : listed)
        paths.push_back(l.path);
    return paths;
}

}  // namespace lha::test
