#include "archive/ArchiverLibrary.h"
#include "common/Utf8.h"
#include "forms/Forms.h"
#include "ui/MainForm.h"
#include "ui/ProgramEnd.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // First of all: it also keeps every later library load out of the
    // current folder and PATH.
    if (std::optional<std::string> failure = archive::LoadArchiverLibrary()) {
        MessageBoxW(nullptr, text::Wide(*failure).c_str(), L"エラー", MB_OK | MB_ICONSTOP);
        EndProgram(ProgramEnd::NoLibrary);
    }
    try {
        Application->Initialize();
        Application->Title = "Sorvani";
        Application->CreateForm(FormMain);
        Application->Run();
    } catch (const Exception& e) {
        Application->ShowException(e);
    }
    EndProgram(ProgramEnd::WindowClosed);
}
