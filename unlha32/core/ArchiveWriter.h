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

// One entry of the archive being written, in the order it is written: an old
// member copied as it is, or a new one packed.
struct WriteStep {
    const ArchivedMember* old = nullptr;
    const NewMember* added = nullptr;
};

// Where a new member landed and what its header says of its data, so that the
// data can be checked by decoding it from the file as written.
struct WrittenMember {
    const NewMember* member = nullptr;
    std::string storedPath;  // as in the header, folders joined with '\'
    std::string method;      // "-lh5-", "-lh0-" or "-lhd-"
    uint64_t headerOffset = 0;
    uint64_t dataOffset = 0;
    uint64_t packedSize = 0;
    uint64_t originalSize = 0;
    uint16_t dataCrc = 0;  // CRC-16 of the bytes read from the source
};

class ArchiveWriter {
public:
    ArchiveWriter(FileSystem& fs, OutputFile& out, const std::string& archivePath, bool keepAttributes,
                  Progress& progress);

    // Writes the steps in order from out's current position, then the end
    // marker; old members are read from oldArchive. Does not close out.
    Status Write(InputFile* oldArchive, const std::vector<WriteStep>& steps);

    // The new members written, in archive order.
    const std::vector<WrittenMember>& Written() const { return written_; }

private:
    Status CopyMember(InputFile& archive, const ArchivedMember& m);
    Status AddMember(const NewMember& m);
    Status PutEndMarker();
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
    std::vector<WrittenMember> written_;
};

}  // namespace lha
