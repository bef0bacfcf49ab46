// Level-2 member headers: the only level we write (levels 0 and 1 keep the
// path in a length-limited base field that uses 0x5C as separator, which
// clashes with Shift-JIS trail bytes; level 3 is refused by some extractors).
//
// Layout written, all little-endian:
//   0  T: total header length      15 Unix mtime (UTC)      23 OS ID 'W'
//   2  method "-lh5-"              19 0x20 (must not be 0)  24 size of first
//   7  packed size                 20 level 2                  extended header
//   11 original size               21 data CRC-16           26 extended headers
// Extended headers follow as type, data, size of the next one (0 ends):
//   0x00 header CRC over all T bytes (computed with the field zeroed); first
//   0x01 file name   0x02 folders, each followed by 0xFF   0x40 attributes
//   0x41 FILETIMEs: creation, last write, last access
// and, for a name code page 932 cannot hold, the exact name in UTF-16LE:
//   0x44 file name, right after 0x01
//   0x45 folders, each followed by the unit 0xFFFF, right after 0x02
// One reader takes whichever of 0x01/0x44 (0x02/0x45) comes later and, once
// it has met either exact field, decodes all of the header's names as
// UTF-16: so both go together, each after its 932 field. Readers that skip
// them use 0x01/0x02, which then hold a stand-in (StoredNames.h).
//   folder 폴더 (F4 D3 54 B3), name café.txt, stand-ins __ and caf_.txt:
//   ... | 01 63 61 66 5F 2E 74 78 74 13 00 | 44 63 00 61 00 66 00 E9 00 2E 00
//   74 00 78 00 74 00 06 00 | 02 5F 5F FF 09 00 | 45 F4 D3 54 B3 FF FF 05 00 | 40 ...
//
// A real header, folder 資料 (8E 91 97 BF), name 表.txt (95 5C ...):
//   35 00 2D 6C 68 35 2D 0A 00 00 00 64 00 00 00 00 F1 53 65 20 02 98 F8 57
//   05 00 | 00 F0 AF 09 00 | 01 95 5C 2E 74 78 74 08 00 | 02 8E 91 97 BF FF
//   05 00 | 40 20 00 00 00
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lha {

inline constexpr char kMethodStored[] = "-lh0-";
inline constexpr char kMethodLh5[] = "-lh5-";
inline constexpr char kMethodFolder[] = "-lhd-";

inline constexpr uint8_t kOsWindowsNt = 'W';
inline constexpr uint16_t kAttributeReadOnly = 0x01;
inline constexpr uint16_t kAttributeHidden = 0x02;
inline constexpr uint16_t kAttributeSystem = 0x04;
inline constexpr uint16_t kAttributeFolder = 0x10;
inline constexpr uint16_t kAttributeArchive = 0x20;

// Windows FILETIME values: 100-ns intervals since 1601-01-01 UTC.
struct FileTimes {
    uint64_t creation = 0;
    uint64_t lastWrite = 0;
    uint64_t lastAccess = 0;
};

// The Unix time LHA's base field wants for a FILETIME, clamped to what 32
// bits can hold (before 1970 gives 0, after 2106 the largest value).
uint32_t UnixTimeFromFileTime(uint64_t fileTime);

struct MemberHeader {
    std::string method = kMethodStored;  // five characters
    uint32_t packedSize = 0;
    uint32_t originalSize = 0;
    uint32_t unixTime = 0;
    uint16_t dataCrc = 0;
    std::optional<uint16_t> attributes;
    std::optional<FileTimes> fileTimes;
    // Path components in the archive's code page, outermost first. For a
    // folder entry (-lhd-) they are the folder's own path and name is empty.
    std::vector<std::string> folders;
    std::string name;
    // The exact names, when 0x01/0x02 hold stand-ins: written as 0x44/0x45.
    bool exact = false;
    std::vector<std::u16string> exactFolders;
    std::u16string exactName;
};

enum class HeaderProblem {
    None,
    BadMethod,     // method is not five characters
    BadComponent,  // empty, ".", "..", or holding a 0xFF or NUL byte (exact: the unit 0xFFFF or NUL)
    TooLong,       // more than 65535 bytes
};

// Builds the complete header. Its length depends only on the names and the
// set of optional fields, never on sizes, CRC or method, so a caller may
// write it with placeholder values and overwrite it after the data.
HeaderProblem BuildLevel2Header(const MemberHeader& header, std::vector<uint8_t>& out);

}  // namespace lha
