// The program's one form: both tab pages, the drop target and the settings page.
#pragma once

#include "archive/ArchiveJob.h"
#include "forms/Buttons.h"
#include "forms/ComCtrls.h"
#include "forms/FileCtrl.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"

#include <optional>
#include <string>
#include <vector>

class TFormMain : public TForm {
public:
    TFormMain();

    // The controls, named as in the form description, which creates them.
    TPageControl* PageControl = nullptr;
    TTabSheet* TabSheet_Set = nullptr;
    TTabSheet* TabSheet_Files = nullptr;
    TDriveComboBox* DriveComboBox = nullptr;
    TDirectoryListBox* DirectoryListBox = nullptr;
    TEdit* Edit_FileName = nullptr;
    TLabel* Label1 = nullptr;
    TBitBtn* BTN_OK = nullptr;
    TBitBtn* BTN_EXIT = nullptr;
    TLabel* LBL_DIR_NAME = nullptr;
    TScrollBox* ScrollBox1 = nullptr;
    TListView* ListView_Files = nullptr;
    TCheckBox* CB_EXIT = nullptr;
    TLabel* LBL_message = nullptr;

    // Handlers wired by the form description.
    void FormCreate(TObject* Sender);
    void FormActivate(TObject* Sender);
    void BTN_OKClick(TObject* Sender);
    void PageControlChange(TObject* Sender);
    void DirectoryListBoxChange(TObject* Sender);

protected:
    void WndProc(TMessage& Message) override;
    void Bind(TFormBinder& binder) override;

private:
    // Start-up: the run mode, and the command-line run.
    [[noreturn]] void RunFromCommandLine(const std::vector<std::string>& arguments);

    // What both run modes and both pages use: the settings as last read, and
    // an archive job into the archive they name, run under the progress
    // window.
    void LoadSettings();
    ArchiveJobResult ArchiveWithProgressWindow(HWND window, const std::vector<std::string>& paths);

    // The drop target and the settings page.
    void HandleDroppedFiles(TMessage& Message);
    void ArchiveListedFiles();
    void UpdateArchiveNameFromDirectory();
    void LoadSettingsIntoControls();

    // The settings file's values as the program uses them, each decided once
    // when the file is read (LoadSettings), which every run mode does afresh
    // before it acts.
    struct Settings {
        std::string arcFile;  // the archive's full path; empty: none configured
        // AUTO_EXIT, read as the program always has (settings/Settings.h):
        // a drop ends the program on exactly "ON", the page's box is ticked
        // for anything but exactly "OFF".
        bool exitAfterDrop = false;
        bool exitBoxTicked = false;
        // METHOD: lh5 when absent; nothing for a value the program does not
        // know, which then archives nothing and names methodText.
        std::optional<archive::Method> method = archive::Method::Lh5;
        std::string methodText;
    };
    Settings settings_;

    // An archive job is running: its loop keeps the window painted, and
    // nothing that arrives meanwhile may start another or close the window.
    bool jobRunning_ = false;
    // A drop asked the program to end once its message has been handled.
    bool exitRequested_ = false;
};

extern TFormMain* FormMain;
