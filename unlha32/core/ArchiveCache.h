// What the library remembers of the archives it has just written: the names
// their members take and where their end marker lies. The next call of a
// batch takes that instead of walking every header of an archive that only
// grows, so that with appending in place a batch costs in proportion to the
// batch. The members themselves are not kept: only a call that replaces one
// needs them, and it rewrites the whole archive anyway, so it reads them.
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

#include <optional>
#include <string>
#include <vector>

namespace lha {

struct KnownArchive {
    FileStamp stamp;
    MemberKeySet keys;  // MemberKey of every member
    uint64_t endMarkerAt = 0;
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
