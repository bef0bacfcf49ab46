// The file system as the job builder sees it, on Windows: find-first-file
// searches, with each folder of a job listed once.
#pragma once

#include "archive/ArchiveJob.h"
#include "common/LongPath.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cwchar>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace archive {

// One entry as a find-first-file search reports it.
struct FoundFile {
    std::string longName;
    DWORD attributes = 0;
    uint64_t size = 0;

    bool IsFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    // Links are packed as entries, never followed (the library does the same).
    bool IsLink() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
};

FoundFile FoundFrom(const WIN32_FIND_DATAW& data);

// Calls visit(data) for every entry that query (a folder's path and a
// pattern, UTF-8) matches but . and ..; stops early, and answers false, when
// visit does. A folder deeper than MAX_PATH is searched in its long form.
template <class Visit>
bool ForEachMatch(const std::string& query, Visit visit)
{
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(path::WideForFileFunctions(query).c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return true;
    bool whole = true;
    do {
        if (std::wcscmp(data.cFileName, L".") == 0 || std::wcscmp(data.cFileName, L"..") == 0)
            continue;
        if (!visit(data)) {
            whole = false;
            break;
        }
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return whole;
}

// The entries of a job's folders, each folder listed once. A search for one
// name costs about as much as listing its folder (under Wine, where names are
// matched without regard to case, it is a listing), so a drop of thousands of
// files from one folder would cost thousands of listings; with this it costs
// one. Only a name found in its folder's listing is answered from it: the
// exact name first, then the name without regard to case, then the short
// (8.3) name. Anything else (a wildcard, a name the system would correct, a
// miss) goes to the real search, so the answers are the search's answers.
//
// A drop of tens of thousands of files holds their folder's listing, so an
// entry costs its name and a sorted index of the names; the index by name
// without regard to case, wide and twice as long with the short names, is
// built only when a name is first not found exactly, which a drop (the
// shell names every file as it is spelled on disk) never asks for.
class FolderListings {
public:
    std::optional<FoundFile> Find(const std::string& query);
    void Clear() { listings_.clear(); }

private:
    struct Listing {
        std::vector<FoundFile> entries;  // in the order the search gave them
        std::vector<uint32_t> byName;    // entries by long name, byte for byte
        std::vector<std::pair<uint32_t, std::string>> shortNames;  // entry, 8.3 name, where it has one
        // Long and short names without regard to case, each with its entry; where two
        // entries give one key, the first the search gave wins.
        std::vector<std::pair<std::wstring, uint32_t>> folded;
    };

    Listing& ListingOf(const std::string& folder);

    std::map<std::string, Listing> listings_;
};

// Answers from the job's listings, and finds nothing once the stop flag is
// set, so planning a job of thousands of paths ends at once when the user
// cancels.
class Win32FileLookup : public FileLookup {
public:
    Win32FileLookup(FolderListings& listings, const std::atomic<bool>& stop) : listings_(listings), stop_(stop) {}

    std::optional<FoundEntry> Find(const std::string& path) const override;
    std::vector<FoundEntry> FindAll(const std::string& path) const override;
    void DoneAsking() const override { listings_.Clear(); }

private:
    FolderListings& listings_;
    const std::atomic<bool>& stop_;
};

}  // namespace archive
