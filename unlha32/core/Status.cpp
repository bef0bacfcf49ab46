// Messages are UTF-8, like the names they carry; Unlha converts them to the
// ANSI code page, UnlhaW to UTF-16.
#include "Status.h"

namespace lha::message {
namespace {

// Each message is the fixed text with the name appended directly after it; callers without a name
// pass an empty one, so the text stands alone.
Status Make(Code code, std::string_view text, std::string_view name)
{
    Status s{code, std::string(text)};
    s.message.append(name);
    return s;
}

}  // namespace

// Problems with the command itself all carry Code::Command, however they are worded, so a caller
// branching on the code treats them alike.
Status BadCommand(std::string_view detail)
{
    return Make(Code::Command, "コマンドが正しくありません: ", detail);
}
Status UnknownCommand(std::string_view token)
{
    return Make(Code::Command, "不明なコマンドです: ", token);
}
Status UnknownSwitch(std::string_view token)
{
    return Make(Code::Command, "不明なスイッチです: ", token);
}
Status NoArchiveName()
{
    return Make(Code::Command, "書庫名が指定されていません。", "");
}
Status NoMember()
{
    return Make(Code::Command, "格納するファイルが指定されていません。", "");
}
Status UnclosedQuote()
{
    return Make(Code::Command, "引用符が閉じられていません。", "");
}
Status ExcludeWithoutPath()
{
    return Make(Code::Command, "-e の後にファイル名がありません。", "");
}
Status EmptyName()
{
    return Make(Code::Command, "空のファイル名が指定されています。", "");
}
Status NoFile(std::string_view member)
{
    return Make(Code::NoFile, "ファイルが見つかりません: ", member);
}
Status CannotRead(std::string_view path)
{
    return Make(Code::Read, "ファイルを読み込めません: ", path);
}
Status FileLocked(std::string_view path)
{
    return Make(Code::Read, "ファイルが使用中のため読み込めません: ", path);
}
// CannotWrite, ReadOnlyArchive, DiskFull, ArchiveIsFolder and CannotOpenArchive all report
// Code::Write; only the text tells them apart.
Status CannotWrite(std::string_view archive)
{
    return Make(Code::Write, "書庫を書き込めません: ", archive);
}
Status ReadOnlyArchive(std::string_view archive)
{
    return Make(Code::Write, "書庫が読み取り専用のため書き込めません: ", archive);
}
Status DiskFull(std::string_view archive)
{
    return Make(Code::Write, "ディスクの空き容量が足りません: ", archive);
}
Status ArchiveIsFolder(std::string_view archive)
{
    return Make(Code::Write, "書庫と同じ名前のフォルダがあります: ", archive);
}
Status CannotOpenArchive(std::string_view archive)
{
    return Make(Code::Write, "書庫を開けません: ", archive);
}
Status NoFolder(std::string_view folder)
{
    return Make(Code::NoFolder, "書庫を作るフォルダがありません: ", folder);
}
Status NameNotUnicode(std::string_view path)
{
    return Make(Code::Name, "ファイル名に対になっていないサロゲート (U+FFFD で表示) があるため格納できません: ", path);
}
Status CommandNotUnicode()
{
    return Make(Code::Command, "コマンドの文字列が正しい Unicode ではありません。", "");
}
// A file that is no archive and a damaged archive both report Code::NotArchive.
Status NotArchive(std::string_view archive)
{
    return Make(Code::NotArchive, "LHA 書庫ではありません: ", archive);
}
Status DamagedArchive(std::string_view archive)
{
    return Make(Code::NotArchive, "書庫が壊れています: ", archive);
}
Status TooLarge(std::string_view path)
{
    return Make(Code::TooLarge, "4GB 以上のファイルは格納できません: ", path);
}
Status NameTooLong(std::string_view path)
{
    return Make(Code::Name, "ファイル名が長すぎます: ", path);
}
Status NameHasBadByte(std::string_view path)
{
    return Make(Code::Name, "ファイル名に書庫に記録できない文字 (書庫の区切り 0xFF または U+FFFF) があります: ", path);
}
Status SameStoredName(std::string_view first, std::string_view second)
{
    // The two colliding names appear one after the other, separated by " / ".
    Status s = Make(Code::Name, "同じ名前で格納されるファイルが二つあります: ", first);
    s.message.append(" / ");
    s.message.append(second);
    return s;
}
Status ArchiveNameIsFolder(std::string_view archive)
{
    return Make(Code::Command, "書庫名がフォルダを指しています: ", archive);
}
// Of the messages here, only this one uses Code::Verify.
Status VerifyFailed(std::string_view member)
{
    return Make(Code::Verify, "書き込んだデータを検査できませんでした。書庫は元のままです: ", member);
}
// The packer returns this when a file's bytes read, size or last-write time differ from what was
// measured.
Status ChangedWhileRead(std::string_view path)
{
    return Make(Code::Changed, "読み込み中にファイルが変更されました。書庫は元のままです: ", path);
}
Status Cancelled()
{
    // Cancelled takes no name: the status says only that the work stopped.
    return Make(Code::Cancelled, "キャンセルされました。", "");
}
Status Internal(std::string_view what)
{
    return Make(Code::Internal, "内部エラー: ", what);
}

}  // namespace lha::message
