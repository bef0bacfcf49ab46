/*
 * Keeps at most kCapacity KnownArchive entries, one per key, in a process-wide list behind one
 * mutex. Take removes the entry whether or not its stamp matches, so only a later Remember puts it
 * back.
 */
#include "ArchiveCache.h"

#include "Sync.h"

#include <algorithm>
#include <utility>

namespace lha::archive_cache {
namespace {

struct Entry {
    std::string key;
    KnownArchive archive;
};

Mutex& CacheMutex()
{
    static Mutex mutex;
    return mutex;
}

// Most recently remembered last.
std::vector<Entry>& Entries()
{
    static std::vector<Entry> entries;
    return entries;
}

}  // namespace

std::optional<KnownArchive> Take(const std::string& key, const FileStamp& stamp)
{
    std::lock_guard<Mutex> lock(CacheMutex());
    std::vector<Entry>& entries = Entries();
    auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.key == key; });
    if (it == entries.end())
        return std::nullopt;
    std::optional<KnownArchive> found;
    if (it->archive.stamp == stamp)
        found = std::move(it->archive);
    entries.erase(it);
    return found;
}

void Remember(const std::string& key, KnownArchive archive)
{
    std::lock_guard<Mutex> lock(CacheMutex());
    std::vector<Entry>& entries = Entries();
    std::erase_if(entries, [&](const Entry& e) { return e.key == key; });
    // With kCapacity 8 and eight other keys held, a new key evicts the front entry, the one
    // remembered least recently.
    if (entries.size() >= kCapacity)
        entries.erase(entries.begin());
    entries.push_back({key, std::move(archive)});
}

void ForgetAll()
{
    std::lock_guard<Mutex> lock(CacheMutex());
    Entries().clear();
}

}  // namespace lha::archive_cache
