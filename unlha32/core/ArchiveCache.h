// What the library remembers of the archives it has just written: the names
// their members take and where their end marker lies. The next call of a
// batch takes that instead of walking every header of an archive that only
// grows, so that with appending in place a batch costs in proportion to the
// batch. The members themselves are not kept: only a call that replaces one
// needs them, and it rewrites the whole archive anyway, so it reads them.
// A call that adds names 932 lacks needs the 932 names in use, kept as hashes
// from the first such call on.
//
// An entry is trusted only while the archive's size, last-write time and
// identity (volume and file number) are all still what the call that wrote
// it saw afterwards; anything else, including a call of this process that
// failed halfway, means a fresh scan. Process-wide and thread-safe; a handful
// of archives at most, the least recently written dropped first.
#pragma once

#include "CodePage.h"
#include "FileSystem.h"
#include "MemberKeySet.h"
#include "StoredNames.h"

#include <optional>
#include <string>
#include <vector>

namespace lha {

struct KnownArchive {
    FileStamp stamp;
    MemberKeySet keys;  // MemberKey of every member
    uint64_t endMarkerAt = 0;
    // The 932 names in use, once a call has added a name 932 lacks (only
    // then does a call need them); kept up to date by the calls after it.
    std::optional<NamesInUse> names;
};

namespace archive_cache {

inline constexpr size_t kCapacity = 8;

// Archives are known by their full path, compared as Windows compares names.
inline std::string Key(const CodePage& cp, const std::string& archivePath)
{
    return FoldCase(cp, archivePath);
}

// Hands over (and forgets) what is known of the archive at key when stamp
// still matches; forgets it either way. The caller puts back what holds once
// it has written the archive, so an entry never outlives a call that failed.
std::optional<KnownArchive> Take(const std::string& key, const FileStamp& stamp);
void Remember(const std::string& key, KnownArchive archive);
void ForgetAll();

}  // namespace archive_cache
}  // namespace lha
