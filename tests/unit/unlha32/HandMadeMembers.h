// Archive members as other writers lay them out, built byte by byte from the
// format description: every level, other OS IDs (OS-9/68K's short level-2
// length), extended headers we never write (0x42), -lhd- symbolic links.
// Tests of the reader, the updater and the interop with real extractors
// share them.
#pragma once

#include "ByteOrder.h"
#include "Crc16.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lha::test {

using Bytes = std::vector<uint8_t>;

// The first member jlha wrote for a 30-byte a.txt (level 2, OS 0x00, header
// CRC 0x10FC), with stand-in bytes for its 25 bytes of -lh5- data.
inline Bytes JlhaMember()
{
    Bytes b = {0x27, 0x00, 0x2D, 0x6C, 0x68, 0x35, 0x2D, 0x19, 0x00, 0x00, 0x00, 0x1E, 0x00,
               0x00, 0x00, 0x84, 0x3F, 0x1D, 0x6B, 0x20, 0x02, 0x41, 0x61, 0x00, 0x05, 0x00,
               0x00, 0xFC, 0x10, 0x08, 0x00, 0x01, 0x61, 0x2E, 0x74, 0x78, 0x74, 0x00, 0x00};
    b.resize(b.size() + 25, 0xAB);
    return b;
}

inline uint16_t CrcOf(const std::string& data)
{
    return Crc16Update(0, reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

inline void FixChecksum(Bytes& header)
{
    unsigned sum = 0;
    for (size_t i = 2; i < header.size(); ++i)
        sum += header[i];
    header[1] = static_cast<uint8_t>(sum);
}

// Level 0: the whole path in the base header with '\' separators; Unix
// writers add an extension area after the CRC (UnixArea0).
inline Bytes Level0Member(const std::string& path, const std::string& data, const char* method = "-lh0-",
                          const Bytes& area = {})
{
    Bytes h(22, 0);
    h[0] = static_cast<uint8_t>(22 + path.size() + area.size());
    std::copy_n(method, 5, h.begin() + 2);
    PutLe32(&h[7], static_cast<uint32_t>(data.size()));
    PutLe32(&h[11], static_cast<uint32_t>(data.size()));
    h[19] = 0x20;
    h[21] = static_cast<uint8_t>(path.size());
    h.insert(h.end(), path.begin(), path.end());
    AppendLe16(h, CrcOf(data));
    h.insert(h.end(), area.begin(), area.end());
    FixChecksum(h);
    h.insert(h.end(), data.begin(), data.end());
    return h;
}

// A Unix file mode; 0120000 marks a symbolic link, which lhasa requires
// before it reads a "link|target" name as one.
inline constexpr uint16_t kUnixSymlink = 0120777;

// The level-0 extension area of Unix writers: 'U', 0, mtime, mode, uid, gid.
inline Bytes UnixArea0(uint16_t mode)
{
    Bytes area = {'U', 0, 0, 0, 0, 0x65, 0, 0, 0xE8, 0x03, 0xE8, 0x03};
    PutLe16(&area[6], mode);
    return area;
}

// Extended header 0x50's data: the Unix mode.
inline std::string UnixMode(uint16_t mode)
{
    return {static_cast<char>(mode & 0xFF), static_cast<char>(mode >> 8)};
}

// Level 1: name in the base header, then extended headers (type and data
// each) counted by the skip size. An empty folder sends no 0x02 header;
// extra ones follow it.
inline Bytes Level1Member(const std::string& folder, const std::string& name, const std::string& data,
                          const char* method = "-lh0-", const std::vector<std::pair<uint8_t, Bytes>>& extra = {},
                          std::optional<uint32_t> skipField = std::nullopt)
{
    Bytes h(22, 0);
    h[0] = static_cast<uint8_t>(25 + name.size());
    std::copy_n(method, 5, h.begin() + 2);
    Bytes ext;
    uint16_t firstSize = 0;
    auto add = [&](uint8_t type, const Bytes& bytes) {
        const uint16_t size = static_cast<uint16_t>(bytes.size() + 3);
        if (ext.empty())
            firstSize = size;
        else
            PutLe16(&ext[ext.size() - 2], size);
        ext.push_back(type);
        ext.insert(ext.end(), bytes.begin(), bytes.end());
        ext.push_back(0);
        ext.push_back(0);
    };
    if (!folder.empty()) {
        Bytes path(folder.begin(), folder.end());
        path.push_back(0xFF);
        add(0x02, path);
    }
    for (const auto& [type, bytes] : extra)
        add(type, bytes);
    PutLe32(&h[7], skipField.value_or(static_cast<uint32_t>(data.size() + ext.size())));
    PutLe32(&h[11], static_cast<uint32_t>(data.size()));
    h[19] = 0x20;
    h[20] = 1;
    h[21] = static_cast<uint8_t>(name.size());
    h.insert(h.end(), name.begin(), name.end());
    AppendLe16(h, CrcOf(data));
    h.push_back('U');
    AppendLe16(h, firstSize);
    FixChecksum(h);
    h.insert(h.end(), ext.begin(), ext.end());
    h.insert(h.end(), data.begin(), data.end());
    return h;
}

// Level 2: the header CRC (0x00) first, then the given extended headers.
struct Level2 {
    std::string method = "-lh0-";
    std::vector<std::pair<uint8_t, std::string>> ext;
    std::string data;
    uint8_t os = 'W';
    // The base size fields when they are not the data's size.
    std::optional<uint32_t> packedField, originalField;
};

inline Bytes Build(const Level2& m)
{
    Bytes h(24, 0);
    std::copy_n(m.method.begin(), 5, h.begin() + 2);
    PutLe32(&h[7], m.packedField.value_or(static_cast<uint32_t>(m.data.size())));
    PutLe32(&h[11], m.originalField.value_or(static_cast<uint32_t>(m.data.size())));
    PutLe32(&h[15], 1700000000);
    h[19] = 0x20;
    h[20] = 2;
    PutLe16(&h[21], CrcOf(m.data));
    h[23] = m.os;
    AppendLe16(h, 5);
    h.insert(h.end(), {0x00, 0, 0});  // the CRC, at offset 27
    for (const auto& [type, data] : m.ext) {
        AppendLe16(h, static_cast<uint16_t>(data.size() + 3));
        h.push_back(type);
        h.insert(h.end(), data.begin(), data.end());
    }
    AppendLe16(h, 0);
    // LHA for OS-9/68K leaves the length field's own two bytes out.
    PutLe16(&h[0], static_cast<uint16_t>(h.size() - (m.os == 'K' ? 2 : 0)));
    PutLe16(&h[27], Crc16Update(0, h.data(), h.size()));
    h.insert(h.end(), m.data.begin(), m.data.end());
    return h;
}

// Level 2 with a header CRC (0x00) and a name (0x01). A name of 222 bytes
// makes the header 256 bytes long: it starts 00 01.
inline Bytes Level2Member(const std::string& name, const std::string& data)
{
    return Build({.ext = {{0x01, name}}, .data = data});
}

// Level 3: a 32-bit header length at 24, 32-bit sizes in the chain.
inline Bytes Level3Member(const std::string& name, const std::string& data)
{
    Bytes h(32, 0);
    PutLe16(&h[0], 4);
    std::copy_n("-lh0-", 5, h.begin() + 2);
    PutLe32(&h[7], static_cast<uint32_t>(data.size()));
    PutLe32(&h[11], static_cast<uint32_t>(data.size()));
    h[19] = 0x20;
    h[20] = 3;
    PutLe16(&h[21], CrcOf(data));
    h[23] = 'U';
    PutLe32(&h[24], static_cast<uint32_t>(32 + name.size() + 5));
    PutLe32(&h[28], static_cast<uint32_t>(name.size() + 5));
    h.push_back(0x01);
    h.insert(h.end(), name.begin(), name.end());
    h.insert(h.end(), 4, 0);
    h.insert(h.end(), data.begin(), data.end());
    return h;
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

}  // namespace lha::test
