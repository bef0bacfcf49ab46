#include "archive/ArchiveJob.h"

#include "common/PathSplit.h"
#include "common/Utf8.h"
#include "unlha32/include/unlha32.h"

#include <algorithm>
#include <functional>
#include <map>

namespace archive {

using path::EndsWithSeparator;
using path::HasWildcard;
using path::JoinPath;
using path::PathParts;
using path::RemoveLastChar;
using path::SplitIntoParts;
using path::WithoutTrailingSeparator;

namespace {

// The last component is empty when the path ends in a separator. Testing the
// name piece alone would take a dot file such as .profile for a folder.
bool NamesFolder(const PathParts& parts)
{
    return parts.name.empty() && parts.ext.empty();
}

// Everything before the members; keptOut: a file the library must leave out
// of its walks, or empty.
std::string Prefix(const std::string& switches, const std::string& archivePath, const std::string& baseDirectory,
                   const std::string& keptOut)
{
    std::string exclude = keptOut.empty() ? "" : "-e " + QuoteIfBlank(keptOut) + " ";
    return "a " + switches + " " + exclude + QuoteIfBlank(archivePath) + "  " + QuoteIfBlank(baseDirectory) + " ";
}

}  // namespace

bool PathExists(const FileLookup& lookup, const std::string& path)
{
    return lookup.Find(path).has_value();
}

std::string ExpandLongPath(const FileLookup& lookup, const std::string& path)
{
    std::string work = WithoutTrailingSeparator(path);

    std::string tail;
    PathParts parts = SplitIntoParts(work);
    bool first = true;
    while (!parts.dir.empty()) {
        parts = SplitIntoParts(work);
        // "." and ".." (which SplitIntoParts leaves in dir) are no entry with a
        // long name, and cutting at them would never shorten the path.
        if (NamesFolder(parts) && !parts.dir.empty() && !EndsWithSeparator(parts.dir))
            return {};
        std::string piece;
        if (NamesFolder(parts)) {
            piece = "\\";
        } else if (first && HasWildcard(parts.name + parts.ext)) {
            piece = parts.name + parts.ext;
        } else {
            std::optional<FoundEntry> found = lookup.Find(work);
            if (!found)
                return {};
            piece = found->longName + (found->isDirectory ? "\\" : "");
        }
        tail = piece + tail;
        work = RemoveLastChar(JoinPath(PathParts{parts.drive, parts.dir, {}, {}}));
        first = false;
    }
    return parts.drive + tail;
}

std::string ParentDirectoryOf(const std::string& path)
{
    PathParts parts = SplitIntoParts(WithoutTrailingSeparator(path));
    return JoinPath(PathParts{parts.drive, parts.dir, {}, {}});
}

std::string MemberNameOf(const std::string& path)
{
    if (!EndsWithSeparator(path)) {
        PathParts parts = SplitIntoParts(path);
        return parts.name + parts.ext;
    }
    PathParts parts = SplitIntoParts(RemoveLastChar(path));
    return parts.name + parts.ext + "\\*.*";
}

std::string QuoteIfBlank(const std::string& text)
{
    // The library's tokenizer ends a token at a tab or a line end too.
    return text.find_first_of(" \t\r\n") == std::string::npos ? text : "\"" + text + "\"";
}

namespace {

// ASCII letters folded and '/' made '\', other characters left whole: two spellings of one folder give the
// same key, as Windows compares names without regard to case. Components the
// find functions returned already have the disk's spelling; what the user
// typed (the drive letter, a share's server and name) is ASCII in practice.
std::string Key(std::string_view text)
{
    std::string key(text);
    for (size_t i = 0; i < key.size(); i += path::CharLength(key, i)) {
        if (path::CharLength(key, i) > 1)
            continue;
        if (key[i] >= 'A' && key[i] <= 'Z')
            key[i] = static_cast<char>(key[i] - 'A' + 'a');
        else if (key[i] == '/')
            key[i] = '\\';
    }
    return key;
}

bool IsSeparatorByte(char c)
{
    return c == '\\' || c == '/';
}

// The root a folder path starts with: \\server\share\, C:\, C: (the drive's
// current folder), \ (the current drive's root) or nothing (relative).
// Folders under different roots have no folder in common.
size_t RootLength(std::string_view folder)
{
    auto separatorAt = [&](size_t i) { return i < folder.size() && IsSeparatorByte(folder[i]); };
    if (separatorAt(0) && separatorAt(1)) {
        int seen = 0;
        for (size_t i = 2; i < folder.size(); i += path::CharLength(folder, i))
            if (separatorAt(i) && ++seen == 2)
                return i + 1;
        return folder.size();
    }
    if (folder.size() >= 2 && folder[1] == ':')
        return separatorAt(2) ? 3 : 2;
    return separatorAt(0) ? 1 : 0;
}

// A folder path as ParentDirectoryOf gives it, taken apart at its
// separators.
struct FolderSteps {
    size_t rootLength = 0;
    std::string rootKey;
    std::vector<std::string> keys;  // the folders below the root, outermost first
    std::vector<size_t> ends;       // offset just past each one's separator
};

FolderSteps StepsOf(const std::string& folder)
{
    FolderSteps steps;
    steps.rootLength = RootLength(folder);
    steps.rootKey = Key(folder.substr(0, steps.rootLength));
    std::string name;
    for (size_t i = steps.rootLength; i < folder.size(); i += path::CharLength(folder, i)) {
        size_t n = path::CharLength(folder, i);
        if (n == 1 && IsSeparatorByte(folder[i])) {
            if (!name.empty()) {
                steps.keys.push_back(Key(name));
                steps.ends.push_back(i + 1);
            }
            name.clear();
        } else {
            name.append(folder, i, n);
        }
    }
    if (!name.empty()) {
        steps.keys.push_back(Key(name));
        steps.ends.push_back(folder.size());
    }
    return steps;
}

// Offset in the folder's text where the first `depth` folders below its root end.
size_t CutAt(const FolderSteps& steps, size_t depth)
{
    return depth == 0 ? steps.rootLength : steps.ends[depth - 1];
}

// What a member puts into the archive, as far as it matters for meeting the
// members of another base: a file, or a folder with everything below it.
struct Claim {
    enum Kind { File, Folder } kind = File;
    std::vector<std::string> path;  // stored path, keyed
};

// A folder that holds members, taken apart once for all of them: a drop of
// thousands of files from one folder has one.
struct MemberFolder {
    std::string path;  // as ParentDirectoryOf gives it
    FolderSteps steps;
};

// Kept small: a drop may hold tens of thousands of paths.
struct PlannedMember {
    // The path as given, in the paths planned from, which outlive the members.
    const std::string* given = nullptr;
    size_t folder = 0;  // in the plan's member folders
    bool isFolder = false;
    uint64_t size = 0;
    // The member's own name (Report.txt, Sub\*.*), then, once the base is
    // known, the name the command gives it, unquoted.
    std::string text;
    bool leftOut = false;
};

struct BaseGroup {
    std::string base;
    std::vector<size_t> members;  // indexes into the planned members, in the order given
};

bool StartsWith(const std::vector<std::string>& path, const std::vector<std::string>& prefix)
{
    return path.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

// Whether base\path exists; the base itself (an empty path) does.
bool ExistsBelow(const FileLookup& lookup, const std::string& base, const std::vector<std::string>& path)
{
    if (path.empty())
        return true;
    std::string full = base;
    for (size_t i = 0; i < path.size(); ++i)
        full += (i == 0 ? "" : "\\") + path[i];
    return PathExists(lookup, full);
}

// Whether a, taken from aBase, stores a name that b stores too. Only what a
// find-first-file search can tell is asked: a name inside a folder counts as
// taken when it exists there.
bool Takes(const FileLookup& lookup, const std::string& aBase, const Claim& a, const Claim& b)
{
    if (a.path == b.path)
        return true;
    return a.kind == Claim::Folder && StartsWith(b.path, a.path) && ExistsBelow(lookup, aBase, b.path);
}

// A file where the other needs a folder of the same name: one of them could
// not be extracted.
bool InTheWay(const Claim& file, const Claim& other)
{
    return file.kind == Claim::File && other.path.size() > file.path.size() && StartsWith(other.path, file.path);
}

bool Meet(const FileLookup& lookup, const std::string& aBase, const Claim& a, const std::string& bBase, const Claim& b)
{
    return Takes(lookup, aBase, a, b) || Takes(lookup, bBase, b, a) || InTheWay(a, b) || InTheWay(b, a);
}

// How many folders below the root two folder paths share.
size_t CommonDepth(const FolderSteps& a, const FolderSteps& b)
{
    auto [inA, inB] = std::mismatch(a.keys.begin(), a.keys.end(), b.keys.begin(), b.keys.end());
    return static_cast<size_t>(inA - a.keys.begin());
}

// What a member named relative to its base claims there.
Claim ClaimOf(const PlannedMember& m)
{
    Claim claim;
    claim.path = StepsOf(m.text).keys;
    claim.kind = m.isFolder ? Claim::Folder : Claim::File;
    // The last step of Folder\*.* is what is taken from the folder, not a
    // stored name. A dropped path of empty steps only (D:\\\s) leaves none.
    if (claim.kind == Claim::Folder && !claim.path.empty())
        claim.path.pop_back();
    return claim;
}

// One base per root, in the order the roots first appear: the deepest folder
// that holds every member under that root. Members keep the folders between
// it and themselves, so two files of one name from two folders stay two
// members; from a single folder they are bare names, as they always were.
std::vector<BaseGroup> GroupUnderCommonBases(const std::vector<MemberFolder>& folders,
                                             std::vector<PlannedMember>& members)
{
    std::vector<BaseGroup> groups;
    std::vector<const FolderSteps*> firsts;
    for (size_t i = 0; i < members.size(); ++i) {
        const FolderSteps& steps = folders[members[i].folder].steps;
        size_t g = 0;
        while (g < groups.size() && firsts[g]->rootKey != steps.rootKey)
            ++g;
        if (g == groups.size()) {
            groups.emplace_back();
            firsts.push_back(&steps);
        }
        groups[g].members.push_back(i);
    }
    for (BaseGroup& group : groups) {
        const MemberFolder& first = folders[members[group.members.front()].folder];
        size_t common = first.steps.keys.size();
        for (size_t i : group.members)
            common = std::min(common, CommonDepth(first.steps, folders[members[i].folder].steps));
        group.base = first.path.substr(0, CutAt(first.steps, common));
        // The member's name relative to the group's base.
        for (size_t i : group.members) {
            PlannedMember& m = members[i];
            const MemberFolder& folder = folders[m.folder];
            m.text = folder.path.substr(CutAt(folder.steps, common)) + m.text;
        }
    }
    return groups;
}

// Under different roots the bases differ, and the library replaces a stored
// name that an earlier call wrote: a later member that would meet an earlier
// one is left out and named, so that the job fails instead of losing a file
// without a word. Under one base two members meet only when they are one
// file, which the library takes once.
void LeaveOutMembersThatMeet(const FileLookup& lookup, const std::vector<BaseGroup>& groups,
                             std::vector<PlannedMember>& members, std::vector<std::string>& problems)
{
    if (groups.size() < 2)
        return;
    std::vector<Claim> claims;
    claims.reserve(members.size());
    for (const PlannedMember& m : members)
        claims.push_back(ClaimOf(m));
    for (size_t g = 1; g < groups.size(); ++g) {
        for (size_t i : groups[g].members) {
            PlannedMember& later = members[i];
            for (size_t h = 0; h < g && !later.leftOut; ++h) {
                for (size_t j : groups[h].members) {
                    const PlannedMember& earlier = members[j];
                    if (earlier.leftOut || !Meet(lookup, groups[h].base, claims[j], groups[g].base, claims[i]))
                        continue;
                    problems.push_back("同じ名前で格納されるため圧縮していません: " + *later.given + " (" +
                                       *earlier.given + " と同じ名前)");
                    later.leftOut = true;
                    break;
                }
            }
        }
    }
}

// A pattern too long to search for is no pattern: it stays, to be refused.
bool IsPattern(const std::string& given)
{
    PathParts parts = SplitIntoParts(given);
    return text::Utf16Length(given) <= kMaxPathUnits && HasWildcard(parts.name + parts.ext);
}

// A pattern's matches in its folder, each as the user would have named it
// (a folder with its trailing backslash), in the order of their names. Sent
// on as a pattern it would match in every folder below as well, since every
// command recurses. A pattern too long to search for stays, to be refused.
// A pattern that matches nothing stays, to be found missing in its turn.
std::vector<std::string> NamedPaths(const FileLookup& lookup, const std::vector<std::string>& paths)
{
    std::vector<std::string> named;
    for (const std::string& given : paths) {
        if (!IsPattern(given)) {
            named.push_back(given);
            continue;
        }
        PathParts parts = SplitIntoParts(given);
        std::vector<FoundEntry> matches = lookup.FindAll(given);
        if (matches.empty())
            named.push_back(given);
        std::sort(matches.begin(), matches.end(),
                  [](const FoundEntry& a, const FoundEntry& b) { return a.longName < b.longName; });
        for (const FoundEntry& match : matches)
            named.push_back(parts.drive + parts.dir + match.longName + (match.isDirectory ? "\\" : ""));
    }
    return named;
}

// A batch holds a few members; grown by doubling it would keep room for as
// many again, for every batch of a drop of 100,000 paths until its last call.
void CloseBatch(ArchiveJobPlan& plan, ArchiveBatch& batch)
{
    batch.members.shrink_to_fit();
    plan.batches.push_back(std::move(batch));
}

}  // namespace

ArchiveJobPlan PlanArchiveJob(const FileLookup& lookup, const std::string& archive,
                              const std::vector<std::string>& paths, const std::string& replaced,
                              const std::string& switches)
{
    ArchiveJobPlan plan;
    plan.archive = archive;
    plan.switches = switches;
    std::vector<PlannedMember> members;
    std::vector<MemberFolder> folders;
    std::map<std::string, size_t, std::less<>> folderIndex;
    // The replaced archive by its long names, keyed as members are, so that
    // any spelling of it or of a folder above it is recognised.
    std::string replacedKey;
    if (!replaced.empty() && !HasWildcard(replaced) && PathExists(lookup, replaced))
        replacedKey = Key(ExpandLongPath(lookup, replaced));
    bool keepReplacedOut = false;
    // A drop names every file outright, and may name 100,000: its paths are
    // planned from where they are, without a copy.
    const bool patterns = std::any_of(paths.begin(), paths.end(), IsPattern);
    const std::vector<std::string> named = patterns ? NamedPaths(lookup, paths) : std::vector<std::string>();
    const std::vector<std::string>& planned = patterns ? named : paths;
    // Sized once: grown by doubling, the old and new arrays of a drop of
    // 100,000 paths were both alive at the job's peak of memory.
    members.reserve(planned.size());
    for (const std::string& given : planned) {
        if (text::Utf16Length(given) > kMaxPathUnits) {
            plan.problems.push_back("パスが長すぎます: " + given);
            continue;
        }
        std::optional<FoundEntry> found = lookup.Find(given);
        if (!found) {
            plan.notFound.push_back(given);
            continue;
        }
        std::string expanded = ExpandLongPath(lookup, given);
        // Expansion fails where a component cannot be searched for (the share
        // of a network path); the path as given still names the file.
        if (expanded.empty())
            expanded = given;
        // Windows allows a name with a surrogate that has no pair; no archive
        // name can hold it, and the library would refuse the whole command
        // without saying which file is at fault.
        if (text::HoldsLoneSurrogate(expanded)) {
            plan.problems.push_back("ファイル名に対になっていないサロゲート (U+FFFD で表示) があるため格納できません: " +
                                    text::ForDisplay(expanded));
            continue;
        }
        if (!replacedKey.empty()) {
            std::string key = Key(expanded);
            if (key == replacedKey)
                continue;
            if (EndsWithSeparator(key) && replacedKey.starts_with(key))
                keepReplacedOut = true;
        }
        PlannedMember m;
        m.given = &given;
        m.isFolder = EndsWithSeparator(expanded);
        m.size = m.isFolder ? 0 : found->size;
        m.text = MemberNameOf(expanded);
        std::string parent = ParentDirectoryOf(expanded);
        auto [known, added] = folderIndex.try_emplace(parent, folders.size());
        if (added)
            folders.push_back({parent, StepsOf(parent)});
        m.folder = known->second;
        members.push_back(std::move(m));
    }

    if (members.empty()) {
        // Nothing to archive: one call with the prefix alone, its base taken
        // from the first path.
        ArchiveBatch batch;
        if (!paths.empty()) {
            std::string expanded = ExpandLongPath(lookup, paths.front());
            batch.base = ParentDirectoryOf(expanded.empty() ? paths.front() : expanded);
        }
        plan.batches.push_back(std::move(batch));
        return plan;
    }

    std::vector<BaseGroup> groups = GroupUnderCommonBases(folders, members);
    LeaveOutMembersThatMeet(lookup, groups, members, plan.problems);
    // A drop of 100,000 files holds the listings of their folders; with the
    // batches built beside them they made the job's peak of memory.
    lookup.DoneAsking();

    if (keepReplacedOut)
        plan.keptOut = replaced;
    // The job's own archive has a longer name than most archives: batches
    // are cut as if the commands named the replaced archive, so that a job
    // makes the same calls as when it wrote that archive directly (each call
    // costs), every command longer by the same few bytes.
    using text::Cp932Length;
    size_t size = kCommandSize;
    if (!replaced.empty() && Cp932Length(QuoteIfBlank(archive)) > Cp932Length(QuoteIfBlank(replaced)))
        size += Cp932Length(QuoteIfBlank(archive)) - Cp932Length(QuoteIfBlank(replaced));
    for (const BaseGroup& group : groups) {
        const size_t prefixLength = Cp932Length(Prefix(plan.switches, archive, group.base, plan.keptOut));
        ArchiveBatch batch{group.base, {}};
        size_t length = prefixLength;
        for (size_t i : group.members) {
            PlannedMember& m = members[i];
            if (m.leftOut)
                continue;
            size_t memberLength = Cp932Length(QuoteIfBlank(m.text));
            if (!batch.members.empty() && length + memberLength + 2 > size) {
                CloseBatch(plan, batch);
                batch = ArchiveBatch{group.base, {}};
                length = prefixLength;
            }
            length += 1 + memberLength;
            batch.members.push_back(BatchMember{std::move(m.text), m.isFolder, m.size});
            ++plan.memberCount;
        }
        // The first group always has members; a later one may have lost all
        // of them to the check above and then sends nothing.
        if (!batch.members.empty())
            CloseBatch(plan, batch);
    }
    return plan;
}

std::string CommandText(const ArchiveJobPlan& plan, const ArchiveBatch& batch)
{
    std::string command = Prefix(plan.switches, plan.archive, batch.base, plan.keptOut);
    for (const BatchMember& member : batch.members) {
        command += ' ';
        command += QuoteIfBlank(member.name);
    }
    return command;
}

std::optional<Method> MethodNamed(const std::string& name)
{
    static constexpr struct {
        const char* name;
        Method method;
    } kMethods[] = {{"lh5", Method::Lh5}, {"lh6", Method::Lh6}, {"lh7", Method::Lh7}};
    std::string folded = name;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (const auto& known : kMethods)
        if (folded == known.name)
            return known.method;
    return std::nullopt;
}

std::string SwitchesFor(Method method)
{
    switch (method) {
    case Method::Lh5: return kJobSwitches;
    case Method::Lh6: return std::string(kJobSwitches) + "m6";
    case Method::Lh7: return std::string(kJobSwitches) + "m7";
    }
    return kJobSwitches;
}

ArchiveJobResult RunPlannedJob(const ArchiveJobPlan& plan, const ArchiverCall& call)
{
    std::string failure;
    // A refused path fails the job whatever the calls do: none is made.
    for (size_t i = 0; plan.problems.empty() && i < plan.batches.size(); ++i) {
        ArchiverResult result = call(plan.batches[i]);
        if (result.code == UNLHA_OK)
            continue;
        failure = !result.output.empty() ? result.output
                                         : "圧縮ライブラリがエラー " + std::to_string(result.code) + " を返しました。";
        break;
    }

    std::vector<std::string> lines = plan.problems;
    if (plan.memberCount == 0)
        lines.push_back("圧縮するファイルが見つかりません。");  // the library's own complaint says less
    else if (!failure.empty())
        lines.push_back(failure);

    ArchiveJobResult result;
    result.succeeded = lines.empty();
    for (const std::string& line : lines)
        result.message += (result.message.empty() ? "" : "\r\n") + line;
    result.notice = NotFoundNotice(plan.notFound);
    return result;
}

std::string NotFoundNotice(const std::vector<std::string>& notFound)
{
    if (notFound.empty())
        return {};
    std::string text = "次のパスは見つからないため圧縮していません (" + std::to_string(notFound.size()) + " 件):";
    for (size_t i = 0; i < notFound.size() && i < kNotFoundShown; ++i)
        text += "\r\n" + text::ForDisplay(notFound[i]);
    if (notFound.size() > kNotFoundShown)
        text += "\r\nほか " + std::to_string(notFound.size() - kNotFoundShown) + " 件";
    return text;
}

std::string ReplacePath(const std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return text;
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, from.size(), from) == 0) {
            out += to;
            i += from.size();
        } else {
            size_t n = path::CharLength(text, i);
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

}  // namespace archive
