// Outcome of a library call: one of the return codes of unlha32.h and a
// one-line message in UTF-8 naming what went wrong; the entry points convert
// it for their caller.
#pragma once

#include <string>
#include <string_view>

namespace lha {

// The numbers are the public return codes (unlha32.h; checked against it
// where the DLL includes both).
enum class Code : int {
    Ok = 0,
    Command = 1,
    NoFile = 2,
    Read = 3,
    Write = 4,
    NoFolder = 5,
    Name = 6,
    NotArchive = 7,
    TooLarge = 8,
    Cancelled = 9,
    Internal = 10,
    Verify = 11,
    Changed = 12,
};

struct Status {
    Code code = Code::Ok;
    std::string message;

    bool Ok() const { return code == Code::Ok; }
};

// Messages, one place for all wording. Each takes the name at fault.
namespace message {
Status BadCommand(std::string_view detail);
Status UnknownCommand(std::string_view token);
Status UnknownSwitch(std::string_view token);
Status NoArchiveName();
Status NoMember();
Status UnclosedQuote();
Status ExcludeWithoutPath();
Status EmptyName();
Status NoFile(std::string_view member);
Status CannotRead(std::string_view path);
Status FileLocked(std::string_view path);
Status CannotWrite(std::string_view archive);
Status ReadOnlyArchive(std::string_view archive);
Status DiskFull(std::string_view archive);
Status ArchiveIsFolder(std::string_view archive);
Status CannotOpenArchive(std::string_view archive);
Status NoFolder(std::string_view folder);
// A name Windows allows but UTF-16 cannot carry cleanly (a surrogate without
// its pair), shown with the bad unit as U+FFFD.
Status NameNotUnicode(std::string_view path);
// Command text that is not valid UTF-16 or UTF-8.
Status CommandNotUnicode();
Status NotArchive(std::string_view archive);
Status DamagedArchive(std::string_view archive);
Status TooLarge(std::string_view path);
Status NameTooLong(std::string_view path);
// A character the archive format cannot hold in a name: its folder
// separator, 0xFF in 932 or U+FFFF in UTF-16.
Status NameHasBadByte(std::string_view path);
// Two files of one call would be stored under the same name.
Status SameStoredName(std::string_view first, std::string_view second);
// The archive name names a folder (it ends in a separator).
Status ArchiveNameIsFolder(std::string_view archive);
// A member written in this call did not decode back to what was read.
Status VerifyFailed(std::string_view member);
// A member's file changed while it was read: what was read is neither the
// file as it was nor as it is.
Status ChangedWhileRead(std::string_view path);
Status Cancelled();
Status Internal(std::string_view what);
}  // namespace message

}  // namespace lha
