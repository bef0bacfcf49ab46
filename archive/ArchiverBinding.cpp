#include "archive/ArchiverBinding.h"

#include "archive/JobArchiveFile.h"
#include "archive/LibraryEntry.h"
#include "common/PathSplit.h"
#include "common/Utf8.h"
#include "unlha32/include/unlha32.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <utility>

namespace {

using archive::HasWildcard;

// One entry as a find-first-file search reports it.
struct FoundFile {
    std::string longName;
    DWORD attributes = 0;
    uint64_t size = 0;

    bool IsFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    // Links are packed as entries, never followed (the library does the same).
    bool IsLink() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
};

FoundFile FoundFrom(const WIN32_FIND_DATAW& data)
{
    return FoundFile{text::FromWide(data.cFileName), data.dwFileAttributes,
                     (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow};
}

std::optional<FoundFile> FindFirst(const std::string& query)
{
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(text::Wide(query).c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return std::nullopt;
    FindClose(search);
    return FoundFrom(data);
}

// Calls fn(entry) for every entry that query (a folder's path and a pattern)
// matches but . and ..; stops early, and answers false, when fn does.
template <class Visit>
bool ForEachMatch(const std::string& query, Visit fn)
{
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(text::Wide(query).c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return true;
    bool whole = true;
    do {
        if (std::wcscmp(data.cFileName, L".") == 0 || std::wcscmp(data.cFileName, L"..") == 0)
            continue;
        if (!fn(data)) {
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
    std::optional<FoundFile> Find(const std::string& query)
    {
        path::PathParts parts = path::SplitIntoParts(query);
        std::string name = parts.name + parts.ext;
        std::string folder = path::JoinPath(path::PathParts{parts.drive, parts.dir, {}, {}});
        if (parts.dir.empty() || name.empty() || HasWildcard(query))
            return FindFirst(query);
        Listing& listing = ListingOf(folder);
        const std::vector<FoundFile>& entries = listing.entries;
        auto exact = std::lower_bound(listing.byName.begin(), listing.byName.end(), name,
                                      [&](uint32_t i, const std::string& n) { return entries[i].longName < n; });
        if (exact != listing.byName.end() && entries[*exact].longName == name)
            return entries[*exact];
        if (listing.folded.empty())
            listing.folded = FoldedIndex(listing.entries, listing.shortNames);
        std::wstring key = Folded(name);
        auto folded =
            std::lower_bound(listing.folded.begin(), listing.folded.end(), key,
                             [](const std::pair<std::wstring, uint32_t>& f, const std::wstring& k) { return f.first < k; });
        if (folded != listing.folded.end() && folded->first == key)
            return entries[folded->second];
        return FindFirst(query);
    }

private:
    struct Listing {
        std::vector<FoundFile> entries;  // in the order the search gave them
        std::vector<uint32_t> byName;    // entries by long name, byte for byte
        std::vector<std::pair<uint32_t, std::string>> shortNames;  // entry, 8.3 name, where it has one
        // Long and short names without regard to case, each with its entry; where two
        // entries give one key, the first the search gave wins.
        std::vector<std::pair<std::wstring, uint32_t>> folded;
    };

    static std::wstring Folded(const std::string& name)
    {
        std::wstring wide = text::Wide(name);
        CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
        return wide;
    }

    static std::vector<std::pair<std::wstring, uint32_t>> FoldedIndex(
        const std::vector<FoundFile>& entries, const std::vector<std::pair<uint32_t, std::string>>& shortNames)
    {
        std::vector<std::pair<std::wstring, uint32_t>> folded;
        folded.reserve(entries.size() + shortNames.size());
        for (uint32_t i = 0; i < entries.size(); ++i)
            folded.emplace_back(Folded(entries[i].longName), i);
        for (const auto& [i, shortName] : shortNames)
            folded.emplace_back(Folded(shortName), i);
        std::sort(folded.begin(), folded.end());  // by key, then by entry
        return folded;
    }

    Listing& ListingOf(const std::string& folder)
    {
        auto found = listings_.find(folder);
        if (found != listings_.end())
            return found->second;
        Listing& listing = listings_[folder];
        ForEachMatch(path::InFolder(folder, "*"), [&](const WIN32_FIND_DATAW& data) {
            auto index = static_cast<uint32_t>(listing.entries.size());
            listing.entries.push_back(FoundFrom(data));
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

    std::map<std::string, Listing> listings_;
};

// Answers from the job's listings, and finds nothing once the stop flag is
// set, so planning a job of thousands of paths ends at once when the user
// cancels.
class Win32FileLookup : public archive::FileLookup {
public:
    Win32FileLookup(FolderListings& listings, const std::atomic<bool>& stop) : listings_(listings), stop_(stop) {}

    std::optional<archive::FoundEntry> Find(const std::string& path) const override
    {
        if (stop_)
            return std::nullopt;
        // The find functions refuse a folder named with its trailing
        // backslash; a drive root (C:\) is no entry at all and stays missing.
        std::string query = path;
        if (path::EndsWithSeparator(query)) {
            query = path::RemoveLastChar(query);
            path::PathParts parts = path::SplitIntoParts(query);
            if (parts.dir.empty() && parts.name.empty() && parts.ext.empty())
                return std::nullopt;
        }
        std::optional<FoundFile> found = listings_.Find(query);
        if (!found)
            return std::nullopt;
        return archive::FoundEntry{found->longName, found->IsFolder()};
    }

    std::vector<archive::FoundEntry> FindAll(const std::string& path) const override
    {
        std::vector<archive::FoundEntry> found;
        ForEachMatch(path, [&](const WIN32_FIND_DATAW& data) {
            if (stop_)
                return false;
            FoundFile entry = FoundFrom(data);
            found.push_back(archive::FoundEntry{std::move(entry.longName), entry.IsFolder()});
            return true;
        });
        return found;
    }

private:
    FolderListings& listings_;
    const std::atomic<bool>& stop_;
};

// The library's message names the file at fault, and a file found by
// recursion may have a path as long as the wide file functions allow (32767
// characters, up to two bytes each in the ANSI code page, one unit each in
// UTF-16); the library cuts a longer message, so the buffer holds that path
// and the words around it.
constexpr DWORD kOutputSize = 2 * 32767 + 512;

// The library's own words for a cancelled call, for a call the job never
// makes because the user cancelled before it.
constexpr char kCancelledMessage[] = "キャンセルされました。";

// A library standing in for ours that predates the wide entry point takes
// only names of the ANSI code page; the job then fails before writing.
constexpr char kNoWideEntryMessage[] =
    "この UNLHA32.DLL は Unicode の名前を扱えません (UnlhaW がありません)。ライブラリを新しくしてください。";
constexpr char kNotAnsiMessage[] = "コマンドをシステムの文字コードで表せません。";

using UnlhaWFunction = int(WINAPI*)(HWND window, LPCWSTR command, LPWSTR output, DWORD outputSize);

// Looked up rather than imported, so that a library without it still runs
// every job of code-page names.
UnlhaWFunction WideEntryPoint()
{
    HMODULE library = GetModuleHandleW(L"UNLHA32.DLL");
    return library ? reinterpret_cast<UnlhaWFunction>(reinterpret_cast<void*>(GetProcAddress(library, "UnlhaW")))
                   : nullptr;
}

// --- What a command packs, counted before the first call so that the
// progress window can show the whole job. The count follows the command
// language of unlha32.h as the job builder writes it (always -r, -x and -a1:
// recursion, folders as members, hidden files included), and only feeds the
// display: a miscount moves the bar unevenly, never changes the archive.

JobCounts& operator+=(JobCounts& sum, const JobCounts& more)
{
    sum.members += more.members;
    sum.bytes += more.bytes;
    return sum;
}

// Tokens as the library reads them: blanks separate, a stretch in double
// quotes keeps its blanks. No byte of a UTF-8 character past its first is a
// blank or a quote, so bytes are compared one by one.
std::vector<std::string> CommandTokens(const std::string& command)
{
    std::vector<std::string> tokens;
    std::string token;
    bool quoted = false;
    bool inToken = false;
    for (char c : command) {
        if (c == '"') {
            quoted = !quoted;
            inToken = true;
        } else if (c == ' ' && !quoted) {
            if (inToken)
                tokens.push_back(token);
            token.clear();
            inToken = false;
        } else {
            token += c;
            inToken = true;
        }
    }
    if (inToken)
        tokens.push_back(token);
    return tokens;
}

bool IsAbsolute(const std::string& member)
{
    return (member.size() >= 2 && member[1] == ':') || (!member.empty() && (member[0] == '\\' || member[0] == '/'));
}

// Everything below folder; false when the user cancelled.
bool CountFolder(const std::string& folder, const std::atomic<bool>& stop, JobCounts& counts)
{
    return ForEachMatch(path::InFolder(folder, "*"), [&](const WIN32_FIND_DATAW& data) {
        if (stop)
            return false;
        FoundFile entry = FoundFrom(data);
        ++counts.members;
        if (entry.IsFolder())
            return entry.IsLink() || CountFolder(path::InFolder(folder, entry.longName), stop, counts);
        counts.bytes += entry.size;
        return true;
    });
}

// One member token relative to the base folder.
void CountMember(FolderListings& listings, const std::string& base, const std::string& member,
                 const std::atomic<bool>& stop, JobCounts& counts)
{
    std::string full = IsAbsolute(member) ? member : base + member;
    path::PathParts parts = path::SplitIntoParts(full);
    std::string last = parts.name + parts.ext;
    if (HasWildcard(last)) {
        // Folder\*.*, the one pattern a job's command holds: the folder's own
        // entry and everything below it.
        if (!path::SplitIntoParts(member).dir.empty())
            ++counts.members;
        CountFolder(path::JoinPath(path::PathParts{parts.drive, parts.dir, {}, {}}), stop, counts);
        return;
    }
    std::optional<FoundFile> found = listings.Find(path::WithoutTrailingSeparator(full));
    if (!found)
        return;
    ++counts.members;
    if (!found->IsFolder())
        counts.bytes += found->size;
    else if (!found->IsLink())
        CountFolder(full, stop, counts);
}

// a -switches [-e path] archive [base\] member ...
JobCounts CountCommand(FolderListings& listings, const std::string& command, const std::atomic<bool>& stop)
{
    std::vector<std::string> tokens = CommandTokens(command);
    size_t at = 1;
    while (at < tokens.size() && tokens[at].starts_with("-"))
        at += tokens[at] == "-e" ? 2 : 1;  // -e takes the path after it
    ++at;  // the archive
    std::string base;
    if (at < tokens.size() && path::EndsWithSeparator(tokens[at]))
        base = tokens[at++];
    JobCounts counts;
    for (; at < tokens.size() && !stop; ++at)
        CountMember(listings, base, tokens[at], stop, counts);
    return counts;
}

// --- The library reports to the job while a hook is registered; a library
// standing in may not export the hook, and then shows its own window in a
// long call while the job's window advances per call.

using SetProgressProcFunction = int(WINAPI*)(UNLHA_PROGRESS_PROC proc, void* context);

int WINAPI OnLibraryProgress(const UNLHA_PROGRESS* progress, void* context)
{
    return progress ? static_cast<JobProgress*>(context)->Report(*progress) : 0;
}

// Registers the hook for the calls of this thread, for as long as it lives.
class ProgressHook {
public:
    explicit ProgressHook(JobProgress& progress)
    {
        HMODULE library = GetModuleHandleW(L"UNLHA32.DLL");
        set_ = library ? reinterpret_cast<SetProgressProcFunction>(
                             reinterpret_cast<void*>(GetProcAddress(library, "UnlhaSetProgressProc")))
                       : nullptr;
        if (set_ && set_(OnLibraryProgress, &progress) != UNLHA_OK)
            set_ = nullptr;
    }
    ~ProgressHook()
    {
        if (set_)
            set_(nullptr, nullptr);
    }
    ProgressHook(const ProgressHook&) = delete;
    ProgressHook& operator=(const ProgressHook&) = delete;

private:
    SetProgressProcFunction set_ = nullptr;
};

}  // namespace

namespace archive {

ArchiverResult RunArchiver(HWND owner, const std::string& command, LibraryEntry entry)
{
    const text::AnsiCodePage& codePage = text::SystemAnsiCodePage();
    ArchiverResult result;
    if (entry == LibraryEntry::Ansi) {
        std::optional<std::string> ansi = codePage.FromUtf8(command);
        if (!ansi)
            return ArchiverResult{UNLHA_ERROR_COMMAND, kNotAnsiMessage};
        std::string output(kOutputSize, '\0');
        result.code = Unlha(owner, ansi->c_str(), output.data(), kOutputSize);
        result.output = codePage.ToUtf8(output.c_str());
        return result;
    }
    auto unlhaW = WideEntryPoint();
    if (!unlhaW)
        return ArchiverResult{UNLHA_ERROR_COMMAND, kNoWideEntryMessage};
    std::wstring output(kOutputSize, L'\0');
    result.code = unlhaW(owner, text::Wide(command).c_str(), output.data(), kOutputSize);
    result.output = text::FromWide(output.c_str());  // ends at the library's NUL, whatever it wrote
    return result;
}

ArchiveJobResult RunArchiveJob(HWND owner, const std::string& arcFile, const std::vector<std::string>& paths,
                               JobProgress& progress)
{
    const std::atomic<bool>& stop = progress.CancelFlag();
    // Removed again, whatever happens, unless it took the archive's place.
    JobArchiveFile jobArchive(arcFile);
    ArchiveJobPlan plan;
    std::vector<JobCounts> perCall;
    JobCounts total;
    {
        // The listings go before the first call: the library's buffers need
        // the room more than answers nobody will ask for again.
        FolderListings listings;
        plan = PlanArchiveJob(Win32FileLookup(listings, stop), jobArchive.Path(), paths, arcFile);
        for (const std::string& command : plan.commands) {
            perCall.push_back(CountCommand(listings, command, stop));
            total += perCall.back();
        }
    }
    progress.SetTotal(total);

    const LibraryEntry entry = ChooseEntry(plan.commands, text::SystemAnsiCodePage());
    ProgressHook hook(progress);
    size_t next = 0;
    ArchiveJobResult result = RunPlannedJob(plan, [&](const std::string& command) {
        if (progress.Cancelled())
            return ArchiverResult{UNLHA_ERROR_CANCELLED, kCancelledMessage};
        progress.BeginCall(next < perCall.size() ? perCall[next] : JobCounts{});
        ++next;
        ArchiverResult called = RunArchiver(owner, command, entry);
        progress.EndCall();
        called.output = ReplacePath(called.output, jobArchive.Path(), arcFile);
        return called;
    });
    // A cancel during planning leaves nothing to archive, which is not what
    // the user should read.
    if (!result.succeeded && progress.Cancelled())
        result.message = kCancelledMessage;
    if (result.succeeded) {
        if (std::optional<std::string> failure = jobArchive.PutInPlace()) {
            result.succeeded = false;
            result.message = *failure;
        }
    }
    return result;
}

}  // namespace archive
