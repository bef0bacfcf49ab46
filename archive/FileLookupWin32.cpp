/*
 * Answers the job builder's questions about the file system, listing each folder at most once.
 * Win32FileLookup::Find trims a trailing separator and asks FolderListings::Find. That function
 * looks the name up exactly in a stable-sorted index of the folder's listing. It then tries a
 * case-blind index of long and 8.3 names, built the first time it is needed, and otherwise falls
 * back to a single find-first-file search. FindAll walks a pattern directly, without the listings.
 * EntryOf turns each result into the FoundEntry the builder reads.
 */
#include "archive/FileLookupWin32.h"

#include "common/PathSplit.h"
#include "common/Utf8.h"

#include <algorithm>

namespace archive {

namespace {

// Opens a search only to read its first match and closes it at once; a query that matches nothing
// gives nullopt.
std::optional<FoundFile> FindFirst(const std::string& query)
{
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(path::WideForFileFunctions(query).c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return std::nullopt;
    FindClose(search);
    return FoundFrom(data);
}

// Key for case-blind lookup, uppercased in place by the system: "readme.txt" and "ReadMe.TXT" both
// give L"README.TXT".
std::wstring Folded(const std::string& name)
{
    std::wstring wide = text::Wide(name);
    CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return wide;
}

std::vector<std::pair<std::wstring, uint32_t>> FoldedIndex(
    const std::vector<FoundFile>& entries, const std::vector<std::pair<uint32_t, std::string>>& shortNames)
{
    std::vector<std::pair<std::wstring, uint32_t>> folded;
    folded.reserve(entries.size() + shortNames.size());
    for (uint32_t i = 0; i < entries.size(); ++i)
        folded.emplace_back(Folded(entries[i].longName), i);
    for (const auto& [i, shortName] : shortNames)
        folded.emplace_back(Folded(shortName), i);
    // Ties on a key fall to the lower entry index, so lower_bound in Find lands on the entry the
    // search gave first.
    std::sort(folded.begin(), folded.end());  // by key, then by entry
    return folded;
}

FoundEntry EntryOf(const FoundFile& found)
{
    // A folder reports size 0, whatever its find data held.
    return FoundEntry{found.longName, found.IsFolder(), found.IsFolder() ? 0 : found.size};
}

}  // namespace

FoundFile FoundFrom(const WIN32_FIND_DATAW& data)
{
    // High and low halves joined: nFileSizeHigh 1 and nFileSizeLow 5 give 4294967301.
    return FoundFile{text::FromWide(data.cFileName), data.dwFileAttributes,
                     (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow};
}

std::optional<FoundFile> FolderListings::Find(const std::string& query)
{
    path::PathParts parts = path::SplitIntoParts(query);
    std::string name = parts.name + parts.ext;
    std::string folder = path::JoinPath(path::PathParts{parts.drive, parts.dir, {}, {}});
    // A bare name with no folder, a query with no name, or a pattern cannot be answered from one
    // folder's listing.
    if (parts.dir.empty() || name.empty() || path::HasWildcard(query))
        return FindFirst(query);
    Listing& listing = ListingOf(folder);
    const std::vector<FoundFile>& entries = listing.entries;
    // Needs byName sorted by long name byte for byte, which ListingOf's stable_sort provides.
    auto exact = std::lower_bound(listing.byName.begin(), listing.byName.end(), name,
                                  [&](uint32_t i, const std::string& n) { return entries[i].longName < n; });
    if (exact != listing.byName.end() && entries[*exact].longName == name)
        return entries[*exact];
    // Built only after the first exact miss, so exact lookups never pay for widening and
    // uppercasing every name.
    if (listing.folded.empty())
        listing.folded = FoldedIndex(listing.entries, listing.shortNames);
    std::wstring key = Folded(name);
    auto folded =
        std::lower_bound(listing.folded.begin(), listing.folded.end(), key,
                         [](const std::pair<std::wstring, uint32_t>& f, const std::wstring& k) { return f.first < k; });
    if (folded != listing.folded.end() && folded->first == key)
        return entries[folded->second];
    // A miss in the listing is never final; the real search has the last word.
    return FindFirst(query);
}

FolderListings::Listing& FolderListings::ListingOf(const std::string& folder)
{
    auto found = listings_.find(folder);
    if (found != listings_.end())
        return found->second;
    Listing& listing = listings_[folder];
    ForEachMatch(path::InFolder(folder, "*"), [&](const WIN32_FIND_DATAW& data) {
        auto index = static_cast<uint32_t>(listing.entries.size());
        listing.entries.push_back(FoundFrom(data));
        // cAlternateFileName is empty when the entry has no 8.3 name, so only real short names are
        // indexed.
        if (data.cAlternateFileName[0])
            listing.shortNames.emplace_back(index, text::FromWide(data.cAlternateFileName));
        return true;
    });
    listing.byName.resize(listing.entries.size());
    for (uint32_t i = 0; i < listing.byName.size(); ++i)
        listing.byName[i] = i;
    // Stable: of two entries of one name, the first the search gave wins.
    std::stable_sort(listing.byName.begin(), listing.byName.end(), [&](uint32_t a, uint32_t b) {
        return listing.entries[a].longName < listing.entries[b].longName;
    });
    return listing;
}

std::optional<FoundEntry> Win32FileLookup::Find(const std::string& path) const
{
    // Once the stop flag is set, every path reads as missing, and planning runs out quickly.
    if (stop_)
        return std::nullopt;
    // The find functions refuse a folder named with its trailing
    // backslash; a drive root (C:\) is no entry at all and stays missing.
    std::string query = path;
    if (path::EndsWithSeparator(query)) {
        query = path::RemoveLastChar(query);
        path::PathParts parts = path::SplitIntoParts(query);
        // "C:\" trims to "C:", which has no folder, name or extension, so it is reported missing
        // rather than searched.
        if (parts.dir.empty() && parts.name.empty() && parts.ext.empty())
            return std::nullopt;
    }
    std::optional<FoundFile> found = listings_.Find(query);
    if (!found)
        return std::nullopt;
    return EntryOf(*found);
}

std::vector<FoundEntry> Win32FileLookup::FindAll(const std::string& path) const
{
    std::vector<FoundEntry> found;
    ForEachMatch(path, [&](const WIN32_FIND_DATAW& data) {
        // Returning false ends the walk early and keeps the entries found so far.
        if (stop_)
            return false;
        found.push_back(EntryOf(FoundFrom(data)));
        return true;
    });
    return found;
}

}  // namespace archive
