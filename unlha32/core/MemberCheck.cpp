// TEMPORARY stand-in of the commit branch until the decoder branch lands: it
// checks stored members only and lets -lh5- pass unchecked. Take the decoder
// branch's file when merging.
#include "MemberCheck.h"

#include "ArchiveHeader.h"
#include "Crc16.h"

#include <algorithm>
#include <vector>

namespace lha {

CheckResult CheckMemberData(InputFile& file, uint64_t dataOffset, const std::string& method, uint64_t packedSize,
                            uint64_t originalSize, uint16_t crc)
{
    if (method == kMethodFolder || method == kMethodLh5)
        return CheckResult::Ok;
    if (method != kMethodStored)
        return CheckResult::UnknownMethod;
    if (packedSize != originalSize)
        return CheckResult::SizeMismatch;
    if (file.Seek(dataOffset) != IoError::None)
        return CheckResult::ReadFailed;
    std::vector<uint8_t> buffer(256 * 1024);
    uint64_t left = packedSize;
    Crc16 sum;
    while (left > 0) {
        size_t got = 0;
        if (file.Read(buffer.data(), static_cast<size_t>(std::min<uint64_t>(left, buffer.size())), got) !=
            IoError::None)
            return CheckResult::ReadFailed;
        if (got == 0)
            return CheckResult::SizeMismatch;
        sum.Update(buffer.data(), got);
        left -= got;
    }
    return sum.Value() == crc ? CheckResult::Ok : CheckResult::CrcMismatch;
}

}  // namespace lha
