// Start-up: the run mode is chosen once, while the form is created and before
// any message is processed.
#include "ui/MainForm.h"

#include "forms/Forms.h"
#include "forms/SysUtils.h"
#include "ui/ProgramEnd.h"
#include "ui/Reports.h"

#include <windows.h>

#include <string>
#include <vector>

void TFormMain::FormCreate(TObject* /*Sender*/)
{
    LoadSettings();
    if (settings_.arcFile.empty()) {
        // Nothing to archive into: arguments are ignored and drops stay off
        // until the user has chosen an archive.
        PageControl->SetActivePage(TabSheet_Set);
        return;
    }
    if (ParamCount() > 0) {
        std::vector<std::string> arguments;
        for (int i = 1; i <= ParamCount(); ++i)
            arguments.push_back(ParamStr(i));
        RunFromCommandLine(arguments);
    }
    DragAcceptFiles(Handle(), TRUE);
}

void TFormMain::RunFromCommandLine(const std::vector<std::string>& arguments)
{
    Application->ShowMainForm = false;

    // A relative argument (Sorvani.exe notes.txt) names a file in the current
    // directory; the archive job needs full paths to find the base directory.
    // One the system cannot resolve goes as given: the job reports or skips it
    // like any path it cannot find.
    std::vector<std::string> paths;
    for (const std::string& argument : arguments) {
        std::string full = ExpandFileName(argument);
        paths.push_back(full.empty() ? argument : full);
    }

    // The handle creates the window without showing it; the archiver and the
    // report box use it as owner.
    HWND window = Handle();
    ArchiveJobResult result = ArchiveWithProgressWindow(window, paths);
    if (result.succeeded) {
        ShowArchiveCreated(window, settings_.arcFile, result.notice);
        EndProgram(ProgramEnd::ArchiveCreated);
    }
    ShowArchiveFailure(window, settings_.arcFile, result.message, result.notice);
    EndProgram(ProgramEnd::ArchiveFailed);
}
