#include "ui/Reports.h"

void ShowArchiveCreated(HWND owner, const std::string& arcFile)
{
    std::string text = "圧縮ファイル " + arcFile + "を作成しました。";
    MessageBoxA(owner, text.c_str(), "情報", MB_OK | MB_ICONINFORMATION);
}

void ShowArchiveFailure(HWND owner, const std::string& arcFile, const std::string& message)
{
    std::string text = "圧縮ファイル " + arcFile + "を作成できませんでした。\r\n" + message;
    MessageBoxA(owner, text.c_str(), "エラー", MB_OK | MB_ICONSTOP);
}
