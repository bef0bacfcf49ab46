#include "Updater.h"

#include "ArchiveReader.h"
#include "ArchiveWriter.h"
#include "Collector.h"
#include "IoStatus.h"

#include <map>
#include <memory>
#include <new>

namespace lha {
namespace {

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
    std::vector<WriteStep> steps;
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
        s = writer.Write(archive.get(), steps);
        if (s.Ok())
            if (IoError e = out->Close(); e != IoError::None)
                s = WriteFailure(e, archivePath);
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
