#include "Updater.h"

#include "ArchiveHeader.h"
#include "ArchiveReader.h"
#include "Crc16.h"
#include "Lh5Encoder.h"

#include <algorithm>
#include <map>
#include <memory>
#include <new>

namespace lha {
namespace {

// Sizes are 32-bit fields; the 64-bit extension is not read by every
// extractor, so such files are refused rather than written unreadable.
constexpr uint64_t kMaxMemberSize = 0xFFFFFFFFu;
constexpr uint16_t kStoredAttributeBits =
    kAttributeReadOnly | kAttributeHidden | kAttributeSystem | kAttributeArchive;

// A file or folder the command takes.
struct NewMember {
    std::string source;               // full path to read
    std::vector<std::string> stored;  // path inside the archive
    FileInfo info;
};

// The stored path of a member token: never a drive, a root or a ".." step,
// whatever the caller wrote.
std::vector<std::string> SafeComponents(const CodePage& cp, std::string_view path)
{
    std::vector<std::string> parts;
    std::vector<std::string> raw = SplitPath(cp, path);
    for (size_t i = 0; i < raw.size(); ++i) {
        if (i == 0 && raw[i].size() == 2 && raw[i][1] == ':' && IsAbsolutePath(raw[i]))
            continue;
        if (raw[i] == "." || raw[i] == "..")
            continue;
        parts.push_back(raw[i]);
    }
    return parts;
}

MemberHeader HeaderFor(const NewMember& m, bool keepAttributes)
{
    MemberHeader h;
    uint16_t attributes = keepAttributes ? (m.info.attributes & kStoredAttributeBits) : kAttributeArchive;
    if (m.info.isFolder) {
        h.method = kMethodFolder;
        h.folders = m.stored;
        h.attributes = static_cast<uint16_t>((attributes & ~kAttributeArchive) | kAttributeFolder);
    } else {
        h.method = kMethodLh5;
        h.folders.assign(m.stored.begin(), m.stored.end() - 1);
        h.name = m.stored.back();
        h.originalSize = static_cast<uint32_t>(m.info.size);
        h.attributes = attributes;
    }
    h.unixTime = UnixTimeFromFileTime(m.info.times.lastWrite);
    h.fileTimes = m.info.times;
    return h;
}

Status ReadFailure(IoError e, const std::string& path)
{
    return e == IoError::Locked ? message::FileLocked(path) : message::CannotRead(path);
}

Status WriteFailure(IoError e, const std::string& archivePath)
{
    return e == IoError::DiskFull ? message::DiskFull(archivePath) : message::CannotWrite(archivePath);
}

// Finds the files a command's members name.
class Collector {
public:
    Collector(FileSystem& fs, const CodePage& cp, const Command& command, const std::string& archivePath)
        : fs_(fs), cp_(cp), command_(command), archiveKey_(FoldCase(cp, archivePath))
    {
        size_t nameAt = NameOffset(cp, archivePath);
        archiveFolderKey_ = FoldCase(cp, archivePath.substr(0, nameAt));
        temporaryPrefixKey_ = FoldCase(cp, TemporaryPrefix(archivePath.substr(nameAt)));
    }

    Status Collect(const std::string& baseFull, const std::string& member)
    {
        bool matched = false;
        Status s = CollectOne(baseFull, member, matched);
        if (s.Ok() && !matched)
            return message::NoFile(member);
        return s;
    }

    const std::vector<NewMember>& Members() const { return members_; }

private:
    Status CollectOne(const std::string& baseFull, const std::string& member, bool& matched)
    {
        std::string joined = IsAbsolutePath(member) ? member : JoinPath(cp_, baseFull, member);
        std::vector<std::string> stored = SafeComponents(cp_, member);
        size_t nameAt = NameOffset(cp_, member);
        std::string last = member.substr(nameAt);

        if (HasWildcard(last)) {
            // The wildcard applies to names inside one folder; everything
            // before it must name that folder.
            if (HasWildcard(member.substr(0, nameAt)))
                return message::NoFile(member);
            std::string folder = fs_.FullPath(joined.substr(0, NameOffset(cp_, joined)));
            FileInfo info;
            if (fs_.Stat(folder, info) != IoError::None || !info.isFolder)
                return message::NoFile(member);
            stored.pop_back();
            bool matchAll = last == "*" || last == "*.*";
            if (matchAll && command_.recurse && command_.relativePaths && !stored.empty()) {
                // Folder\*.* stands for the folder itself: its own entry keeps
                // it (and its attributes) even when it is empty.
                if (Status s = Add(folder, stored, info, matched); !s.Ok())
                    return s;
            }
            return Walk(folder, stored, last, matched);
        }

        std::string source = fs_.FullPath(joined);
        FileInfo info;
        IoError e = fs_.Stat(source, info);
        if (e == IoError::NotFound)
            return message::NoFile(member);
        if (e != IoError::None)
            return ReadFailure(e, source);
        // A file named outright is taken even when hidden: it was asked for.
        if (Status s = Add(source, stored, info, matched); !s.Ok())
            return s;
        if (info.isFolder && command_.recurse && !info.isLink)
            return Walk(source, stored, "*", matched);
        return {};
    }

    // Everything in folder whose name matches pattern; with -r also below.
    Status Walk(const std::string& folder, const std::vector<std::string>& stored, const std::string& pattern,
                bool& matched)
    {
        std::vector<FolderEntry> entries;
        if (IoError e = fs_.ListFolder(folder, entries); e != IoError::None)
            return ReadFailure(e, folder);
        // Listing order differs between file systems; names sorted without
        // regard to case (as Explorer shows them) make the archive the same
        // wherever it is built.
        std::sort(entries.begin(), entries.end(), [this](const FolderEntry& a, const FolderEntry& b) {
            return FoldCase(cp_, a.name) < FoldCase(cp_, b.name);
        });
        for (const FolderEntry& entry : entries) {
            std::string path = JoinPath(cp_, folder, entry.name);
            if (!entry.nameExact)
                return message::NameNotRepresentable(path);
            bool hidden = entry.info.attributes & (kAttributeHidden | kAttributeSystem);
            if (hidden && !command_.includeHidden)
                continue;
            std::vector<std::string> childStored = stored;
            childStored.push_back(entry.name);
            bool matches = MatchWildcard(cp_, pattern, entry.name);
            if (entry.info.isFolder) {
                // Without -r a wildcard takes files only: a folder entry
                // without its contents would be an empty shell.
                if (!command_.recurse)
                    continue;
                if (matches)
                    if (Status s = Add(path, childStored, entry.info, matched); !s.Ok())
                        return s;
                if (!entry.info.isLink)
                    if (Status s = Walk(path, childStored, pattern, matched); !s.Ok())
                        return s;
            } else if (matches) {
                if (Status s = Add(path, childStored, entry.info, matched); !s.Ok())
                    return s;
            }
        }
        return {};
    }

    bool IsOwnFile(const std::string& path) const
    {
        std::string key = FoldCase(cp_, path);
        if (key == archiveKey_)
            return true;
        size_t nameAt = NameOffset(cp_, key);
        std::string_view name = std::string_view(key).substr(nameAt);
        return key.compare(0, nameAt, archiveFolderKey_) == 0 && nameAt == archiveFolderKey_.size() &&
               name.starts_with(temporaryPrefixKey_) && name.ends_with(".tmp");
    }

    Status Add(const std::string& source, std::vector<std::string> stored, const FileInfo& info, bool& matched)
    {
        matched = true;
        if (IsOwnFile(source))
            return {};
        if (!command_.relativePaths && !stored.empty()) {
            // Without -x only file names are stored, and folders not at all.
            if (info.isFolder)
                return {};
            stored.erase(stored.begin(), stored.end() - 1);
        }
        if (stored.empty())
            return {};
        if (!info.isFolder && info.size > kMaxMemberSize)
            return message::TooLarge(source);
        // Building the header now catches an overlong path before anything is written.
        std::vector<uint8_t> header;
        NewMember m{source, std::move(stored), info};
        if (BuildLevel2Header(HeaderFor(m, true), header) != HeaderProblem::None)
            return message::NameTooLong(source);
        std::string key = MemberKey(cp_, JoinComponents(m.stored));
        // The same stored name twice in one call: the later one wins, as it
        // would across two calls.
        if (auto it = index_.find(key); it != index_.end()) {
            members_[it->second] = std::move(m);
        } else {
            index_.emplace(std::move(key), members_.size());
            members_.push_back(std::move(m));
        }
        return {};
    }

    FileSystem& fs_;
    const CodePage& cp_;
    const Command& command_;
    std::string archiveKey_;
    std::string archiveFolderKey_;
    std::string temporaryPrefixKey_;
    std::vector<NewMember> members_;
    std::map<std::string, size_t> index_;
};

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

// Writes the new archive into the temporary file.
class ArchiveWriter {
public:
    ArchiveWriter(FileSystem& fs, OutputFile& out, const std::string& archivePath, bool keepAttributes,
                  Progress& progress)
        : fs_(fs), out_(out), archivePath_(archivePath), keepAttributes_(keepAttributes), progress_(progress),
          buffer_(kChunkSize)
    {
    }

    Status CopyMember(InputFile& archive, const ArchivedMember& m)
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

    Status AddMember(const NewMember& m)
    {
        progress_.BeginMember(JoinComponents(m.stored));
        MemberHeader header = HeaderFor(m, keepAttributes_);
        std::vector<uint8_t> bytes;
        if (BuildLevel2Header(header, bytes) != HeaderProblem::None)
            return message::NameTooLong(m.source);
        uint64_t headerAt = out_.Position();
        if (Status s = Put(bytes.data(), bytes.size()); !s.Ok())
            return s;
        if (m.info.isFolder)
            return {};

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
        return {};
    }

    Status Finish()
    {
        const uint8_t endMarker = 0;
        if (Status s = Put(&endMarker, 1); !s.Ok())
            return s;
        if (IoError e = out_.Close(); e != IoError::None)
            return WriteFailure(e);
        return {};
    }

private:
    // Compresses the file; falls back to storing it when -lh5- does not make
    // it smaller. Fills in method, sizes and CRC.
    Status Pack(InputFile& in, const NewMember& m, MemberHeader& header)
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
    Status ReadAll(InputFile& in, const NewMember& m, uint64_t& total, uint16_t& crc, uint64_t& advanced,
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

    Status Put(const uint8_t* data, size_t size)
    {
        if (IoError e = out_.Write(data, size); e != IoError::None)
            return WriteFailure(e);
        return {};
    }

    Status WriteFailure(IoError e) const { return lha::WriteFailure(e, archivePath_); }

    FileSystem& fs_;
    OutputFile& out_;
    const std::string& archivePath_;
    bool keepAttributes_;
    Progress& progress_;
    std::vector<uint8_t> buffer_;
};

Status OpenExisting(FileSystem& fs, const CodePage& cp, const std::string& archivePath,
                    std::unique_ptr<InputFile>& archive, std::vector<ArchivedMember>& members)
{
    FileInfo info;
    IoError e = fs.Stat(archivePath, info);
    if (e == IoError::NotFound)
        return {};
    if (e != IoError::None)
        return message::CannotOpenArchive(archivePath);
    if (info.isFolder)
        return message::ArchiveIsFolder(archivePath);
    // Windows would refuse the final rename anyway, but only after all the
    // packing; some file systems would let it through.
    if (info.attributes & kAttributeReadOnly)
        return message::ReadOnlyArchive(archivePath);
    if (fs.OpenRead(archivePath, archive) != IoError::None)
        return message::CannotOpenArchive(archivePath);
    switch (ScanArchive(*archive, cp, members)) {
    case ScanResult::Ok: return {};
    case ScanResult::NotArchive: return message::NotArchive(archivePath);
    case ScanResult::Damaged: return message::DamagedArchive(archivePath);
    case ScanResult::ReadFailed: return message::CannotOpenArchive(archivePath);
    }
    return message::Internal(archivePath);
}

Status Write(FileSystem& fs, const CodePage& cp, const std::string& archivePath, const Command& command,
             std::unique_ptr<InputFile>& archive, const std::vector<ArchivedMember>& oldMembers,
             const std::vector<NewMember>& newMembers, Progress& progress)
{
    std::map<std::string, size_t> fresh;
    for (size_t i = 0; i < newMembers.size(); ++i)
        fresh.emplace(MemberKey(cp, JoinComponents(newMembers[i].stored)), i);

    // Old members stay in their places, a replaced one is written where it
    // was, and the rest of the new ones follow in command order.
    struct Step {
        const ArchivedMember* old = nullptr;
        const NewMember* added = nullptr;
    };
    std::vector<Step> steps;
    std::vector<bool> placed(newMembers.size(), false);
    uint64_t totalBytes = 0;
    for (const ArchivedMember& m : oldMembers) {
        if (auto it = fresh.find(MemberKey(cp, m.path)); it != fresh.end()) {
            if (!placed[it->second]) {
                steps.push_back({nullptr, &newMembers[it->second]});
                placed[it->second] = true;
            }
        } else {
            steps.push_back({&m, nullptr});
            totalBytes += m.length;
        }
    }
    for (size_t i = 0; i < newMembers.size(); ++i)
        if (!placed[i])
            steps.push_back({nullptr, &newMembers[i]});
    for (const NewMember& m : newMembers)
        totalBytes += m.info.isFolder ? 0 : m.info.size;
    progress.Start(totalBytes);

    size_t nameAt = NameOffset(cp, archivePath);
    std::unique_ptr<OutputFile> out;
    std::string tempPath;
    if (IoError e = fs.CreateTemporary(archivePath.substr(0, nameAt), TemporaryPrefix(archivePath.substr(nameAt)),
                                       out, tempPath);
        e != IoError::None)
        return WriteFailure(e, archivePath);

    Status s;
    // Running out of memory in the encoder must still reach the clean-up
    // below, or the temporary file would stay behind.
    try {
        ArchiveWriter writer(fs, *out, archivePath, command.includeHidden, progress);
        for (const Step& step : steps) {
            s = step.old ? writer.CopyMember(*archive, *step.old) : writer.AddMember(*step.added);
            if (!s.Ok())
                break;
        }
        if (s.Ok())
            s = writer.Finish();
    } catch (const std::bad_alloc&) {
        s = message::Internal("memory");
    }
    out.reset();
    // Windows cannot rename over a file that is still open.
    archive.reset();
    if (s.Ok()) {
        if (IoError e = fs.Replace(tempPath, archivePath); e != IoError::None)
            s = message::CannotWrite(archivePath);
    }
    if (!s.Ok())
        fs.Remove(tempPath);
    return s;
}

}  // namespace

std::string TemporaryPrefix(const std::string& archiveName)
{
    return archiveName + ".unlha-";
}

Status RunAdd(FileSystem& fs, const CodePage& cp, const Command& command, Progress& progress)
{
    std::string archivePath = fs.FullPath(command.archive);
    size_t nameAt = NameOffset(cp, archivePath);
    if (nameAt == archivePath.size())
        return message::ArchiveIsFolder(archivePath);
    std::string folder = archivePath.substr(0, nameAt);
    FileInfo folderInfo;
    if (fs.Stat(folder, folderInfo) != IoError::None || !folderInfo.isFolder)
        return message::NoFolder(folder);

    std::unique_ptr<InputFile> archive;
    std::vector<ArchivedMember> oldMembers;
    if (Status s = OpenExisting(fs, cp, archivePath, archive, oldMembers); !s.Ok())
        return s;

    std::string base = fs.FullPath(command.baseDir.empty() ? std::string(".") : command.baseDir);
    Collector collector(fs, cp, command, archivePath);
    for (const std::string& member : command.members)
        if (Status s = collector.Collect(base, member); !s.Ok())
            return s;

    return Write(fs, cp, archivePath, command, archive, oldMembers, collector.Members(), progress);
}

Status RunCommand(FileSystem& fs, const CodePage& cp, std::string_view commandText, Progress& progress)
{
    Command command;
    if (Status s = ParseCommand(cp, commandText, command); !s.Ok())
        return s;
    try {
        return RunAdd(fs, cp, command, progress);
    } catch (const std::bad_alloc&) {
        return message::Internal("memory");
    }
}

}  // namespace lha
