#include "ArchiveReader.h"

#include "ArchiveHeader.h"
#include "ByteOrder.h"
#include "Crc16.h"
#include "Unicode.h"

#include <algorithm>

namespace lha {
namespace {

// Level 3 headers declare a 32-bit length, and a level-1 chain of extended
// headers is bounded only by the skip size; nothing real comes near this, and
// the cap keeps a garbage length from turning into a huge allocation.
constexpr uint64_t kMaxHeaderSize = 1u << 20;

// Offsets shared by all levels.
constexpr size_t kMethodAt = 2;
constexpr size_t kMethodLength = 5;
constexpr size_t kPackedAt = 7;
constexpr size_t kOriginalAt = 11;
constexpr size_t kLevelAt = 20;
constexpr size_t kOsIdAt = 23;  // levels 2 and 3
constexpr uint8_t kOsOs9_68k = 'K';
constexpr size_t kCommonSize = 22;  // enough to see the level and, for levels 0 and 1, the name length

// Reads exactly size bytes at offset into out; false at the end of the file
// or on an error (then ioFailed is set).
bool ReadInto(InputFile& file, uint64_t offset, uint8_t* out, size_t size, bool& ioFailed)
{
    if (file.Seek(offset) != IoError::None) {
        ioFailed = true;
        return false;
    }
    size_t done = 0;
    while (done < size) {
        size_t got = 0;
        if (file.Read(out + done, size - done, got) != IoError::None) {
            ioFailed = true;
            return false;
        }
        if (got == 0)
            return false;
        done += got;
    }
    return true;
}

bool ReadAt(InputFile& file, uint64_t offset, size_t size, std::vector<uint8_t>& out, bool& ioFailed)
{
    out.resize(size);
    return ReadInto(file, offset, out.data(), size, ioFailed);
}

struct Parsed {
    uint64_t headerSize = 0;  // through the last extended header
    std::string method;
    uint64_t packedSize = 0;
    uint64_t originalSize = 0;
    uint16_t dataCrc = 0;
    std::vector<std::string> folders;
    std::string name;
    bool hasExtFolders = false;
    bool hasExtName = false;
    // Extended header 0x42: the sizes in 64 bits, for members of 4 GiB or
    // more; the base fields then hold their low 32 bits (or 0).
    bool hasExtSizes = false;
    uint64_t extPackedSize = 0;
    uint64_t extOriginalSize = 0;
    // 0x44/0x45: the exact names in UTF-16LE.
    std::u16string exactName;
    std::vector<std::u16string> exactFolders;
    bool hasExactName = false;
    bool hasExactFolders = false;
    bool isFolder = false;
    bool hasHeaderCrc = false;
    bool looksLevel2 = false;  // method dashes and level 2 in place, whether or not the rest holds
};

// Extended header 0x02: components each followed by 0xFF. The split is made at
// the bytes themselves: 0xFF is no lead or trail byte in any code page we
// meet, so a name ending in a stray lead byte cannot swallow its separator.
std::vector<std::string> SplitExtFolders(const CodePage& cp, const std::string& data)
{
    std::vector<std::string> folders;
    size_t start = 0;
    while (start <= data.size()) {
        size_t end = std::min(data.find('\xFF', start), data.size());
        for (std::string& part : SplitIntoComponents(cp, std::string_view(data).substr(start, end - start)))
            folders.push_back(std::move(part));
        start = end + 1;
    }
    return folders;
}

// The data of 0x44/0x45. False for an odd number of bytes (a name cut inside
// a unit) and for a surrogate without its pair: no writer makes either, and
// read as U+FFFD such a name would be taken for another member's, which a
// new file of that name would then replace.
bool FromUtf16Le(const std::string& data, std::u16string& text)
{
    if (data.size() % 2 != 0)
        return false;
    text.clear();
    for (size_t i = 0; i < data.size(); i += 2)
        text += static_cast<char16_t>(static_cast<uint8_t>(data[i]) | static_cast<uint8_t>(data[i + 1]) << 8);
    return IsValidUtf16(text);
}

// Extended header 0x45: components each followed by the unit 0xFFFF.
bool SplitExactFolders(const std::string& data, std::vector<std::u16string>& folders)
{
    std::u16string text;
    if (!FromUtf16Le(data, text))
        return false;
    folders.clear();
    for (size_t start = 0; start < text.size();) {
        size_t end = std::min(text.find(u'\uFFFF', start), text.size());
        if (end > start)
            folders.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

// Walks an extended-header chain inside buf: each header is type, data and
// the size of the next one (sizeWidth bytes). Returns false on a broken chain.
// crcOffset receives the position of the 0x00 header's CRC field, if any.
bool WalkExtensions(const CodePage& cp, const std::vector<uint8_t>& buf, size_t pos, uint32_t firstSize,
                    size_t sizeWidth, Parsed& out, size_t& crcOffset)
{
    uint32_t size = firstSize;
    while (size != 0) {
        if (size < 1 + sizeWidth || size > buf.size() - pos)
            return false;
        const uint8_t* ext = buf.data() + pos;
        size_t dataSize = size - 1 - sizeWidth;
        std::string data(reinterpret_cast<const char*>(ext + 1), dataSize);
        switch (ext[0]) {
        case 0x00:
            if (dataSize >= 2)
                crcOffset = pos + 1;
            break;
        case 0x01:
            out.name = data;
            out.hasExtName = true;
            break;
        case 0x02:
            out.folders = SplitExtFolders(cp, data);
            out.hasExtFolders = true;
            break;
        case 0x42:
            // Too short to hold both sizes: the 32-bit fields cannot be
            // trusted either, and guessing would misplace every later member.
            if (dataSize < 16)
                return false;
            out.extPackedSize = GetLe64(ext + 1);
            out.extOriginalSize = GetLe64(ext + 9);
            out.hasExtSizes = true;
            break;
        case 0x44:
            if (!FromUtf16Le(data, out.exactName))
                return false;
            out.hasExactName = true;
            break;
        case 0x45:
            if (!SplitExactFolders(data, out.exactFolders))
                return false;
            out.hasExactFolders = true;
            break;
        default: break;
        }
        size = sizeWidth == 2 ? GetLe16(ext + size - 2) : GetLe32(ext + size - 4);
        pos += dataSize + 1 + sizeWidth;
    }
    return true;
}

// Headers from us and from most writers carry their own CRC (extended header
// 0x00, computed with its field zeroed); a mismatch means the bytes are not
// what a writer put there. lhasa checks it at every level that has one.
bool HeaderCrcHolds(std::vector<uint8_t>& header, size_t crcOffset)
{
    uint16_t stored = GetLe16(&header[crcOffset]);
    header[crcOffset] = header[crcOffset + 1] = 0;
    return Crc16Update(0, header.data(), header.size()) == stored;
}

bool ChecksumMatches(const std::vector<uint8_t>& base)
{
    unsigned sum = 0;
    for (size_t i = 2; i < base.size(); ++i)
        sum += base[i];
    return static_cast<uint8_t>(sum) == base[1];
}

// Levels 0 and 1 keep the path in the base header: components separated by
// '\' (or '/'), walked character by character so that a Shift-JIS trail byte
// 0x5C stays in its name. 0xFF is an ordinary byte here; only extended header
// 0x02 uses it as a separator. At level 1, 0x01 and 0x02 replace the name and
// the folders where present, as lhasa does.
bool ParseLevel0Or1(InputFile& file, const CodePage& cp, uint64_t pos, uint64_t remaining, std::vector<uint8_t>& b,
                    Parsed& out, bool& ioFailed)
{
    const uint8_t level = b[kLevelAt];
    const size_t baseSize = size_t{b[0]} + 2;
    const size_t nameSize = b[21];
    const size_t minimum = level == 0 ? 24 + nameSize : 27 + nameSize;
    if (baseSize < minimum || baseSize > remaining || !ReadAt(file, pos, baseSize, b, ioFailed))
        return false;
    if (!ChecksumMatches(b))
        return false;
    const std::string_view basePath(reinterpret_cast<const char*>(&b[22]), nameSize);
    std::vector<std::string> parts = SplitIntoComponents(cp, basePath);
    // A folder entry's path ends in a separator and has no name of its own;
    // a -lhd- symbolic link's ("link|target") ends in its name or target.
    std::string baseName;
    if (!parts.empty() && !(out.isFolder && EndsWithSeparator(cp, basePath))) {
        baseName = std::move(parts.back());
        parts.pop_back();
    }
    out.dataCrc = GetLe16(&b[22 + nameSize]);
    uint64_t packed = GetLe32(&b[kPackedAt]);

    if (level == 1) {
        // The extended headers follow the base header and are counted in
        // its size field (offset 7, the skip size). Each one's size stands
        // in the last two bytes of the one before; read them one by one, so
        // that no byte of the data is read. The skip size is known for sure
        // only once they are read: 0x42 may widen it.
        size_t extStart = baseSize;
        for (uint32_t size = GetLe16(&b[b.size() - 2]); size != 0; size = GetLe16(&b[b.size() - 2])) {
            if (size < 3 || b.size() + size > kMaxHeaderSize || b.size() + size > remaining)
                return false;
            const size_t at = b.size();
            b.resize(at + size);
            if (!ReadInto(file, pos + at, b.data() + at, size, ioFailed))
                return false;
        }
        size_t crcOffset = 0;
        if (!WalkExtensions(cp, b, extStart, GetLe16(&b[extStart - 2]), 2, out, crcOffset))
            return false;
        if (crcOffset != 0 && !HeaderCrcHolds(b, crcOffset))
            return false;
        out.hasHeaderCrc = crcOffset != 0;
        // 0x42 widens the field it stands for, here the skip size.
        if (out.hasExtSizes)
            packed = out.extPackedSize;
        const uint64_t extTotal = b.size() - extStart;
        if (extTotal > packed)
            return false;
        packed -= extTotal;
    }
    if (!out.hasExtFolders)
        out.folders = std::move(parts);
    if (!out.hasExtName)
        out.name = std::move(baseName);
    out.headerSize = b.size();
    out.packedSize = packed;
    return true;
}

bool ParseLevel2Or3(InputFile& file, const CodePage& cp, uint64_t pos, uint64_t remaining, std::vector<uint8_t>& b,
                    Parsed& out, bool& ioFailed)
{
    size_t headerSize, extStart, sizeWidth;
    uint32_t firstSize;
    if (b[kLevelAt] == 2) {
        headerSize = GetLe16(&b[0]);
        // LHA for OS-9/68K (OS ID 'K') stores the length of the header after
        // this field, two bytes short. lhasa and 7-Zip read such a header as
        // two bytes longer, so its data begins two bytes later too (jlha
        // skips the member without a word).
        if (b.size() > kOsIdAt && b[kOsIdAt] == kOsOs9_68k)
            headerSize += 2;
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
    if (!WalkExtensions(cp, b, extStart, firstSize, sizeWidth, out, crcOffset))
        return false;
    if (crcOffset != 0 && !HeaderCrcHolds(b, crcOffset))
        return false;
    out.hasHeaderCrc = crcOffset != 0;
    out.headerSize = headerSize;
    out.packedSize = out.hasExtSizes ? out.extPackedSize : GetLe32(&b[kPackedAt]);
    out.dataCrc = GetLe16(&b[21]);
    return true;
}

// Parses the member at pos. Returns false when the bytes there are not a
// member header; sets ioFailed when reading itself failed.
bool ParseMember(InputFile& file, const CodePage& cp, uint64_t pos, uint64_t fileSize, Parsed& out, bool& ioFailed)
{
    std::vector<uint8_t> b;
    uint64_t remaining = fileSize - pos;
    if (remaining < kCommonSize ||
        !ReadAt(file, pos, static_cast<size_t>(std::min<uint64_t>(remaining, 32)), b, ioFailed))
        return false;
    if (b[kMethodAt] != '-' || b[kMethodAt + kMethodLength - 1] != '-')
        return false;
    out.looksLevel2 = b[kLevelAt] == 2;
    out.method.assign(reinterpret_cast<const char*>(&b[kMethodAt]), kMethodLength);
    out.isFolder = out.method == kMethodFolder;
    out.originalSize = GetLe32(&b[kOriginalAt]);
    bool parsed = false;
    switch (b[kLevelAt]) {
    case 0:
    case 1: parsed = ParseLevel0Or1(file, cp, pos, remaining, b, out, ioFailed); break;
    case 2:
    case 3: parsed = ParseLevel2Or3(file, cp, pos, remaining, b, out, ioFailed); break;
    default: break;
    }
    if (out.hasExtSizes)
        out.originalSize = out.extOriginalSize;
    return parsed;
}

// Unix writers store a symbolic link as a -lhd- member named "link|target";
// the target may hold separators, so the '|' can sit in any component (at
// level 2 some writers split the whole string at its last separator into
// 0x02 and 0x01). The member's path is what comes before the first '|'.
// Returns false, leaving components alone, when there is no '|'.
bool SplitSymbolicLink(const CodePage& cp, std::vector<std::string>& components, std::string& target)
{
    const std::string whole = JoinComponents(components);
    for (size_t i = 0; i < whole.size(); i += cp.CharLength(whole, i)) {
        if (whole[i] == '|') {
            target = whole.substr(i + 1);
            components = SplitIntoComponents(cp, std::string_view(whole).substr(0, i));
            return true;
        }
    }
    return false;
}

// The member's path from its stored 932 components, whose last one is the
// 0x01 (or base) name when withName: exact when a converter is given (see
// ArchivedMember).
void NameMember(const Cp932Converter* cp932, const Parsed& parsed, std::vector<std::string> components,
                bool withName, ArchivedMember& m)
{
    if (!cp932) {
        m.path = JoinComponents(components);
        return;
    }
    std::vector<std::string> exact;
    auto fromUtf16 = [&exact](const std::u16string& text) { Utf16ToUtf8(text, exact.emplace_back()); };
    if (parsed.hasExactFolders)
        std::ranges::for_each(parsed.exactFolders, fromUtf16);
    else
        for (size_t i = 0; i + (withName ? 1 : 0) < components.size(); ++i)
            exact.push_back(DecodeCp932(*cp932, components[i]));
    if (withName)
        parsed.hasExactName ? fromUtf16(parsed.exactName) : (void)exact.push_back(DecodeCp932(*cp932, components.back()));
    m.path = JoinComponents(exact);
    if (parsed.hasExactName || parsed.hasExactFolders)
        m.ansi = std::move(components);
}

ScanResult ScanMembers(InputFile& file, const Cp932Converter* cp932, std::vector<ArchivedMember>& members,
                       uint64_t* endMarkerAt)
{
    // Names in headers are 932 whatever the caller's own text is.
    const CodePage cp = CodePage::Cp932();
    members.clear();
    uint64_t size = file.Size();
    if (endMarkerAt)
        *endMarkerAt = size;
    uint64_t pos = 0;
    bool ioFailed = false;
    while (pos < size) {
        std::vector<uint8_t> first;
        if (!ReadAt(file, pos, static_cast<size_t>(std::min<uint64_t>(2, size - pos)), first, ioFailed))
            return ScanResult::ReadFailed;
        Parsed parsed;
        bool isMember = ParseMember(file, cp, pos, size, parsed, ioFailed);
        if (ioFailed)
            return ScanResult::ReadFailed;
        if (first[0] == 0 && !(isMember && parsed.hasHeaderCrc)) {
            // The end marker, or a level-2 header of 256, 512, ... bytes,
            // which starts with the same 0x00 (the low byte of its length).
            // A member is a whole header whose own CRC matches, which no end
            // marker followed by other bytes makes by accident. Bytes that
            // look like such a header but do not hold together are a damaged
            // member, not the end: taking them for the end would drop it and
            // all after it.
            // No header is 0 bytes long, though: 00 00 is the end whatever
            // follows (an append in place keeps it so until it commits).
            if (parsed.looksLevel2 && first.size() > 1 && first[1] != 0)
                return members.empty() ? ScanResult::NotArchive : ScanResult::Damaged;
            // A file that starts with the marker and goes on is not an
            // archive we wrote or could safely extend.
            if (pos == 0 && size > 1)
                return ScanResult::NotArchive;
            if (endMarkerAt)
                *endMarkerAt = pos;
            return ScanResult::Ok;
        }
        if (!isMember)
            return members.empty() ? ScanResult::NotArchive : ScanResult::Damaged;
        // Both sizes came from the file, the packed one as 64 bits when 0x42
        // gives it: their sum can wrap. One that wrapped to 0 once brought the
        // walk back to the same header for ever, collecting it again and
        // again until memory ran out. So the member is fitted into what is
        // left of the file one size at a time, by subtraction only; a header
        // is never empty, so the next one starts strictly after this one.
        const uint64_t left = size - pos;
        if (parsed.headerSize == 0 || parsed.headerSize > left || parsed.packedSize > left - parsed.headerSize)
            return ScanResult::Damaged;
        const uint64_t length = parsed.headerSize + parsed.packedSize;
        ArchivedMember m;
        m.offset = pos;
        m.length = length;
        std::vector<std::string> components = std::move(parsed.folders);
        const bool withName = !parsed.name.empty();
        if (withName)
            components.push_back(std::move(parsed.name));
        // The link's path is split out of the stored 932 bytes, before any
        // decoding: '|' can be a trail byte there.
        const bool isLink = parsed.isFolder && SplitSymbolicLink(cp, components, m.linkTarget);
        if (isLink)
            parsed.hasExactName = parsed.hasExactFolders = false;
        NameMember(cp932, parsed, std::move(components), withName && !isLink, m);
        m.isFolder = parsed.isFolder && !isLink;
        m.method = std::move(parsed.method);
        m.dataOffset = pos + parsed.headerSize;
        m.packedSize = parsed.packedSize;
        m.originalSize = parsed.originalSize;
        m.dataCrc = parsed.dataCrc;
        m.hasDataCrc = true;
        members.push_back(std::move(m));
        pos += length;
    }
    // No end marker after the last member: the extractors accept that, and
    // the rewrite adds one.
    return ScanResult::Ok;
}

}  // namespace

ScanResult ScanArchive(InputFile& file, const CodePage& /*cp*/, std::vector<ArchivedMember>& members,
                       uint64_t* endMarkerAt)
{
    return ScanMembers(file, nullptr, members, endMarkerAt);
}

ScanResult ScanArchive(InputFile& file, const Cp932Converter& cp932, std::vector<ArchivedMember>& members,
                       uint64_t* endMarkerAt)
{
    return ScanMembers(file, &cp932, members, endMarkerAt);
}

std::string MemberKey(const CodePage& cp, const std::string& path)
{
    return FoldCase(cp, path);
}

}  // namespace lha
