// Finds the files and folders a command's members name, and the path each
// one is stored under. Nothing is read or written here beyond folder listings
// and file sizes: every member is found, named and sized before the archive is
// touched.
#pragma once

#include "ArchiveHeader.h"
#include "CodePage.h"
#include "Command.h"
#include "Cp932.h"
#include "FileSystem.h"
#include "Status.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lha {

// Sizes are 32-bit fields; the 64-bit extension is not read by every
// extractor, so such files are refused rather than written unreadable.
inline constexpr uint64_t kMaxMemberSize = 0xFFFFFFFFu;
inline constexpr uint16_t kStoredAttributeBits =
    kAttributeReadOnly | kAttributeHidden | kAttributeSystem | kAttributeArchive;

// A file or folder the command takes.
struct NewMember {
    std::string source;               // full path to read
    std::vector<std::string> stored;  // path inside the archive, exact (UTF-8)
    FileInfo info;
    // The same components as the archive's 0x01/0x02 hold them, in code page
    // 932; standIn tells those that stand in for a name 932 lacks
    // (StoredNames.h), which makes the header carry the exact names as well.
    std::vector<std::string> ansi;
    std::vector<bool> standIn;

    bool HasStandIn() const;
};

// The stored path of a member token: never a drive, a root or a ".." step,
// whatever the caller wrote. A ".." takes the folder before it back out, as
// Windows reads the path; one that would leave the base is dropped.
std::vector<std::string> SafeComponents(const CodePage& cp, std::string_view path);

// The header a new member is written with (attributes as -a1 asks); method,
// sizes and CRC are filled in once its data is packed.
MemberHeader HeaderFor(const NewMember& m, bool keepAttributes);

// Finds the files a command's members name.
class Collector {
public:
    Collector(FileSystem& fs, const CodePage& cp, const Cp932Converter& cp932, const Command& command,
              const std::string& archivePath);

    Status Collect(const std::string& baseFull, const std::string& member);

    std::vector<NewMember>& Members() { return members_; }

private:
    Status CollectOne(const std::string& baseFull, const std::string& member, bool& matched);
    Status Walk(const std::string& folder, const std::vector<std::string>& stored, const std::string& pattern,
                bool& matched);
    std::string Resolve(const std::string& baseFull, const std::string& member) const;
    Status NotFound(const std::string& path);
    bool IsOwnFile(const std::string& path) const;
    bool IsExcluded(const std::string& path) const;
    Status Add(const std::string& source, std::vector<std::string> stored, const FileInfo& info, bool& matched);
    Status SameFile(const std::string& a, const std::string& b, bool& same);

    FileSystem& fs_;
    const CodePage& cp_;
    const Cp932Converter& cp932_;
    const Command& command_;
    std::string archivePath_;
    std::string archiveKey_;
    std::string archiveFolderKey_;
    std::string temporaryPrefixKey_;
    std::set<std::string> excludedKeys_;  // full paths of -e, folded
    std::vector<NewMember> members_;
    // Members by MemberKey: more than one where names differ only in case.
    std::map<std::string, std::vector<size_t>> index_;
};

}  // namespace lha
