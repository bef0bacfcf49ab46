#include "ArchiveWriter.h"

#include "ArchiveHeader.h"
#include "Crc16.h"
#include "IoStatus.h"
#include "Lh5Encoder.h"

#include <algorithm>
#include <memory>

namespace lha {
namespace {

// Hands compressed bytes to the output file and keeps the first error.
class FileSink : public ByteSink {
public:
    explicit FileSink(OutputFile& out) : out_(out) {}
    void Write(const uint8_t* data, size_t size) override
    {
        if (error_ == IoError::None)
            error_ = out_.Write(data, size);
    }
    IoError Error() const { return error_; }

private:
    OutputFile& out_;
    IoError error_ = IoError::None;
};

}  // namespace

ArchiveWriter::ArchiveWriter(FileSystem& fs, OutputFile& out, const std::string& archivePath, bool keepAttributes,
              Progress& progress)
    : fs_(fs), out_(out), archivePath_(archivePath), keepAttributes_(keepAttributes), progress_(progress),
      buffer_(kChunkSize)
{
}

Status ArchiveWriter::Write(InputFile* oldArchive, const std::vector<WriteStep>& steps)
{
    written_.clear();
    for (const WriteStep& step : steps) {
        Status s;
        if (step.old) {
            if (!oldArchive)
                return message::Internal(archivePath_);
            s = CopyMember(*oldArchive, *step.old);
        } else {
            s = AddMember(*step.added);
        }
        if (!s.Ok())
            return s;
    }
    return PutEndMarker();
}

Status ArchiveWriter::CopyMember(InputFile& archive, const ArchivedMember& m)
{
    progress_.BeginMember(m.path);
    if (archive.Seek(m.offset) != IoError::None)
        return message::CannotOpenArchive(archivePath_);
    uint64_t left = m.length;
    while (left > 0) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(left, buffer_.size()));
        size_t got = 0;
        if (archive.Read(buffer_.data(), want, got) != IoError::None || got == 0)
            return message::CannotOpenArchive(archivePath_);
        if (Status s = Put(buffer_.data(), got); !s.Ok())
            return s;
        left -= got;
        progress_.Advance(got);
        if (progress_.Cancelled())
            return message::Cancelled();
    }
    return {};
}

Status ArchiveWriter::AddMember(const NewMember& m)
{
    progress_.BeginMember(JoinComponents(m.stored));
    MemberHeader header = HeaderFor(m, keepAttributes_);
    std::vector<uint8_t> bytes;
    if (BuildLevel2Header(header, bytes) != HeaderProblem::None)
        return message::NameTooLong(m.source);
    uint64_t headerAt = out_.Position();
    if (Status s = Put(bytes.data(), bytes.size()); !s.Ok())
        return s;
    WrittenMember w{&m, JoinComponents(m.stored), header.method, headerAt, out_.Position(), 0, 0, 0};
    if (m.info.isFolder) {
        written_.push_back(std::move(w));
        return {};
    }

    std::unique_ptr<InputFile> in;
    if (IoError e = fs_.OpenRead(m.source, in); e != IoError::None)
        return ReadFailure(e, m.source);
    uint64_t dataAt = out_.Position();
    if (Status s = Pack(*in, m, header); !s.Ok())
        return s;

    // Same names, same optional fields: the final header has the length
    // of the placeholder and drops into its place.
    uint64_t endAt = out_.Position();
    std::vector<uint8_t> finalBytes;
    if (BuildLevel2Header(header, finalBytes) != HeaderProblem::None || finalBytes.size() != dataAt - headerAt)
        return message::Internal(m.source);
    if (IoError e = out_.Seek(headerAt); e != IoError::None)
        return WriteFailure(e);
    if (Status s = Put(finalBytes.data(), finalBytes.size()); !s.Ok())
        return s;
    if (IoError e = out_.Seek(endAt); e != IoError::None)
        return WriteFailure(e);
    w.method = header.method;
    w.packedSize = header.packedSize;
    w.originalSize = header.originalSize;
    w.dataCrc = header.dataCrc;
    written_.push_back(std::move(w));
    return {};
}

Status ArchiveWriter::PutEndMarker()
{
    const uint8_t endMarker = 0;
    return Put(&endMarker, 1);
}

// Compresses the file; falls back to storing it when -lh5- does not make
// it smaller. Fills in method, sizes and CRC.
Status ArchiveWriter::Pack(InputFile& in, const NewMember& m, MemberHeader& header)
{
    uint64_t dataAt = out_.Position();
    uint64_t total = 0;
    uint64_t advanced = 0;
    bool compressed = false;
    uint16_t crc = 0;
    if (m.info.size > 0) {
        FileSink sink(out_);
        // The limit makes the encoder give up as soon as its output would
        // not be smaller than the file as it was measured.
        Lh5Encoder encoder(sink, m.info.size);
        bool going = true;
        Status s = ReadAll(in, m, total, crc, advanced, [&](const uint8_t* data, size_t size) -> Status {
            going = encoder.Add(data, size);
            if (sink.Error() != IoError::None)
                return WriteFailure(sink.Error());
            return {};
        }, going);
        if (!s.Ok())
            return s;
        // A file that grew or shrank since it was measured is packed as
        // it is now; whatever happened, -lh5- must come out smaller.
        if (going)
            compressed = encoder.Finish() && encoder.PackedSize() < total;
        if (sink.Error() != IoError::None)
            return WriteFailure(sink.Error());
        if (compressed) {
            header.method = kMethodLh5;
            header.packedSize = static_cast<uint32_t>(encoder.PackedSize());
        }
    }
    if (!compressed) {
        if (IoError e = out_.Seek(dataAt); e != IoError::None)
            return WriteFailure(e);
        if (IoError e = out_.Truncate(); e != IoError::None)
            return WriteFailure(e);
        if (in.Seek(0) != IoError::None)
            return message::CannotRead(m.source);
        bool always = true;
        Status s = ReadAll(in, m, total, crc, advanced,
                           [&](const uint8_t* data, size_t size) { return Put(data, size); }, always);
        if (!s.Ok())
            return s;
        header.method = kMethodStored;
        header.packedSize = static_cast<uint32_t>(total);
    }
    header.originalSize = static_cast<uint32_t>(total);
    header.dataCrc = crc;
    return {};
}

// Reads the file from where it stands to its end, or until going turns
// false, handing each chunk to take. Keeps the size (refusing members the
// format cannot hold) and the CRC, and reports progress only for bytes
// beyond those already counted by an earlier pass over the same file.
template <typename Take>
Status ArchiveWriter::ReadAll(InputFile& in, const NewMember& m, uint64_t& total, uint16_t& crc, uint64_t& advanced,
               Take take, const bool& going)
{
    total = 0;
    crc = 0;
    while (going) {
        size_t got = 0;
        if (IoError e = in.Read(buffer_.data(), buffer_.size(), got); e != IoError::None)
            return ReadFailure(e, m.source);
        if (got == 0)
            break;
        total += got;
        if (total > kMaxMemberSize)
            return message::TooLarge(m.source);
        crc = Crc16Update(crc, buffer_.data(), got);
        if (Status s = take(buffer_.data(), got); !s.Ok())
            return s;
        if (total > advanced) {
            progress_.Advance(total - advanced);
            advanced = total;
        }
        if (progress_.Cancelled())
            return message::Cancelled();
    }
    return {};
}

Status ArchiveWriter::Put(const uint8_t* data, size_t size)
{
    if (IoError e = out_.Write(data, size); e != IoError::None)
        return WriteFailure(e);
    return {};
}

Status ArchiveWriter::WriteFailure(IoError e) const
{
    return lha::WriteFailure(e, archivePath_);
}

}  // namespace lha
