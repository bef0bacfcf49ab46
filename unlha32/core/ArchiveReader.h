// Walks the members of an existing archive without unpacking anything: the
// updater copies kept members byte for byte and needs each one's extent and
// stored path. Reads headers of levels 0 to 3 from any writer.
#pragma once

#include "CodePage.h"
#include "Cp932.h"
#include "FileSystem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lha {

struct ArchivedMember {
    uint64_t offset = 0;  // of the header
    uint64_t length = 0;  // header and packed data
    // Folders and name joined with '\': with a Cp932Converter the exact name
    // in UTF-8 (0x44/0x45 when the header has them, else the 932 names
    // decoded), without one the bytes as stored.
    std::string path;
    // With a converter, for a header that has 0x44/0x45: each component as
    // 0x01/0x02 hold it (932 bytes, maybe a stand-in). Empty otherwise: the
    // 932 names are then the exact ones.
    std::vector<std::string> ansi;
    bool isFolder = false;
    // A symbolic link (a -lhd- member named "link|target"): path is the link's,
    // this the target as stored. Empty for every other member.
    std::string linkTarget;
    // What the header says of the data, for checking it by decoding.
    std::string method;       // five characters, "-lh5-"
    uint64_t dataOffset = 0;  // first byte of the packed data
    uint64_t packedSize = 0;
    uint64_t originalSize = 0;
    uint16_t dataCrc = 0;
    bool hasDataCrc = false;  // whether the header has the field (every level read here does)
};

enum class ScanResult {
    Ok,
    NotArchive,  // the first member header is not one
    Damaged,     // a later header is broken, or a member does not fit in what is
                 // left of the file (each header starts strictly after the one
                 // before and inside the file, whatever sizes a header gives)
    ReadFailed,
};

// An empty file counts as an archive without members: nothing in it can be
// lost. Bytes after the end marker are ignored. endMarkerAt, when given,
// receives the offset of the end marker, or the file's size when it has none
// (new members can be appended in place only when the marker is its last byte).
ScanResult ScanArchive(InputFile& file, const CodePage& cp, std::vector<ArchivedMember>& members,
                       uint64_t* endMarkerAt = nullptr);
// The same with each member's exact name (ArchivedMember::path).
ScanResult ScanArchive(InputFile& file, const Cp932Converter& cp932, std::vector<ArchivedMember>& members,
                       uint64_t* endMarkerAt = nullptr);

// The key under which two stored paths are the same member: components in
// Windows' case-insensitive sense.
std::string MemberKey(const CodePage& cp, const std::string& path);

}  // namespace lha
