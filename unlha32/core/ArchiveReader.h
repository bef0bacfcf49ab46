// Walks the members of an existing archive without unpacking anything: the
// updater copies kept members byte for byte and needs each one's extent and
// stored path. Reads headers of levels 0 to 3 from any writer.
#pragma once

#include "CodePage.h"
#include "FileSystem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lha {

struct ArchivedMember {
    uint64_t offset = 0;  // of the header
    uint64_t length = 0;  // header and packed data
    std::string path;     // folders and name joined with '\', as stored
    bool isFolder = false;
};

enum class ScanResult {
    Ok,
    NotArchive,  // the first member header is not one
    Damaged,     // a later header is broken, or the data runs past the end
    ReadFailed,
};

// An empty file counts as an archive without members: nothing in it can be
// lost. Bytes after the end marker are ignored.
ScanResult ScanArchive(InputFile& file, const CodePage& cp, std::vector<ArchivedMember>& members);

// The key under which two stored paths are the same member: components in
// Windows' case-insensitive sense.
std::string MemberKey(const CodePage& cp, const std::string& path);

}  // namespace lha
