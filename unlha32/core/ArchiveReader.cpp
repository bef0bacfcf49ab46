#include "ArchiveReader.h"

#include "ByteOrder.h"
#include "Crc16.h"

#include <algorithm>

namespace lha {
namespace {

// Level 3 headers declare a 32-bit length; nothing real comes near this, and
// the cap keeps a garbage length from turning into a huge allocation.
constexpr uint64_t kMaxHeaderSize = 1u << 20;

bool ReadAt(InputFile& file, uint64_t offset, size_t size, std::vector<uint8_t>& out, bool& ioFailed)
{
    out.resize(size);
    if (file.Seek(offset) != IoError::None) {
        ioFailed = true;
        return false;
    }
    size_t done = 0;
    while (done < size) {
        size_t got = 0;
        if (file.Read(out.data() + done, size - done, got) != IoError::None) {
            ioFailed = true;
            return false;
        }
        if (got == 0)
            return false;
        done += got;
    }
    return true;
}

struct Parsed {
    uint64_t length = 0;  // header plus data
    std::vector<std::string> folders;
    std::string name;
    bool hasExtName = false;
    bool isFolder = false;
};

std::vector<std::string> SplitStoredPath(const CodePage& cp, std::string path)
{
    // 0xFF is the separator of extended header 0x02; it is never part of a
    // Shift-JIS character, so turning it into '/' cannot split one.
    std::replace(path.begin(), path.end(), '\xFF', '/');
    return SplitPath(cp, path);
}

// Walks an extended-header chain inside buf: each header is type, data and
// the size of the next one (sizeWidth bytes). Returns false on a broken chain.
// crcOffset receives the position of the 0x00 header's CRC field, if any.
bool WalkExtensions(const CodePage& cp, const std::vector<uint8_t>& buf, size_t pos, uint32_t firstSize,
                    size_t sizeWidth, Parsed& out, size_t* crcOffset, size_t* chainEnd)
{
    uint32_t size = firstSize;
    while (size != 0) {
        if (size < 1 + sizeWidth || pos + size > buf.size())
            return false;
        const uint8_t* ext = buf.data() + pos;
        size_t dataSize = size - 1 - sizeWidth;
        std::string data(reinterpret_cast<const char*>(ext + 1), dataSize);
        switch (ext[0]) {
        case 0x00:
            if (dataSize >= 2 && crcOffset)
                *crcOffset = pos + 1;
            break;
        case 0x01:
            out.name = data;
            out.hasExtName = true;
            break;
        case 0x02:
            out.folders = SplitStoredPath(cp, data);
            break;
        default:
            break;
        }
        size = sizeWidth == 2 ? GetLe16(ext + size - 2) : GetLe32(ext + size - 4);
        pos += dataSize + 1 + sizeWidth;
    }
    if (chainEnd)
        *chainEnd = pos;
    return true;
}

bool ChecksumMatches(const std::vector<uint8_t>& base)
{
    unsigned sum = 0;
    for (size_t i = 2; i < base.size(); ++i)
        sum += base[i];
    return static_cast<uint8_t>(sum) == base[1];
}

// Parses the member at pos. Returns false when the bytes there are not a
// member header; sets ioFailed when reading itself failed.
bool ParseMember(InputFile& file, const CodePage& cp, uint64_t pos, uint64_t fileSize, Parsed& out, bool& ioFailed)
{
    std::vector<uint8_t> b;
    uint64_t remaining = fileSize - pos;
    if (remaining < 22 || !ReadAt(file, pos, static_cast<size_t>(std::min<uint64_t>(remaining, 32)), b, ioFailed))
        return false;
    if (b[2] != '-' || b[6] != '-')
        return false;
    out.isFolder = std::equal(b.begin() + 2, b.begin() + 7, kMethodFolder);
    uint32_t packed = GetLe32(&b[7]);
    uint8_t level = b[20];

    if (level == 0 || level == 1) {
        size_t baseSize = size_t{b[0]} + 2;
        size_t nameSize = b[21];
        size_t minimum = level == 0 ? 24 + nameSize : 27 + nameSize;
        if (baseSize < minimum || baseSize > remaining || !ReadAt(file, pos, baseSize, b, ioFailed))
            return false;
        if (!ChecksumMatches(b))
            return false;
        std::vector<std::string> parts =
            SplitStoredPath(cp, std::string(reinterpret_cast<const char*>(&b[22]), nameSize));
        if (level == 0) {
            out.length = baseSize + uint64_t{packed};
            if (!parts.empty() && !out.isFolder) {
                out.name = parts.back();
                parts.pop_back();
            }
            out.folders = parts;
            return true;
        }
        // Level 1: offset 7 is the skip size, covering the extended headers
        // that follow the base header as well as the data.
        uint64_t skip = packed;
        out.length = baseSize + skip;
        std::vector<uint8_t> ext;
        size_t extBytes = static_cast<size_t>(std::min<uint64_t>({skip, fileSize - pos - baseSize, kMaxHeaderSize}));
        if (!ReadAt(file, pos + baseSize, extBytes, ext, ioFailed))
            return false;
        if (!WalkExtensions(cp, ext, 0, GetLe16(&b[baseSize - 2]), 2, out, nullptr, nullptr))
            return false;
        if (out.isFolder && out.folders.empty())
            out.folders = parts;
        else if (!out.isFolder && !out.hasExtName && !parts.empty())
            out.name = parts.back();
        return true;
    }

    if (level == 2 || level == 3) {
        size_t headerSize, extStart, sizeWidth;
        uint32_t firstSize;
        if (level == 2) {
            headerSize = GetLe16(&b[0]);
            extStart = 26;
            sizeWidth = 2;
            if (headerSize < extStart || headerSize > remaining || !ReadAt(file, pos, headerSize, b, ioFailed))
                return false;
            firstSize = GetLe16(&b[24]);
        } else {
            if (b.size() < 32 || GetLe16(&b[0]) != 4)
                return false;
            uint32_t declared = GetLe32(&b[24]);
            extStart = 32;
            sizeWidth = 4;
            if (declared < extStart || declared > kMaxHeaderSize || declared > remaining)
                return false;
            headerSize = declared;
            if (!ReadAt(file, pos, headerSize, b, ioFailed))
                return false;
            firstSize = GetLe32(&b[28]);
        }
        size_t crcOffset = 0;
        if (!WalkExtensions(cp, b, extStart, firstSize, sizeWidth, out, &crcOffset, nullptr))
            return false;
        // Headers from us and from most writers carry their own CRC; a
        // mismatch means the bytes are not what a writer put there.
        if (crcOffset != 0) {
            uint16_t stored = GetLe16(&b[crcOffset]);
            b[crcOffset] = b[crcOffset + 1] = 0;
            if (Crc16Update(0, b.data(), b.size()) != stored)
                return false;
        }
        out.length = headerSize + uint64_t{packed};
        return true;
    }
    return false;
}

}  // namespace

ScanResult ScanArchive(InputFile& file, const CodePage& cp, std::vector<ArchivedMember>& members,
                       uint64_t* endMarkerAt)
{
    members.clear();
    uint64_t size = file.Size();
    if (endMarkerAt)
        *endMarkerAt = size;
    uint64_t pos = 0;
    bool ioFailed = false;
    while (pos < size) {
        std::vector<uint8_t> first;
        if (!ReadAt(file, pos, 1, first, ioFailed))
            return ScanResult::ReadFailed;
        if (first[0] == 0) {
            // The end marker. A file that starts with it and goes on is not
            // an archive we wrote or could safely extend.
            if (pos == 0 && size > 1)
                return ScanResult::NotArchive;
            if (endMarkerAt)
                *endMarkerAt = pos;
            return ScanResult::Ok;
        }
        Parsed parsed;
        if (!ParseMember(file, cp, pos, size, parsed, ioFailed)) {
            if (ioFailed)
                return ScanResult::ReadFailed;
            return members.empty() ? ScanResult::NotArchive : ScanResult::Damaged;
        }
        if (parsed.length > size - pos)
            return ScanResult::Damaged;
        ArchivedMember m;
        m.offset = pos;
        m.length = parsed.length;
        std::vector<std::string> components = std::move(parsed.folders);
        if (!parsed.isFolder && !parsed.name.empty())
            components.push_back(parsed.name);
        m.path = JoinComponents(components);
        m.isFolder = parsed.isFolder;
        members.push_back(std::move(m));
        pos += parsed.length;
    }
    // No end marker after the last member: the extractors accept that, and
    // the rewrite adds one.
    return ScanResult::Ok;
}

std::string MemberKey(const CodePage& cp, const std::string& path)
{
    return FoldCase(cp, path);
}

}  // namespace lha
