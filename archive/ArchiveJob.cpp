#include "archive/ArchiveJob.h"

#include "common/PathSplit.h"
#include "unlha32/include/unlha32.h"

namespace archive {

using path::EndsWithSeparator;
using path::JoinPath;
using path::PathParts;
using path::RemoveLastChar;
using path::SplitPath;
using path::WithoutTrailingSeparator;

namespace {

bool HasWildcard(const std::string& text)
{
    return text.find_first_of("*?") != std::string::npos;
}

// The last component is empty when the path ends in a separator. Testing the
// name piece alone would take a dot file such as .profile for a folder.
bool NamesFolder(const PathParts& parts)
{
    return parts.name.empty() && parts.ext.empty();
}

std::string Prefix(const std::string& archivePath, const std::string& baseDirectory)
{
    return "a -rxa1 " + QuoteIfBlank(archivePath) + "  " + QuoteIfBlank(baseDirectory) + " ";
}

} // namespace

bool PathExists(const FileLookup& lookup, const std::string& path)
{
    return lookup.Find(path).has_value();
}

std::string ExpandLongPath(const FileLookup& lookup, const std::string& path)
{
    std::string work = WithoutTrailingSeparator(path);

    std::string tail;
    PathParts parts = SplitPath(work);
    bool first = true;
    while (!parts.dir.empty()) {
        parts = SplitPath(work);
        // "." and ".." (which SplitPath leaves in dir) are no entry with a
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
    PathParts parts = SplitPath(WithoutTrailingSeparator(path));
    return JoinPath(PathParts{parts.drive, parts.dir, {}, {}});
}

std::string MemberNameOf(const std::string& path)
{
    if (!EndsWithSeparator(path)) {
        PathParts parts = SplitPath(path);
        return parts.name + parts.ext;
    }
    PathParts parts = SplitPath(RemoveLastChar(path));
    return parts.name + parts.ext + "\\*.*";
}

std::string QuoteIfBlank(const std::string& text)
{
    return text.find(' ') == std::string::npos ? text : "\"" + text + "\"";
}

ArchiveJobPlan PlanArchiveJob(const FileLookup& lookup, const std::string& archive,
                              const std::vector<std::string>& paths)
{
    ArchiveJobPlan plan;
    std::string command;
    std::string base;
    size_t membersInBatch = 0;
    bool started = false;

    auto send = [&] {
        plan.commands.push_back(command);
        command = Prefix(archive, base);
        membersInBatch = 0;
    };

    for (const std::string& given : paths) {
        if (given.size() > kMaxPathBytes) {
            plan.problems.push_back("パスが長すぎます: " + given);
            continue;
        }
        if (!PathExists(lookup, given))
            continue;
        std::string expanded = ExpandLongPath(lookup, given);
        // Expansion fails where a component cannot be searched for (the share
        // of a network path); the path as given still names the file.
        if (expanded.empty())
            expanded = given;
        std::string parent = ParentDirectoryOf(expanded);
        std::string member = QuoteIfBlank(MemberNameOf(expanded));

        if (!started || parent != base) {
            if (started)
                send();
            base = parent;
            command = Prefix(archive, base);
            started = true;
        } else if (membersInBatch > 0 && command.size() + member.size() + 2 > kCommandSize) {
            send();
        }
        command += " " + member;
        ++membersInBatch;
        ++plan.memberCount;
    }

    if (!started) {
        // Nothing to archive: one call with the prefix alone, its base taken
        // from the first path.
        if (!paths.empty()) {
            std::string expanded = ExpandLongPath(lookup, paths.front());
            base = ParentDirectoryOf(expanded.empty() ? paths.front() : expanded);
        }
        command = Prefix(archive, base);
    }
    plan.commands.push_back(command);
    return plan;
}

ArchiveJobResult RunPlannedJob(const ArchiveJobPlan& plan, const ArchiverCall& call)
{
    std::string failure;
    for (const std::string& command : plan.commands) {
        ArchiverResult result = call(command);
        if (result.code == UNLHA_OK)
            continue;
        if (failure.empty()) {
            failure = !result.output.empty()
                          ? result.output
                          : "圧縮ライブラリがエラー " + std::to_string(result.code) + " を返しました。";
        }
        if (result.code == UNLHA_ERROR_CANCELLED)
            break;
    }

    std::vector<std::string> lines = plan.problems;
    if (plan.memberCount == 0)
        lines.push_back("圧縮するファイルが見つかりません。"); // the library's own complaint says less
    else if (!failure.empty())
        lines.push_back(failure);

    ArchiveJobResult result;
    result.succeeded = lines.empty();
    for (const std::string& line : lines)
        result.message += (result.message.empty() ? "" : "\r\n") + line;
    return result;
}

} // namespace archive
