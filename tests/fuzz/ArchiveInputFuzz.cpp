// libFuzzer target for the two places where the archiver library reads what
// others wrote: the command text and the headers of an existing archive.
// The first byte picks which; the rest is the input. Beyond "no crash, no
// sanitizer report", the member extents the reader returns must lie inside
// the file and follow each other, since the updater copies exactly those bytes.
#include "ArchiveReader.h"
#include "Command.h"
#include "unlha32/MemoryFileSystem.h"

#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const lha::CodePage cp = lha::CodePage::Cp932();
    const uint8_t* body = data + 1;
    const size_t bodySize = size - 1;
    if (data[0] & 1) {
        lha::Command command;
        (void)lha::ParseCommand(cp, std::string_view(reinterpret_cast<const char*>(body), bodySize), command);
        return 0;
    }
    lha::test::MemoryInput input(std::vector<uint8_t>(body, body + bodySize));
    std::vector<lha::ArchivedMember> members;
    if (lha::ScanArchive(input, cp, members) != lha::ScanResult::Ok)
        return 0;
    uint64_t end = 0;
    for (const lha::ArchivedMember& member : members) {
        if (member.offset < end || member.length == 0 || member.offset + member.length > bodySize)
            __builtin_trap();
        end = member.offset + member.length;
    }
    return 0;
}
