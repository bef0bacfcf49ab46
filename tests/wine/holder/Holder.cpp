// Test helper: another program holding a file open the way an editor or a
// virus scanner may, with no sharing at all, so that nobody else can read it.
//     sorvani-holder.exe PATH MS
// Opens PATH, prints "held" once it has it, keeps it for MS milliseconds.
// PATH is read from the wide command line, so it may name a file whose name
// the ANSI code page lacks (Wine builds the wide command line from the UTF-8
// arguments exactly).
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cwchar>

int main()
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 3) {
        std::fprintf(stderr, "usage: sorvani-holder PATH MS\n");
        return 2;
    }
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "holder: cannot open %ls (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
    CloseHandle(file);
    LocalFree(argv);
    return 0;
}
