#include "Updater.h"

#include "ArchiveCache.h"
#include "ArchiveHeader.h"
#include "ArchiveReader.h"
#include "ArchiveWriter.h"
#include "Collector.h"
#include "Commit.h"
#include "IoStatus.h"
#include "StoredNames.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <new>
#include <optional>

namespace lha {
namespace {

// The archive as the call found it, held open from the scan to the commit so
// that no other program writes it in between.
struct OldArchive {
    // Null when the archive cannot be opened for writing; it may still be
    // rewritten (the rename needs the folder, not the file).
    std::unique_ptr<ArchiveFile> update;
    std::unique_ptr<InputFile> reader;
    // Read only when the cache did not know the archive, or the call
    // rewrites it; the keys are there whenever the archive exists.
    std::vector<ArchivedMember> members;
    MemberKeySet keys;
    uint64_t endMarkerAt = 0;
    // The 932 names of every member, when the cache had them.
    std::optional<NamesInUse> names;
    // Taken while the archive is held: the stamp of the file read.
    FileStamp stamp;
    bool stamped = false;
    // Known from this process's last call for it, found unchanged.
    bool known = false;
    // Whether members holds the headers read from the file.
    bool scanned = false;

    bool Exists() const { return reader != nullptr; }
    void Release()
    {
        reader.reset();
        update.reset();
    }
};

bool EndMarkerAt(InputFile& file, uint64_t offset)
{
    uint8_t byte = 1;
    size_t got = 0;
    return offset < file.Size() && file.Seek(offset) == IoError::None && file.Read(&byte, 1, got) == IoError::None &&
           got == 1 && byte == 0;
}

// Reads every member's header, and the names they take.
Status Scan(const CodePage& cp, const Cp932Converter& cp932, const std::string& archivePath, OldArchive& old)
{
    old.members.clear();
    switch (ScanArchive(*old.reader, cp932, old.members, &old.endMarkerAt)) {
    case ScanResult::Ok: break;
    case ScanResult::NotArchive: return message::NotArchive(archivePath);
    case ScanResult::Damaged: return message::DamagedArchive(archivePath);
    case ScanResult::ReadFailed: return message::CannotOpenArchive(archivePath);
    }
    old.scanned = true;
    old.keys = MemberKeySet();
    for (const ArchivedMember& m : old.members)
        old.keys.Add(MemberKey(cp, m.path));
    return {};
}

Status OpenExisting(FileSystem& fs, const CodePage& cp, const Cp932Converter& cp932, const std::string& archivePath,
                    OldArchive& old)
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
    if (fs.OpenUpdate(archivePath, old.update) != IoError::None)
        old.update.reset();
    e = old.update ? old.update->OpenReader(old.reader) : fs.OpenRead(archivePath, old.reader);
    if (e != IoError::None) {
        old.Release();
        return message::CannotOpenArchive(archivePath);
    }

    // Asked for after opening: while the call holds the archive, the stamp is
    // that of the file it reads.
    old.stamped = fs.Identify(archivePath, old.stamp) == IoError::None && old.stamp.size == old.reader->Size();
    if (old.stamped) {
        std::optional<KnownArchive> known = archive_cache::Take(archive_cache::Key(cp, archivePath), old.stamp);
        // A last look at the one byte everything hangs on.
        if (known && EndMarkerAt(*old.reader, known->endMarkerAt)) {
            old.keys = std::move(known->keys);
            old.endMarkerAt = known->endMarkerAt;
            old.names = std::move(known->names);
            old.known = true;
            return {};
        }
    }
    return Scan(cp, cp932, archivePath, old);
}

// The names the members of the archive just written take and where its end
// marker lies, worked out from what was written where, without reading it
// again: kept holds the names of the members before start, which the call
// left alone. Empty when the positions do not add up.
std::optional<KnownArchive> Layout(const CodePage& cp, MemberKeySet kept, std::optional<NamesInUse> names,
                                   uint64_t start, const std::vector<WriteStep>& steps,
                                   const std::vector<WrittenMember>& written)
{
    KnownArchive known;
    known.keys = std::move(kept);
    known.names = std::move(names);
    uint64_t pos = start;
    size_t next = 0;
    for (const WriteStep& step : steps) {
        if (step.old) {
            known.keys.Add(MemberKey(cp, step.old->path));
            pos += step.old->length;
            continue;
        }
        if (next >= written.size() || written[next].headerOffset != pos)
            return std::nullopt;
        const WrittenMember& w = written[next++];
        known.keys.Add(MemberKey(cp, w.storedPath));
        pos += w.dataOffset - w.headerOffset + w.packedSize;
    }
    if (next != written.size())
        return std::nullopt;
    known.endMarkerAt = pos;
    return known;
}

constexpr size_t kKept = SIZE_MAX;

// Which new member replaces each old member (kKept: none). A new member
// replaces the old ones of its exact name (an archive of another writer may
// hold one name twice). Where none has its exact name, it replaces one old
// member whose name differs from its own only in case and that no new member
// names exactly: on a disk that ignores case that is the same file, renamed
// since, and two members the extractor could only write over each other
// would leave the old bytes a chance to win. Never more than one that way, so
// case twins the archive holds stay unless the call brings both again.
std::vector<size_t> Replacements(const CodePage& cp, const std::vector<ArchivedMember>& oldMembers,
                                 const std::vector<NewMember>& newMembers)
{
    std::map<std::string, size_t> exact;
    std::map<std::string, std::vector<size_t>> folded;
    for (size_t i = 0; i < newMembers.size(); ++i) {
        std::string path = JoinComponents(newMembers[i].stored);
        folded[MemberKey(cp, path)].push_back(i);
        exact.emplace(std::move(path), i);
    }
    std::vector<size_t> replacedBy(oldMembers.size(), kKept);
    std::vector<bool> taken(newMembers.size(), false);
    for (size_t i = 0; i < oldMembers.size(); ++i)
        if (auto it = exact.find(oldMembers[i].path); it != exact.end()) {
            replacedBy[i] = it->second;
            taken[it->second] = true;
        }
    for (size_t i = 0; i < oldMembers.size(); ++i) {
        if (replacedBy[i] != kKept)
            continue;
        auto it = folded.find(MemberKey(cp, oldMembers[i].path));
        if (it == folded.end())
            continue;
        for (size_t candidate : it->second)
            if (!taken[candidate]) {
                replacedBy[i] = candidate;
                taken[candidate] = true;
                break;
            }
    }
    return replacedBy;
}

// Whether the member's header leaves the high byte of its length 0, which an
// append in place needs of its first new member (Commit.h).
bool HeaderShorterThan256(const NewMember& m, bool keepAttributes)
{
    std::vector<uint8_t> bytes;
    return BuildLevel2Header(HeaderFor(m, keepAttributes), bytes) == HeaderProblem::None && bytes.size() < 256;
}

Status Write(FileSystem& fs, const CodePage& cp, const Cp932Converter& cp932, const std::string& archivePath,
             const Command& command, OldArchive& old, std::vector<NewMember>& newMembers, Progress& progress)
{
    // The archive's keys (names folded in case) say whether a new member may
    // replace an old one, so that a call which only adds costs in proportion
    // to its own members, however large the archive has grown; only a
    // rewrite looks at the old members one by one.
    bool mayReplace = std::ranges::any_of(
        newMembers, [&](const NewMember& m) { return old.keys.MayHold(MemberKey(cp, JoinComponents(m.stored))); });
    // Worked out once the old members are read, at most once.
    std::optional<std::vector<size_t>> replacedBy;
    auto replacements = [&]() -> const std::vector<size_t>& {
        if (!replacedBy)
            replacedBy = Replacements(cp, old.members, newMembers);
        return *replacedBy;
    };

    // Stand-ins must differ from every name the archive keeps. The first call
    // that adds a name 932 lacks reads them from the headers; from then on the
    // cache carries them, and each call of the drop adds its own, unless it
    // replaces a member, which reads the headers anyway.
    std::optional<NamesInUse> names;
    if (old.names || std::ranges::any_of(newMembers, &NewMember::HasStandIn)) {
        if (old.names && !mayReplace) {
            names = std::move(old.names);
        } else {
            if (old.Exists() && !old.scanned)
                if (Status s = Scan(cp, cp932, archivePath, old); !s.Ok())
                    return s;
            names.emplace();
            for (size_t i = 0; i < old.members.size(); ++i)
                if (replacements()[i] == kKept)
                    names->AddArchived(cp932, old.members[i]);
        }
        MakeStandInsUnique(cp932, *names, newMembers);
    }

    // Appending writes exactly the bytes a rewrite would put after the kept
    // members, so it is taken whenever it can be: nothing replaced, an
    // archive that ends with its end marker (after a kill it is followed by
    // the remains of an append, which a rewrite drops), and a first new
    // header the commit can make valid with one byte.
    bool append = old.update && !mayReplace && !old.keys.Empty() && !newMembers.empty() &&
                  old.endMarkerAt + 1 == old.reader->Size() &&
                  HeaderShorterThan256(newMembers.front(), command.includeHidden);
    if (!append && old.Exists() && !old.scanned)
        if (Status s = Scan(cp, cp932, archivePath, old); !s.Ok())
            return s;

    // Old members stay in their places, a replaced one is written where it
    // was, and the rest of the new ones follow in command order.
    std::vector<WriteStep> steps;
    std::vector<bool> placed(newMembers.size(), false);
    if (!append) {
        for (size_t i = 0; i < old.members.size(); ++i) {
            size_t by = replacements()[i];
            if (by == kKept) {
                steps.push_back({&old.members[i], nullptr});
            } else if (!placed[by]) {
                steps.push_back({nullptr, &newMembers[by]});
                placed[by] = true;
            }
        }
    }
    for (size_t i = 0; i < newMembers.size(); ++i)
        if (!placed[i])
            steps.push_back({nullptr, &newMembers[i]});
    uint64_t start = append ? old.endMarkerAt : 0;
    uint64_t totalBytes = 0;
    for (const WriteStep& step : steps)
        totalBytes += step.old ? step.old->length : step.added->info.isFolder ? 0 : step.added->info.size;
    progress.Start(totalBytes);

    // The call that wrote an archive still known tidied its folder; the
    // listing is a scan of that whole folder, every call of a drop. (A
    // temporary file left since by another process's kill waits for the
    // next call that does not know the archive.)
    if (!old.known)
        RemoveLeftovers(fs, cp, archivePath);
    std::unique_ptr<ArchiveTarget> target;
    Status s;
    if (append) {
        auto t = std::make_unique<AppendTarget>(fs, archivePath, std::move(old.update), start);
        s = t->Begin();
        target = std::move(t);
    } else {
        auto t = std::make_unique<RewriteTarget>(fs, cp, archivePath);
        s = t->Begin();
        target = std::move(t);
    }
    if (!s.Ok())
        return s;

    // Whatever leaves this function early, the target's destructor takes
    // back what was written.
    ArchiveWriter writer(fs, target->Out(), archivePath, command.includeHidden, progress);
    writer.SetCheck(target.get());
    writer.SetMethod(command.method);
    if (s = writer.Write(old.reader.get(), steps); !s.Ok())
        return s;
    if (s = target->Seal(); !s.Ok())
        return s;
    std::optional<KnownArchive> known =
        Layout(cp, append ? std::move(old.keys) : MemberKeySet(), std::move(names), start, steps, writer.Written());
    // Windows cannot rename over a file that is still open.
    old.Release();
    if (s = target->Commit(); !s.Ok())
        return s;

    // The stamp is taken after the last handle is closed: some file systems
    // set the last-write time only then. Appended in place, the archive is
    // the file the call stamped when it opened it and held until now.
    if (known) {
        IoError e = append && old.stamped ? fs.Restamp(archivePath, known->stamp = old.stamp)
                                          : fs.Identify(archivePath, known->stamp);
        if (e == IoError::None && known->stamp.size == known->endMarkerAt + 1)
            archive_cache::Remember(archive_cache::Key(cp, archivePath), std::move(*known));
    }
    return {};
}

}  // namespace

std::string TemporaryPrefix(const std::string& archiveName)
{
    return archiveName + ".unlha-";
}

Status RunAdd(FileSystem& fs, const Cp932Converter& cp932, const Command& command, Progress& progress)
{
    const CodePage cp = CodePage::Utf8();
    std::string archivePath = fs.FullPath(command.archive);
    size_t nameAt = NameOffset(cp, archivePath);
    if (nameAt == archivePath.size())
        return message::ArchiveIsFolder(archivePath);
    std::string folder = archivePath.substr(0, nameAt);
    FileInfo folderInfo;
    if (fs.Stat(folder, folderInfo) != IoError::None || !folderInfo.isFolder)
        return message::NoFolder(folder);

    OldArchive old;
    if (Status s = OpenExisting(fs, cp, cp932, archivePath, old); !s.Ok())
        return s;

    std::string base = fs.FullPath(command.baseDir.empty() ? std::string(".") : command.baseDir);
    Collector collector(fs, cp, cp932, command, archivePath);
    for (const std::string& member : command.members) {
        if (Status s = collector.Collect(base, member); !s.Ok()) {
            // Nothing was written: what is known of the archive still holds.
            if (old.stamped)
                archive_cache::Remember(archive_cache::Key(cp, archivePath),
                                        {old.stamp, std::move(old.keys), old.endMarkerAt, std::move(old.names)});
            return s;
        }
    }

    return Write(fs, cp, cp932, archivePath, command, old, collector.Members(), progress);
}

Status RunCommand(FileSystem& fs, const Cp932Converter& cp932, std::string_view commandText, Progress& progress)
{
    Command command;
    if (Status s = ParseCommand(CodePage::Utf8(), commandText, command); !s.Ok())
        return s;
    // Whatever is thrown, the commit step has already taken back what was
    // written by the time it arrives here.
    try {
        return RunAdd(fs, cp932, command, progress);
    } catch (const std::bad_alloc&) {
        return message::Internal("memory");
    } catch (const std::exception& e) {
        return message::Internal(e.what());
    } catch (...) {
        return message::Internal("exception");
    }
}

}  // namespace lha
