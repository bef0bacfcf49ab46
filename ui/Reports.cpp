#include "ui/Reports.h"

namespace {

std::string WithNotice(std::string text, const std::string& notice)
{
    return notice.empty() ? text : text + "\r\n" + notice;
}

}  // namespace

void ShowArchiveCreated(HWND owner, const std::string& arcFile, const std::string& notice)
{
    std::string text = WithNotice("圧縮ファイル " + arcFile + "を作成しました。", notice);
    MessageBoxA(owner, text.c_str(), "情報", MB_OK | MB_ICONINFORMATION);
}

void ShowArchiveFailure(HWND owner, const std::string& arcFile, const std::string& message, const std::string& notice)
{
    std::string text = WithNotice("圧縮ファイル " + arcFile + "を作成できませんでした。\r\n" + message, notice);
    MessageBoxA(owner, text.c_str(), "エラー", MB_OK | MB_ICONSTOP);
}
