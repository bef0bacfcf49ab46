// The settings page: the archive's folder from the directory list, its name in
// the edit, and the auto-exit box; OK stores them and ends the program.
#include "ui/MainForm.h"

#include "common/PathSplit.h"
#include "common/Utf8.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsPath.h"
#include "ui/ProgramEnd.h"

void TFormMain::DirectoryListBoxChange(TObject* /*Sender*/)
{
    UpdateArchiveNameFromDirectory();
}

void TFormMain::UpdateArchiveNameFromDirectory()
{
    // Only a drive root (C:\) ends in a backslash; the name follows one
    // backslash whatever the folder.
    std::string folder = path::WithoutTrailingSeparator(DirectoryListBox->Directory());
    Edit_FileName->SetText(folder + "\\ArcFile.lzh");
}

void TFormMain::LoadSettingsIntoControls()
{
    LoadSettings();
    Edit_FileName->SetText(settings_.arcFile);
    // The list moves only when the folder's text differs from its own, which
    // then replaces the name just set through DirectoryListBoxChange. A folder
    // that cannot be entered throws, and the rest of the page stays as it is.
    DirectoryListBox->SetDirectory(archive::ParentDirectoryOf(settings_.arcFile));
    CB_EXIT->SetChecked(settings_.exitBoxTicked);
}

void TFormMain::BTN_OKClick(TObject* /*Sender*/)
{
    // Any folder and name the system can hold is stored (the settings file
    // takes them in UTF-16 when the ANSI code page lacks a character). No
    // file name holds '?' or '*', which a later drop would take as a
    // wildcard, so those are refused before anything is written, and the
    // page stays.
    std::string name = Edit_FileName->Text();
    if (path::HasWildcard(name)) {
        std::string message = "この圧縮ファイル名は保存できません。ファイル名に使えない文字 (? *) が含まれています。"
                              "フォルダ名かファイル名を変えてください。\r\n" +
                              name;
        MessageBoxW(Handle(), text::Wide(message).c_str(), L"エラー", MB_OK | MB_ICONSTOP);
        return;
    }
    // A write that fails throws; the program then stays open for another try.
    SaveSettings(SettingsPathFor(Application->ExeName()), name, CB_EXIT->Checked());
    EndProgram(ProgramEnd::SettingsSaved);
}
