// The form itself: its controls come from the form description
// resources/MainForm.form; this file names them and wires the handlers, and
// holds the handlers that concern both pages and the operations both run
// modes use.
#include "ui/MainForm.h"

#include "archive/JobRunner.h"
#include "forms/FormReader.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsPath.h"
#include "ui/JobWindow.h"
#include "ui/ProgramEnd.h"

#include <shellapi.h>

TFormMain* FormMain = nullptr;

namespace {

// The files page is told apart by its Tag, as the description sets it.
constexpr int kFilesPageTag = 1;

// A handler's exception is shown and the program goes on. The form layer
// would catch it too, but further out: past the rest of the handling of the
// message that raised the event (its default processing, its answer), which
// caught here still runs.
template <class Handler>
TNotifyEvent Shown(Handler handler)
{
    return [handler](TObject* sender) {
        try {
            handler(sender);
        } catch (...) {
            Application->HandleException();
        }
    };
}

}  // namespace

TFormMain::TFormMain() : TForm("TFORMMAIN") {}

void TFormMain::Bind(TFormBinder& binder)
{
    binder.Field("PageControl", PageControl);
    binder.Field("TabSheet_Set", TabSheet_Set);
    binder.Field("TabSheet_Files", TabSheet_Files);
    binder.Field("DriveComboBox", DriveComboBox);
    binder.Field("DirectoryListBox", DirectoryListBox);
    binder.Field("Edit_FileName", Edit_FileName);
    binder.Field("Label1", Label1);
    binder.Field("BTN_OK", BTN_OK);
    binder.Field("BTN_EXIT", BTN_EXIT);
    binder.Field("LBL_DIR_NAME", LBL_DIR_NAME);
    binder.Field("ScrollBox1", ScrollBox1);
    binder.Field("ListView_Files", ListView_Files);
    binder.Field("CB_EXIT", CB_EXIT);
    binder.Field("LBL_message", LBL_message);

    binder.Handler("FormCreate", Shown([this](TObject* sender) { FormCreate(sender); }));
    binder.Handler("FormActivate", Shown([this](TObject* sender) { FormActivate(sender); }));
    binder.Handler("BTN_OKClick", Shown([this](TObject* sender) { BTN_OKClick(sender); }));
    binder.Handler("PageControlChange", Shown([this](TObject* sender) { PageControlChange(sender); }));
    binder.Handler("DirectoryListBoxChange", Shown([this](TObject* sender) { DirectoryListBoxChange(sender); }));
}

void TFormMain::WndProc(TMessage& Message)
{
    if (jobRunning_ && (Message.Msg == WM_DROPFILES || Message.Msg == WM_CLOSE)) {
        // The window takes no drops during a job (the shell offers none);
        // one sent anyway is released unread, and the job is not cut off by
        // closing its owner.
        if (Message.Msg == WM_DROPFILES)
            DragFinish(reinterpret_cast<HDROP>(Message.WParam));
        Message.Result = 0;
        return;
    }
    if (Message.Msg == WM_DROPFILES)
        HandleDroppedFiles(Message);
    TForm::WndProc(Message);
    // Only a drop sets the flag, so in practice the process ends right after
    // the drop message has been through normal dispatch.
    if (exitRequested_)
        EndProgram(ProgramEnd::DropArchived);
}

void TFormMain::LoadSettings()
{
    StoredSettings stored = ReadSettings(SettingsPathFor(Application->ExeName()));
    settings_.arcFile = stored.arcFile;
    settings_.exitAfterDrop = AutoExitEndsAfterDrop(stored.autoExit);
    settings_.exitBoxTicked = AutoExitTicksExitBox(stored.autoExit);
    settings_.method = stored.method.empty() ? archive::Method::Lh5 : archive::MethodNamed(stored.method);
    settings_.methodText = stored.method;
}

ArchiveJobResult TFormMain::ArchiveWithProgressWindow(HWND window, const std::vector<std::string>& paths)
{
    if (settings_.arcFile.empty())
        return ArchiveJobResult{false, "圧縮ファイル名が設定されていません。", {}};
    // A method the program does not know archives nothing: the user asked
    // for something, and another method would not be it.
    if (!settings_.method)
        return ArchiveJobResult{false,
                                "設定ファイルの METHOD=" + settings_.methodText +
                                    " は使えません。使える値は " + archive::kMethodNames + " です。",
                                {}};

    struct JobFlag {
        bool& flag;
        explicit JobFlag(bool& f) : flag(f) { flag = true; }
        ~JobFlag() { flag = false; }
    } running(jobRunning_);
    JobProgress progress;
    ArchiveJobResult result;
    const std::string& arcFile = settings_.arcFile;
    const std::string switches = archive::SwitchesFor(*settings_.method);
    RunJobWithWindow(window, progress,
                     [&] { result = archive::RunArchiveJob(window, arcFile, paths, switches, progress); });
    return result;
}

void TFormMain::FormActivate(TObject* /*Sender*/)
{
    UpdateArchiveNameFromDirectory();
}

void TFormMain::PageControlChange(TObject* /*Sender*/)
{
    // Drops are taken only while the files page shows; the settings page is
    // filled afresh from the settings file every time it is picked.
    if (PageControl->ActivePage()->Tag == kFilesPageTag) {
        DragAcceptFiles(Handle(), TRUE);
        return;
    }
    DragAcceptFiles(Handle(), FALSE);
    LoadSettingsIntoControls();
}
