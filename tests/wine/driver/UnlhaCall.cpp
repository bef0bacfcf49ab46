// unlha COMMAND: one call of Unlha in the UNLHA32.DLL named by the environment
// variable UNLHA_DLL (default: the one beside the driver), with no owner
// window. Prints "rc=N" and the library's message (raw Shift-JIS).
#include "Driver.h"

#include <cstdio>
#include <cstdlib>

int CallUnlhaAndPrint(HWND owner, const std::string& command)
{
    using UnlhaFunction = int(WINAPI*)(HWND, LPCSTR, LPSTR, DWORD);
    const char* dllPath = std::getenv("UNLHA_DLL");
    HMODULE library = LoadLibraryA(dllPath && *dllPath ? dllPath : "UNLHA32.DLL");
    if (!library)
        return Fail("cannot load UNLHA32.DLL");
    auto unlha = reinterpret_cast<UnlhaFunction>(reinterpret_cast<void*>(GetProcAddress(library, "Unlha")));
    if (!unlha)
        return Fail("UNLHA32.DLL exports no Unlha");
    char output[512] = {};
    int rc = unlha(owner, command.c_str(), output, sizeof output);
    std::printf("rc=%d\n%s\n", rc, output);
    return 0;
}

namespace {

int UnlhaCommand(const DriverArgs& args)
{
    if (args.empty())
        return Fail("unlha needs a command");
    return CallUnlhaAndPrint(nullptr, args[0]);
}

DRIVER_COMMAND("unlha", "COMMAND", UnlhaCommand);

}  // namespace
