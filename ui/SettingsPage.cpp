// The settings page: the archive's folder from the directory list, its name in
// the edit, and the auto-exit box; OK stores them and ends the program.
#include "ui/MainForm.h"

#include "common/PathSplit.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsPath.h"
#include "ui/Globals.h"
#include "ui/ProgramEnd.h"

void TFormMain::DirectoryListBoxChange(TObject* /*Sender*/)
{
    UpdateArchiveNameFromDirectory();
}

void TFormMain::UpdateArchiveNameFromDirectory()
{
    // Only a drive root (C:\) ends in a backslash; the name follows one
    // backslash whatever the folder. A folder ending in 表 or ソ, whose second
    // byte has the backslash's code, stays whole.
    std::string folder = path::WithoutTrailingSeparator(DirectoryListBox->Directory());
    Edit_FileName->SetText(folder + "\\ArcFile.lzh");
}

void TFormMain::LoadSettingsIntoControls()
{
    LoadSettings();
    Edit_FileName->SetText(ArcFile);
    // The list moves only when the folder's text differs from its own, which
    // then replaces the name just set through DirectoryListBoxChange. A folder
    // that cannot be entered throws, and the rest of the page stays as it is.
    DirectoryListBox->SetDirectory(ParentDirectoryOf(ArcFile));
    CB_EXIT->SetChecked(AutoExitTicksExitBox(AutoExit));
}

void TFormMain::BTN_OKClick(TObject* /*Sender*/)
{
    // A write that fails throws; the program then stays open for another try.
    SaveSettings(SettingsPathFor(Application->ExeName()), Edit_FileName->Text(), CB_EXIT->Checked());
    EndProgram(ProgramEnd::SettingsSaved);
}
