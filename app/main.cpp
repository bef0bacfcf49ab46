#include "forms/Forms.h"
#include "ui/MainForm.h"
#include "ui/ProgramEnd.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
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
