/*
 * Builds the two archiving reports as UTF-8 text, puts the optional notice on its own line after
 * them, and shows each in a message box after converting the text to UTF-16.
 */
#include "ui/Reports.h"

#include "common/Utf8.h"

namespace {

std::string WithNotice(std::string text, const std::string& notice)
{
    // An empty notice adds nothing, not even the line break.
    return notice.empty() ? text : text + "\r\n" + notice;
}

}  // namespace

void ShowArchiveCreated(HWND owner, const std::string& arcFile, const std::string& notice)
{
    std::string text = WithNotice("圧縮ファイル " + arcFile + "を作成しました。", notice);
    MessageBoxW(owner, text::Wide(text).c_str(), L"情報", MB_OK | MB_ICONINFORMATION);
}

void ShowArchiveFailure(HWND owner, const std::string& arcFile, const std::string& message, const std::string& notice)
{
    std::string text = WithNotice("圧縮ファイル " + arcFile + "を作成できませんでした。\r\n" + message, notice);
    MessageBoxW(owner, text::Wide(text).c_str(), L"エラー", MB_OK | MB_ICONSTOP);
}
