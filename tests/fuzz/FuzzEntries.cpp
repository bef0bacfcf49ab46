#include "FuzzEntries.h"

#include "ArchiveCache.h"
#include "ArchiveReader.h"
#include "Command.h"
#include "Lh5Decoder.h"
#include "Lh5Encoder.h"  // ByteSink
#include "MemberCheck.h"
#include "Unicode.h"
#include "Updater.h"
#include "archive/ArchiveJob.h"
#include "common/PathSplit.h"
#include "common/Utf8.h"
#include "forms/CommandLine.h"
#include "settings/Settings.h"
#include "unlha32/MemoryFileSystem.h"
#include "unlha32/TestText.h"

#include <algorithm>
#include <string>
#include <vector>

namespace fuzz {
namespace {

using Bytes = std::vector<uint8_t>;

// Members promising more than this are not decoded: a few bytes of valid
// stream can describe megabytes (65535 tokens of 256 bytes per block), which
// is correct and only slow.
constexpr uint64_t kMaxDecoded = 1u << 20;

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}


std::string_view Text(const uint8_t* data, size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// Parts of the input between NUL bytes (a NUL is no character of any path or
// value the program reads).
std::vector<std::string> SplitAtNul(const uint8_t* data, size_t size)
{
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            parts.emplace_back();
        else
            parts.back() += static_cast<char>(data[i]);
    }
    return parts;
}

// ---- the library ----

// The members the reader returns must lie inside the file and follow each
// other, since the updater copies exactly those bytes; their data, checked,
// must never be read outside them.
void ArchiveReader(const uint8_t* data, size_t size)
{
    lha::test::MemoryInput input(Bytes(data, data + size));
    std::vector<lha::ArchivedMember> members;
    uint64_t endMarkerAt = 0;
    const lha::ScanResult scanned = lha::ScanArchive(input, lha::test::Cp932(), members, &endMarkerAt);
    std::vector<lha::ArchivedMember> raw;
    Check(lha::ScanArchive(input, lha::CodePage::Cp932(), raw) == scanned && raw.size() == members.size());
    if (scanned != lha::ScanResult::Ok)
        return;
    uint64_t end = 0;
    for (const lha::ArchivedMember& member : members) {
        Check(member.offset >= end && member.length != 0 && member.length <= size - member.offset);
        Check(member.dataOffset > member.offset &&
              member.dataOffset + member.packedSize == member.offset + member.length);
        end = member.offset + member.length;
        if (member.originalSize <= kMaxDecoded)
            (void)lha::CheckMemberData(input, member.dataOffset, member.method, member.packedSize,
                                       member.originalSize, member.dataCrc);
    }
    Check(endMarkerAt >= end && endMarkerAt <= size);
}

// The library's add on an existing archive of these bytes: either it refuses
// and the file is exactly as it was, or the result is an archive holding the
// new member and every member it kept.
void ArchiveAdd(const uint8_t* data, size_t size)
{
    const std::string archive = "C:\\Out\\arc.lzh";
    const Bytes before(data, data + size);
    lha::archive_cache::ForgetAll();
    lha::test::MemoryFileSystem fs;
    fs.AddFolder("C:\\Out");
    fs.AddFolder("C:\\Work");
    fs.AddFile("C:\\Work\\a.txt", "alpha alpha alpha alpha");
    fs.AddFile(archive, before);
    lha::Progress none;
    const lha::Status status = lha::RunCommand(fs, lha::test::Cp932(), "a -x " + archive + " C:\\Work\\ a.txt", none);
    const Bytes& after = fs.Find(archive)->data;
    if (status.code != lha::Code::Ok) {
        Check(after == before);
        return;
    }
    lha::test::MemoryInput input(after);
    std::vector<lha::ArchivedMember> members;
    Check(lha::ScanArchive(input, lha::test::Cp932(), members) == lha::ScanResult::Ok);
    Check(std::ranges::any_of(members, [](const lha::ArchivedMember& m) { return m.path == "a.txt"; }));
}

class VectorSink : public lha::ByteSink {
public:
    void Write(const uint8_t* data, size_t size) override { bytes.insert(bytes.end(), data, data + size); }
    Bytes bytes;
};

class PieceSource : public lha::ByteSource {
public:
    PieceSource(const uint8_t* data, size_t size, size_t piece) : data_(data), size_(size), piece_(piece) {}
    bool Read(uint8_t* data, size_t size, size_t& got) override
    {
        got = std::min({size, piece_, size_ - handed});
        std::copy_n(data_ + handed, got, data);
        handed += got;
        return true;
    }
    size_t handed = 0;

private:
    const uint8_t* data_;
    size_t size_;
    size_t piece_;
};

// A raw stream: 1 byte whose low two bits pick -lh5-, -lh6-, -lh7- or -lh4-,
// 3 bytes of original size (little-endian, below 1 MiB), 1 byte of piece
// size, then the packed data. Decoded whole and read in pieces of that size:
// both must agree on result and bytes, never read past the packed size, and a
// success must give exactly the size.
void LhDecoder(const uint8_t* data, size_t size)
{
    if (size < 5)
        return;
    constexpr lha::StreamMethod kMethods[] = {lha::StreamMethod::Lh5, lha::StreamMethod::Lh6, lha::StreamMethod::Lh7,
                                              lha::StreamMethod::Lh4};
    const lha::StreamMethod method = kMethods[data[0] & 3];
    const uint64_t originalSize = (data[1] | data[2] << 8 | data[3] << 16) & (kMaxDecoded - 1);
    const size_t piece = size_t{data[4]} + 1;
    const uint8_t* packed = data + 5;
    const size_t packedSize = size - 5;

    lha::Lh5Decoder decoder(method);
    PieceSource whole(packed, packedSize, packedSize + 1);
    VectorSink wholeOut;
    const lha::Lh5Decoder::Result r = decoder.Decode(whole, packedSize, originalSize, wholeOut);
    PieceSource pieces(packed, packedSize, piece);
    VectorSink piecesOut;
    Check(decoder.Decode(pieces, packedSize, originalSize, piecesOut) == r);
    Check(wholeOut.bytes == piecesOut.bytes);
    Check(whole.handed <= packedSize && pieces.handed <= packedSize);
    Check(wholeOut.bytes.size() <= originalSize);
    Check(r != lha::Lh5Decoder::Result::Ok || wholeOut.bytes.size() == originalSize);
}

// The command text of Unlha (code page 932) or UnlhaW (UTF-8 inside), by the
// low bit of the first byte.
void LibraryCommand(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    const lha::CodePage cp = data[0] & 1 ? lha::CodePage::Cp932() : lha::CodePage::Utf8();
    lha::Command command;
    if (lha::ParseCommand(cp, Text(data + 1, size - 1), command).code == lha::Code::Ok)
        Check(!command.archive.empty());
}

// ---- the program ----

// No argument keeps a quote: quotes only group.
void CommandLine(const uint8_t* data, size_t size)
{
    size_t total = 0;
    for (const std::string& argument : SplitCommandLine(Text(data, size))) {
        Check(argument.find('"') == std::string::npos);
        total += argument.size();
    }
    Check(total <= size);
}

// Both forms of text and the conversions between them: what is valid comes
// back exactly, and a name from Windows comes back to UTF-16 exactly even
// with a surrogate that has no pair.
void TextConversions(const uint8_t* data, size_t size)
{
    const std::string_view bytes = Text(data, size);
    std::u16string utf16;
    const bool valid = lha::Utf8ToUtf16(bytes, utf16);
    Check(valid == text::IsUtf8(bytes));
    if (valid) {
        std::string back;
        Check(lha::Utf16ToUtf8(utf16, back) && back == bytes);
        Check(text::ToUtf16(bytes) == utf16);
        Check(text::Utf16Length(bytes) == utf16.size());
        Check(!text::HoldsLoneSurrogate(bytes));
        if (std::optional<std::string> ansi = text::SystemAnsiCodePage().FromUtf8(bytes))
            Check(text::SystemAnsiCodePage().ToUtf8(*ansi) == bytes);
    }
    (void)text::ForDisplay(bytes);
    (void)text::Cp932Length(bytes);
    (void)text::SystemAnsiCodePage().ToUtf8(bytes);
    for (size_t pos = 0; pos < bytes.size();) {
        const size_t at = pos;
        (void)lha::FoldCodePoint(lha::NextCodePoint(bytes, pos));
        Check(pos > at && pos <= bytes.size());
    }

    // The same bytes as UTF-16LE units, as Windows hands names over.
    std::u16string units;
    for (size_t i = 0; i + 1 < size; i += 2)
        units += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    const std::string held = text::ToUtf8(units);
    Check(text::ToUtf16(held) == units);
    std::string utf8;
    if (lha::Utf16ToUtf8(units, utf8)) {
        Check(held == utf8 && text::IsUtf8(held));
        std::u16string back;
        Check(lha::Utf8ToUtf16(utf8, back) && back == units);
    } else {
        Check(text::HoldsLoneSurrogate(held));
    }
}

// Every path Windows could hold exists: a name with a dot as a file, one
// without as a folder, the same at every query (so a path through a file
// exists not); a pattern matches one file
// and one folder. The job's questions to the disk have answers, so its
// decisions on the text itself are what runs. No Windows name holds a control
// character or one of " < > |, so a path with one names nothing, as the real
// lookup finds; nor is a bare drive or a server an entry.
class EverythingExists : public archive::FileLookup {
public:
    std::optional<archive::FoundEntry> Find(const std::string& path) const override
    {
        std::string_view trimmed = path;
        while (trimmed.ends_with('\\'))
            trimmed.remove_suffix(1);
        const size_t slash = trimmed.find_last_of('\\');
        const std::string_view name = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
        const bool serverOrShare =
            trimmed.starts_with("\\\\") && std::count(trimmed.begin() + 2, trimmed.end(), '\\') < 2;
        // A file is no folder: a name with a dot before the last separator
        // leads nowhere (a drive's colon may stand there).
        const std::string_view folders = trimmed.substr(0, slash == std::string_view::npos ? 0 : slash);
        const size_t drive = folders.size() >= 2 && folders[1] == ':' ? 2 : 0;
        if (name.empty() || name.ends_with(':') || serverOrShare || std::ranges::any_of(path, NeverInAName) ||
            folders.find_first_of(".:", drive) != std::string_view::npos)
            return std::nullopt;
        return archive::FoundEntry{std::string(name), name.find('.') == std::string_view::npos};
    }
    std::vector<archive::FoundEntry> FindAll(const std::string& /*path*/) const override
    {
        return {{"found.txt", false}, {"Found Folder", true}};
    }

private:
    static bool NeverInAName(char c)
    {
        return static_cast<uint8_t>(c) < 0x20 || c == '"' || c == '<' || c == '>' || c == '|';
    }
};

// A path from a drive (C:\...) or a server (\\srv\...), in UTF-8.
bool IsFullPath(const std::string& path)
{
    const bool drive = path.size() >= 3 && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':' &&
                       path[2] == '\\';
    return (drive || path.starts_with("\\\\")) && text::IsUtf8(path);
}

// The commands of a plan the job sends (it sends none when a path was
// refused or nothing is left to archive), read by the library's own
// tokenizer: each must parse, name the job's archive, and together they name
// every member planned.
void CheckPlan(const archive::ArchiveJobPlan& plan, const std::string& archive)
{
    if (!plan.problems.empty() || plan.memberCount == 0)
        return;
    Check(!plan.batches.empty());
    size_t members = 0;
    for (const archive::ArchiveBatch& batch : plan.batches) {
        lha::Command command;
        Check(lha::ParseCommand(lha::CodePage::Utf8(), archive::CommandText(plan, batch), command).code ==
              lha::Code::Ok);
        Check(command.archive == archive);
        members += command.members.size();
    }
    Check(members == plan.memberCount);
}

// The program's settings are read through the system's profile functions;
// what is portable is what the program does with the two values: AUTO_EXIT's
// two readers, and ARC_FILE as the archive a job replaces. Input: ARC_FILE,
// a NUL, AUTO_EXIT.
void Settings(const uint8_t* data, size_t size)
{
    std::vector<std::string> values = SplitAtNul(data, size);
    values.resize(2);
    const std::string& arcFile = values[0];
    const std::string& autoExit = values[1];
    Check(!AutoExitEndsAfterDrop(autoExit) || AutoExitTicksExitBox(autoExit));
    // The settings page writes a full path (drive or server). A hand-made
    // ARC_FILE that is none, or that holds a quote, which no Windows name
    // holds, is left out here: the library refuses the job's command then
    // ("-x\a.lzh" reads as a switch), which is safe but says little.
    if (!IsFullPath(arcFile) || arcFile.find('"') != std::string::npos)
        return;
    const std::string archive = archive::ParentDirectoryOf(arcFile) + "~sorvani-job.lzh";
    const std::vector<std::string> paths = {"C:\\Work\\a.txt", "C:\\Work\\Docs\\", "C:\\Work\\*.txt"};
    CheckPlan(archive::PlanArchiveJob(EverythingExists(), archive, paths, arcFile), archive);
}

// The dropped paths (UTF-8, as the program holds them), separated by NULs.
// A drop and the program's command line (ExpandFileName) give full paths
// with backslashes only and without . or .. steps; the others are left out.
void DropList(const uint8_t* data, size_t size)
{
    std::vector<std::string> paths = SplitAtNul(data, size);
    std::erase_if(paths, [](const std::string& p) {
        return !IsFullPath(p) || p.find('/') != std::string::npos || p.find("\\.\\") != std::string::npos ||
               p.find("\\..\\") != std::string::npos || p.ends_with("\\.") || p.ends_with("\\..");
    });
    const std::string archive = "C:\\Out\\~sorvani-job.lzh";
    CheckPlan(archive::PlanArchiveJob(EverythingExists(), archive, paths, "C:\\Out\\arc.lzh"), archive);
}

}  // namespace

const Target kTargets[] = {
    {"archive_reader", ArchiveReader}, {"archive_add", ArchiveAdd}, {"lh_decoder", LhDecoder},
    {"library_command", LibraryCommand}, {"command_line", CommandLine}, {"text", TextConversions},
    {"settings", Settings}, {"drop_list", DropList},
};
const size_t kTargetCount = std::size(kTargets);

const Target* FindTarget(std::string_view name)
{
    for (const Target& t : kTargets)
        if (t.name == name)
            return &t;
    return nullptr;
}

}  // namespace fuzz
