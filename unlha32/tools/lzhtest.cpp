// lzhtest ARCHIVE
//
// Tests an LHA archive the way the library proves what it writes: walks the
// members with the library's reader and decodes each one's data, checking
// size and CRC. Prints one line per member, its stored path (raw bytes, as the
// archive holds them), a tab and OK, the fault, or "not checked" and the
// method for data it does not decode; a last line when the walk itself
// fails. The exit statuses are in kUsage.
//
// A native tool: a fourth independent-of-each-other reader for the interop
// tests, and the benchmark of the decoder.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ArchiveReader.h"
#include "MemberCheck.h"

namespace {

class StdioInput : public lha::InputFile {
public:
    explicit StdioInput(FILE* file) : file_(file)
    {
        struct stat st;
        if (fstat(fileno(file), &st) == 0)
            size_ = uint64_t(st.st_size);
    }
    lha::IoError Read(uint8_t* data, size_t size, size_t& got) override
    {
        got = std::fread(data, 1, size, file_);
        return got < size && std::ferror(file_) ? lha::IoError::Other : lha::IoError::None;
    }
    lha::IoError Seek(uint64_t offset) override
    {
        return fseeko(file_, off_t(offset), SEEK_SET) == 0 ? lha::IoError::None : lha::IoError::Other;
    }
    uint64_t Size() const override { return size_; }

private:
    FILE* file_;
    uint64_t size_ = 0;
};

constexpr char kUsage[] = "usage: lzhtest ARCHIVE\n"
                          "Checks every member's data: -lh0-, -lh4- to -lh7- (-lhd- has none).\n"
                          "Exit status:\n"
                          "  0  every member checked and OK\n"
                          "  1  a member or a header is damaged, or reading failed (whatever else\n"
                          "     the archive holds)\n"
                          "  2  the archive cannot be opened, or bad usage\n"
                          "  3  nothing damaged, but some members were not checked: their method\n"
                          "     (-lh1-, -lzs-, -lz5-, -pm0- to -pm2-, ...) is not decoded here\n";

enum ExitStatus { kAllOk = 0, kDamaged = 1, kCannotOpen = 2, kNotAllChecked = 3 };

const char* ScanFault(lha::ScanResult result)
{
    switch (result) {
    case lha::ScanResult::Ok: return nullptr;
    case lha::ScanResult::NotArchive: return "not an LHA archive";
    case lha::ScanResult::Damaged: return "damaged archive: the next member header is broken or cut off";
    case lha::ScanResult::ReadFailed: return "read error";
    }
    return "unknown scan result";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stderr);
        return kCannotOpen;
    }
    FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "lzhtest: cannot open %s: %s\n", argv[1], std::strerror(errno));
        return kCannotOpen;
    }
    StdioInput in(file);
    std::vector<lha::ArchivedMember> members;
    const lha::ScanResult scan = lha::ScanArchive(in, lha::CodePage::Cp932(), members);
    bool damaged = false, notChecked = false;
    // Members found before a broken header are checked all the same.
    for (const lha::ArchivedMember& m : members) {
        const lha::CheckResult r =
            lha::CheckMemberData(in, m.dataOffset, m.method, m.packedSize, m.originalSize, m.dataCrc);
        if (r == lha::CheckResult::UnknownMethod) {
            notChecked = true;
            std::printf("%s\t%s %s\n", m.path.c_str(), lha::CheckResultText(r), m.method.c_str());
        } else {
            damaged = damaged || r != lha::CheckResult::Ok;
            std::printf("%s\t%s\n", m.path.c_str(), lha::CheckResultText(r));
        }
    }
    if (const char* fault = ScanFault(scan)) {
        std::printf("%s\n", fault);
        damaged = true;
    }
    std::fclose(file);
    return damaged ? kDamaged : notChecked ? kNotAllChecked : kAllOk;
}
