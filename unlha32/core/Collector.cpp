#include "Collector.h"

#include "ArchiveHeader.h"
#include "ArchiveReader.h"
#include "IoStatus.h"
#include "StoredNames.h"
#include "Unicode.h"
#include "Updater.h"

#include <algorithm>

namespace lha {
namespace {

const CodePage kCp932 = CodePage::Cp932();

}  // namespace

bool NewMember::HasStandIn() const
{
    return std::ranges::find(standIn, true) != standIn.end();
}

MemberHeader HeaderFor(const NewMember& m, bool keepAttributes)
{
    MemberHeader h;
    uint16_t attributes = keepAttributes ? (m.info.attributes & kStoredAttributeBits) : kAttributeArchive;
    // A folder's own path is all folders; a file's last component is its name.
    size_t folders = m.info.isFolder ? m.ansi.size() : m.ansi.size() - 1;
    h.folders.assign(m.ansi.begin(), m.ansi.begin() + static_cast<ptrdiff_t>(folders));
    if (m.HasStandIn()) {
        // One reader decodes every name of a header as UTF-16 once it holds
        // one: both exact fields go together.
        h.exact = true;
        for (size_t i = 0; i < m.stored.size(); ++i) {
            std::u16string wide;
            Utf8ToUtf16(m.stored[i], wide);
            (i < folders ? h.exactFolders.emplace_back() : h.exactName) = std::move(wide);
        }
    }
    if (m.info.isFolder) {
        h.method = kMethodFolder;
        h.attributes = static_cast<uint16_t>((attributes & ~kAttributeArchive) | kAttributeFolder);
    } else {
        h.method = kMethodLh5;
        h.name = m.ansi.back();
        h.originalSize = static_cast<uint32_t>(m.info.size);
        h.attributes = attributes;
    }
    h.unixTime = UnixTimeFromFileTime(m.info.times.lastWrite);
    h.fileTimes = m.info.times;
    return h;
}

std::vector<std::string> SafeComponents(const CodePage& cp, std::string_view path)
{
    std::vector<std::string> parts;
    std::vector<std::string> raw = SplitIntoComponents(cp, path);
    for (size_t i = 0; i < raw.size(); ++i) {
        std::string part = std::move(raw[i]);
        // C:x.txt is x.txt in drive C:'s current folder; only the first
        // component can carry a drive.
        if (i == 0)
            part.erase(0, DriveLength(part));
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // Windows resolves sub\..\b.txt to b.txt, so the step takes its
            // folder back out. A step that would leave the base has no folder
            // to take and is dropped: the stored path stays inside the archive.
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

Collector::Collector(FileSystem& fs, const CodePage& cp, const Cp932Converter& cp932, const Command& command,
                     const std::string& archivePath)
    : fs_(fs),
      cp_(cp),
      cp932_(cp932),
      command_(command),
      archivePath_(archivePath),
      archiveKey_(FoldCase(cp, archivePath))
{
    size_t nameAt = NameOffset(cp, archivePath);
    archiveFolderKey_ = FoldCase(cp, archivePath.substr(0, nameAt));
    temporaryPrefixKey_ = FoldCase(cp, TemporaryPrefix(archivePath.substr(nameAt)));
    for (const std::string& path : command.excluded)
        excludedKeys_.insert(FoldCase(cp, fs.FullPath(path)));
}

Status Collector::Collect(const std::string& baseFull, const std::string& member)
{
    bool matched = false;
    Status s = CollectOne(baseFull, member, matched);
    if (s.Ok() && !matched)
        return NotFound(Resolve(baseFull, member));
    return s;
}

std::string Collector::Resolve(const std::string& baseFull, const std::string& member) const
{
    return IsAbsolutePath(member) ? member : JoinPath(cp_, baseFull, member);
}

// Named by its full path: a member token is relative to a base folder the
// user never saw, so its own text would not tell which file is missing.
Status Collector::NotFound(const std::string& path)
{
    return message::NoFile(fs_.FullPath(path));
}

Status Collector::CollectOne(const std::string& baseFull, const std::string& member, bool& matched)
{
    std::string joined = Resolve(baseFull, member);
    std::vector<std::string> stored = SafeComponents(cp_, member);
    size_t nameAt = std::max(NameOffset(cp_, member), DriveLength(member));
    std::string last = member.substr(nameAt);

    if (HasWildcard(last)) {
        // The wildcard applies to names inside one folder; everything
        // before it must name that folder.
        if (HasWildcard(member.substr(0, nameAt)))
            return NotFound(joined);
        std::string folder = fs_.FullPath(joined.substr(0, std::max(NameOffset(cp_, joined), DriveLength(joined))));
        FileInfo info;
        if (fs_.Stat(folder, info) != IoError::None || !info.isFolder)
            return NotFound(joined);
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
        return message::NoFile(source);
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
Status Collector::Walk(const std::string& folder, const std::vector<std::string>& stored, const std::string& pattern,
                       bool& matched)
{
    std::vector<FolderEntry> entries;
    if (IoError e = fs_.ListFolder(folder, entries); e != IoError::None)
        return ReadFailure(e, folder);
    // Listing order differs between file systems; names sorted without
    // regard to case (as Explorer shows them) make the archive the same
    // wherever it is built. The order is that of the names in code page 932
    // (stand-ins for names it lacks, then the exact names): archives of
    // names 932 holds keep the member order they had when the library's
    // names were 932. Names that differ only in case (a folder that tells
    // them apart) follow in the order of their exact bytes.
    std::vector<std::pair<std::string, size_t>> order;
    for (size_t i = 0; i < entries.size(); ++i) {
        bool standIn;
        std::string ansi = Cp932OrStandIn(cp932_, entries[i].name, standIn);
        order.emplace_back(FoldCase(kCp932, ansi) + '\0' + FoldCase(cp_, entries[i].name) + '\0' + entries[i].name, i);
    }
    std::sort(order.begin(), order.end());
    for (const auto& [key, index] : order) {
        const FolderEntry& entry = entries[index];
        std::string path = JoinPath(cp_, folder, entry.name);
        if (!entry.nameExact)
            return message::NameNotUnicode(path);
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

bool Collector::IsOwnFile(const std::string& path) const
{
    std::string key = FoldCase(cp_, path);
    if (key == archiveKey_) {
        // In a folder that tells names apart by case, ARC.LZH beside arc.lzh
        // is a file of the user's: only the archive itself is left out.
        FileStamp file, archive;
        return path == archivePath_ || (fs_.Identify(path, file) == IoError::None &&
                                        fs_.Identify(archivePath_, archive) == IoError::None && file.SameFile(archive));
    }
    size_t nameAt = NameOffset(cp_, key);
    std::string_view name = std::string_view(key).substr(nameAt);
    return key.compare(0, nameAt, archiveFolderKey_) == 0 && nameAt == archiveFolderKey_.size() &&
           name.starts_with(temporaryPrefixKey_) && name.ends_with(".tmp");
}

bool Collector::IsExcluded(const std::string& path) const
{
    return !excludedKeys_.empty() && excludedKeys_.contains(FoldCase(cp_, path));
}

Status Collector::Add(const std::string& source, std::vector<std::string> stored, const FileInfo& info, bool& matched)
{
    // Found, so not missing, even when it is not taken.
    matched = true;
    if (IsOwnFile(source) || IsExcluded(source))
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
    // Building the header now catches a name the format cannot hold before
    // anything is written.
    std::vector<uint8_t> header;
    NewMember m{source, std::move(stored), info, {}, {}};
    NameInCp932(cp932_, m);
    switch (BuildLevel2Header(HeaderFor(m, true), header)) {
    case HeaderProblem::None: break;
    // SafeComponents and the folder listing never give an empty, "." or ".."
    // component, so a bad one holds one of the format's separators: 0xFF in
    // 932 (which U+F8F3 becomes) or U+FFFF in UTF-16.
    case HeaderProblem::BadComponent: return message::NameHasBadByte(source);
    case HeaderProblem::TooLong: return message::NameTooLong(source);
    case HeaderProblem::BadMethod: return message::Internal("method");
    }
    // Whether two paths are one file is the file system's question, not the
    // names': a case-insensitive disk reaches one file as a.txt and A.TXT, a
    // case-sensitive folder (WSL's, a Samba share, a tree copied from Linux)
    // holds two files there. One file reached twice is one member. Two files
    // whose names differ only in case are two members under their exact
    // names; two files for one exact name would leave one of them out of the
    // archive without a word, so the call is refused.
    std::string key = MemberKey(cp_, JoinComponents(m.stored));
    std::vector<size_t>& twins = index_[key];
    for (size_t earlier : twins) {
        bool same = false;
        if (Status s = SameFile(members_[earlier].source, m.source, same); !s.Ok())
            return s;
        if (same)
            return {};
    }
    for (size_t earlier : twins)
        if (members_[earlier].stored == m.stored)
            return message::SameStoredName(members_[earlier].source, m.source);
    twins.push_back(members_.size());
    members_.push_back(std::move(m));
    return {};
}

Status Collector::SameFile(const std::string& a, const std::string& b, bool& same)
{
    same = a == b;
    if (same)
        return {};
    FileStamp first, second;
    if (IoError e = fs_.Identify(a, first); e != IoError::None)
        return ReadFailure(e, a);
    if (IoError e = fs_.Identify(b, second); e != IoError::None)
        return ReadFailure(e, b);
    same = first.SameFile(second);
    return {};
}

}  // namespace lha
