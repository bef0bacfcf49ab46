// Proves a member's data: decodes it the way an extractor would and compares
// size and CRC with what its header promises. The updater runs it on every
// member it writes, so that an archive is never left holding data nobody can
// unpack; lzhtest runs it on whole archives.
#pragma once

#include "FileSystem.h"

#include <cstdint>
#include <functional>
#include <string>

namespace lha {

enum class CheckResult {
    Ok,
    ReadFailed,     // the file could not be read (an I/O error, not a short file)
    Damaged,        // the data ends early, in the file or in its stream, or is no valid stream
    SizeMismatch,   // a valid stream of more data than the header says, or a stored
                    // member whose packed and original sizes differ
    CrcMismatch,    // it gives the right amount of data with another CRC
    UnknownMethod,  // a method this library does not decode: the data is not checked
    Stopped,        // stop said so before the data was all read
};

// Decodes packedSize bytes of method's data at dataOffset and checks that they give originalSize
// bytes whose CRC-16 is crc. "-lh0-" is checked as stored, "-lh4-" to "-lh7-" decoded, "-lhd-"
// (a folder or a symbolic link, no data) always passes. stop, when
// given, is asked before every read (at most 64 KiB apart): a member of gigabytes takes seconds
// to decode, and the user who cancels meanwhile must not wait for it.
CheckResult CheckMemberData(InputFile& file, uint64_t dataOffset, const std::string& method, uint64_t packedSize,
                            uint64_t originalSize, uint16_t crc, const std::function<bool()>& stop = {});

// A few words naming the result, for listings and messages ("CRC mismatch").
const char* CheckResultText(CheckResult result);

}  // namespace lha
