// Writes members into an archive file: members of an old archive copied byte
// for byte, new members packed (-lh5-, or stored when that is not smaller)
// behind a header that is rewritten once the sizes and CRC are known, and the
// end marker.
#pragma once

#include "ArchiveReader.h"
#include "Collector.h"
#include "FileSystem.h"
#include "Status.h"
#include "Updater.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lha {

class ArchiveWriter {
public:
    ArchiveWriter(FileSystem& fs, OutputFile& out, const std::string& archivePath, bool keepAttributes,
                  Progress& progress);

    Status CopyMember(InputFile& archive, const ArchivedMember& m);
    Status AddMember(const NewMember& m);
    Status Finish();

private:
    Status Pack(InputFile& in, const NewMember& m, MemberHeader& header);
    template <typename Take>
    Status ReadAll(InputFile& in, const NewMember& m, uint64_t& total, uint16_t& crc, uint64_t& advanced,
                   Take take, const bool& going);
    Status Put(const uint8_t* data, size_t size);
    Status WriteFailure(IoError e) const;

    FileSystem& fs_;
    OutputFile& out_;
    const std::string& archivePath_;
    bool keepAttributes_;
    Progress& progress_;
    std::vector<uint8_t> buffer_;
};

}  // namespace lha
