// The archive job: from an archive path and an ordered list of paths to the
// batches handed to the archiver library, as data until the call.
//
// A batch's command (CommandText) reads  a -rxa1 ARCHIVE  BASE\  member member ...
// (a -rxa1 -e KEPT-OUT ARCHIVE ... when a folder of the job holds the archive
// the job replaces, so that the library's walk leaves that file out)
// where every member is named relative to BASE: a file by its name with its
// extension, a folder by its name followed by \*.*, each behind the folders
// that lie between BASE and it (Sub\Report.txt, Sub\Old.Files\*.*) when the
// paths come from more than one folder. The archive path and the base
// directory are enclosed in double quotes when they contain a blank, and so is
// every member. A command is kept within kCommandSize bytes (terminator
// included); the member that would overflow opens the next batch, and a member
// too long even for a fresh batch is sent alone in a longer command rather than
// dropped. All text here is UTF-8; the binding converts each command once, at
// its call, for the entry point it uses.
//
// All file-system questions go through FileLookup, so the decisions here are
// tested without Windows.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace archive {

// Bytes per command in code page 932 (text::Cp932Length), terminator included.
inline constexpr size_t kCommandSize = 260;
// The longest path the file functions take, in UTF-16 units.
inline constexpr size_t kMaxPathUnits = 259;

struct FoundEntry {
    std::string longName;  // the entry's long file name, no folder
    bool isDirectory = false;
    uint64_t size = 0;  // a file's bytes as the search saw them; only the progress display reads it
};

class FileLookup {
public:
    virtual ~FileLookup() = default;
    // The first entry matching path (wildcards allowed), as a find-first-file
    // search sees it; nothing for a missing path or a bare drive root.
    virtual std::optional<FoundEntry> Find(const std::string& path) const = 0;
    // Every entry of a folder whose name matches the pattern that ends path
    // (C:\Work\*.txt), as a find-first-file search and its successors see
    // them, . and .. left out.
    virtual std::vector<FoundEntry> FindAll(const std::string& path) const = 0;
    // The planner asks nothing more: a lookup that keeps what it has seen may
    // let it go, before the planner builds the batches.
    virtual void DoneAsking() const {}
};

bool PathExists(const FileLookup& lookup, const std::string& path);

// Rebuilds path from the long names of its components (C:\PROGRA~1\REPORT~1.TXT
// gives C:\Program Files\Report 1998.txt; a folder keeps its trailing
// backslash). A last component with wildcards stays as written, since it names
// a pattern and not the first file that happens to match. Empty when a
// component cannot be found.
std::string ExpandLongPath(const FileLookup& lookup, const std::string& path);

// C:\Data\Report.txt gives C:\Data\; the folder C:\Data\Sub\ gives C:\Data\.
std::string ParentDirectoryOf(const std::string& path);

// C:\Data\Report 1998.txt gives Report 1998.txt; the folder C:\Data\Sub\ gives Sub\*.*.
std::string MemberNameOf(const std::string& path);

// Encloses text in double quotes when it contains a blank (a space, a tab or
// a line end: what ends a token of the library's command).
std::string QuoteIfBlank(const std::string& text);

// The library's switches of every job: recursion (-r), folders stored as
// members (-x), hidden and system files included (-a1).
inline constexpr char kJobSwitches[] = "-rxa1";

// The compression method a job asks for. Lh5 adds no switch, so its commands
// are the ones the program has always sent.
enum class Method { Lh5, Lh6, Lh7 };
// lh5, lh6 or lh7, ASCII case ignored; nothing for any other text.
std::optional<Method> MethodNamed(const std::string& name);
inline constexpr char kMethodNames[] = "lh5, lh6, lh7";
// kJobSwitches and the method's switch: -rxa1, -rxa1m6, -rxa1m7.
std::string SwitchesFor(Method method);

struct BatchMember {
    // Relative to the batch's base, unquoted: Report.txt, Sub\*.*, A\same.txt.
    std::string name;
    bool isFolder = false;  // then name ends in \*.*
    uint64_t size = 0;      // a file's bytes as found while planning, for the progress display
};

// One call of the library: everything its command names.
struct ArchiveBatch {
    std::string base;  // the folder members are named from, with its trailing separator
    std::vector<BatchMember> members;  // empty only in the one call of a job with nothing to archive
};

struct ArchiveJobPlan {
    std::string archive;  // the file every call writes
    std::string keptOut;  // the file every call's walk leaves out (-e), or empty
    std::string switches = kJobSwitches;
    std::vector<ArchiveBatch> batches;  // at least one
    size_t memberCount = 0;             // members of all batches
    // Paths refused with the reason, one line each (a path too long for the
    // file functions, a path whose stored name a path from another drive
    // takes).
    std::vector<std::string> problems;
    // Paths named that do not exist, and patterns that match nothing, as
    // given, in order: skipped, and named in the report.
    std::vector<std::string> notFound;
};

// The command of one batch, made from the plan's data at the call.
std::string CommandText(const ArchiveJobPlan& plan, const ArchiveBatch& batch);

// Works out the batches for archive and paths. A path whose last component
// holds a wildcard (C:\Work\*.txt) stands for what it matches in its folder,
// each entry as if it had been named, a folder with everything below it.
// Paths that do not exist are skipped. The base directory is the deepest folder that holds every path
// that exists: their parent folder when they share one, so that members are
// bare names, else the folder their parents have in common (C:\A\same.txt and
// C:\B\same.txt give the base C:\ and the members A\same.txt and B\same.txt,
// which the library stores apart). Paths under different roots (two drives,
// two network shares) have no such folder: each root gets its own base and
// batches, in the order the roots first appear, and a path that would be
// stored under a name a path of an earlier root takes is left out and named in
// the problems.
//
// replaced is the archive the job's own archive will replace (the one the
// settings name). It is never a member: named outright or matched by a
// pattern it is left out, and when a folder of the job holds it, every
// command keeps it out with -e, so that ordinary commands stay as they were.
// Empty, or a file that does not exist: nothing to keep out. Batches are cut
// as if the commands named replaced instead of archive (when archive is the
// longer), so a job makes the calls it made when it wrote into replaced.
//
// switches are the library's switches of every call (SwitchesFor).
ArchiveJobPlan PlanArchiveJob(const FileLookup& lookup, const std::string& archive,
                              const std::vector<std::string>& paths, const std::string& replaced = {},
                              const std::string& switches = kJobSwitches);

// What one call of the archiver library returned.
struct ArchiverResult {
    int code = 0;
    std::string output;  // the library's message
};

// The outcome of a whole job as the program reports it.
struct ArchiveJobResult {
    bool succeeded = false;
    std::string message;  // why not; empty on success
    // What the report adds either way: the paths that were not found (the
    // first few, and how many in all); empty when every path was.
    std::string notice;
};

using ArchiverCall = std::function<ArchiverResult(const ArchiveBatch& batch)>;

// Sends the plan's batches in order until one fails (a cancelled call
// included): the job is all or nothing, so nothing after it could help, and
// its message, which names the file and the cause, is the one to read. The
// job succeeds only when every call did, at least one member was archived and
// no path was refused; with a refused path no call is made at all.
ArchiveJobResult RunPlannedJob(const ArchiveJobPlan& plan, const ArchiverCall& call);

inline constexpr size_t kNotFoundShown = 5;  // paths the report names before it only counts

// The report's lines on paths that were not found; empty when there are none.
std::string NotFoundNotice(const std::vector<std::string>& notFound);

// text with every whole-character occurrence of from replaced by to: the
// library names the archive of its command, which for a job is the job's own
// file (it must be, for the archive to be replaced in one step), while the
// user knows only the archive it replaces.
std::string ReplacePath(const std::string& text, const std::string& from, const std::string& to);

}  // namespace archive

using archive::ArchiveJobResult;
using archive::ArchiverResult;
