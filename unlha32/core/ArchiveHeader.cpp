#include "ArchiveHeader.h"

#include "ByteOrder.h"
#include "Crc16.h"

namespace lha {
namespace {

constexpr size_t kFixedSize = 26;   // base fields plus the first next-size field
constexpr size_t kExtOverhead = 3;  // type byte and the next-size field
constexpr uint64_t kFileTimeToUnixEpoch = 116444736000000000ull;

bool IsValidComponent(const std::string& component)
{
    if (component.empty() || component == "." || component == "..")
        return false;
    for (char c : component)
        if (c == '\0' || static_cast<uint8_t>(c) == 0xFF)
            return false;
    return true;
}

bool IsValidComponent(const std::u16string& component)
{
    if (component.empty() || component == u"." || component == u"..")
        return false;
    return component.find_first_of(std::u16string_view(u"\0\uFFFF", 2)) == std::u16string::npos;
}

// One extended header under construction: its type and data; the next-size
// field is filled in when the chain is laid out.
struct Extension {
    uint8_t type;
    std::vector<uint8_t> data;
};

std::vector<uint8_t> Bytes(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

void AppendUtf16Le(std::vector<uint8_t>& out, std::u16string_view text)
{
    for (char16_t u : text) {
        out.push_back(static_cast<uint8_t>(u & 0xFF));
        out.push_back(static_cast<uint8_t>(u >> 8));
    }
}

}  // namespace

uint32_t UnixTimeFromFileTime(uint64_t fileTime)
{
    if (fileTime < kFileTimeToUnixEpoch)
        return 0;
    uint64_t seconds = (fileTime - kFileTimeToUnixEpoch) / 10000000u;
    return seconds > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(seconds);
}

HeaderProblem BuildLevel2Header(const MemberHeader& header, std::vector<uint8_t>& out)
{
    if (header.method.size() != 5)
        return HeaderProblem::BadMethod;
    for (const std::string& folder : header.folders)
        if (!IsValidComponent(folder))
            return HeaderProblem::BadComponent;
    if (!header.name.empty() && !IsValidComponent(header.name))
        return HeaderProblem::BadComponent;
    if (header.exact) {
        if (header.exactFolders.size() != header.folders.size() || header.exactName.empty() != header.name.empty())
            return HeaderProblem::BadComponent;
        for (const std::u16string& folder : header.exactFolders)
            if (!IsValidComponent(folder))
                return HeaderProblem::BadComponent;
        if (!header.name.empty() && !IsValidComponent(header.exactName))
            return HeaderProblem::BadComponent;
    }

    std::vector<Extension> extensions;
    extensions.push_back({0x00, {0, 0}});  // header CRC, filled in last
    if (!header.name.empty()) {
        extensions.push_back({0x01, Bytes(header.name)});
        if (header.exact) {
            std::vector<uint8_t> name;
            AppendUtf16Le(name, header.exactName);
            extensions.push_back({0x44, std::move(name)});
        }
    }
    if (!header.folders.empty()) {
        std::vector<uint8_t> path;
        // Every component, the last one included, ends in 0xFF: one extractor
        // glues folder and name together without the final one.
        for (const std::string& folder : header.folders) {
            path.insert(path.end(), folder.begin(), folder.end());
            path.push_back(0xFF);
        }
        extensions.push_back({0x02, std::move(path)});
        if (header.exact) {
            // The same reader refuses the archive without the final 0xFFFF.
            std::vector<uint8_t> exact;
            for (const std::u16string& folder : header.exactFolders) {
                AppendUtf16Le(exact, folder);
                AppendUtf16Le(exact, u"\uFFFF");
            }
            extensions.push_back({0x45, std::move(exact)});
        }
    }
    if (header.attributes) {
        std::vector<uint8_t> data(2);
        PutLe16(data.data(), *header.attributes);
        extensions.push_back({0x40, std::move(data)});
    }
    if (header.fileTimes) {
        std::vector<uint8_t> data(24);
        PutLe64(data.data(), header.fileTimes->creation);
        PutLe64(data.data() + 8, header.fileTimes->lastWrite);
        PutLe64(data.data() + 16, header.fileTimes->lastAccess);
        extensions.push_back({0x41, std::move(data)});
    }

    size_t total = kFixedSize;
    for (const Extension& e : extensions)
        total += e.data.size() + kExtOverhead;
    // A header whose length ends in 0x00 would begin with a 0x00 byte, which
    // some readers take for the end of the archive. Padding after the chain
    // misleads a reader that ignores T, so the CRC header grows a byte instead.
    if ((total & 0xFF) == 0) {
        extensions.front().data.push_back(0);
        ++total;
    }
    if (total > 0xFFFF)
        return HeaderProblem::TooLong;

    out.assign(kFixedSize - 2, 0);
    PutLe16(&out[0], static_cast<uint16_t>(total));
    for (int i = 0; i < 5; ++i)
        out[2 + i] = static_cast<uint8_t>(header.method[i]);
    PutLe32(&out[7], header.packedSize);
    PutLe32(&out[11], header.originalSize);
    PutLe32(&out[15], header.unixTime);
    out[19] = 0x20;  // one extractor refuses the archive when this is 0
    out[20] = 2;     // level
    PutLe16(&out[21], header.dataCrc);
    out[23] = kOsWindowsNt;  // keeps names as they are; 'M' would lower-case them
    for (const Extension& e : extensions) {
        AppendLe16(out, static_cast<uint16_t>(e.data.size() + kExtOverhead));
        out.push_back(e.type);
        out.insert(out.end(), e.data.begin(), e.data.end());
    }
    AppendLe16(out, 0);  // end of the chain

    // The CRC field sits right after the first next-size field and the type byte.
    constexpr size_t crcOffset = kFixedSize + 1;
    PutLe16(&out[crcOffset], Crc16Update(0, out.data(), out.size()));
    return HeaderProblem::None;
}

}  // namespace lha
