// Checks a member's data by decoding it from the archive file as written.
// TEMPORARY stand-in of the commit branch: the decoder branch brings the real
// one, which decodes -lh5-; take that one when merging.
#pragma once

#include "FileSystem.h"

#include <cstdint>
#include <string>

namespace lha {

enum class CheckResult { Ok, ReadFailed, Damaged, SizeMismatch, CrcMismatch, UnknownMethod };

// Decodes packedSize bytes of method's data at dataOffset and checks that they give originalSize
// bytes whose CRC-16 is crc. "-lh0-" is checked as stored, "-lhd-" always passes.
CheckResult CheckMemberData(InputFile& file, uint64_t dataOffset, const std::string& method, uint64_t packedSize,
                            uint64_t originalSize, uint16_t crc);

}  // namespace lha
