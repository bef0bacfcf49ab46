// Commands about the program's own window and the file system as Windows
// sees it.
#include "Driver.h"

#include <cstdio>

namespace {

// window [TIMEOUT_MS]: waits until the program's window is visible.
int WindowCommand(const DriverArgs& args)
{
    return FindProgramWindow(TimeoutFrom(args, 0, 30000)) ? 0 : Fail("the program's window did not appear");
}

// nowindow MS: succeeds when the program's window does not become visible.
int NoWindowCommand(const DriverArgs& args)
{
    return FindProgramWindow(TimeoutFrom(args, 0, 2000)) ? Fail("the program's window appeared") : 0;
}

// close: the title bar's close button.
int CloseCommand(const DriverArgs& args)
{
    HWND window = FindProgramWindow(TimeoutFrom(args, 0, 30000));
    if (!window)
        return Fail("no program window to close");
    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
}

// shortpath PATH: the 8.3 form of an existing path.
int ShortPathCommand(const DriverArgs& args)
{
    if (args.empty())
        return Fail("shortpath needs a path");
    char buffer[MAX_PATH];
    DWORD length = GetShortPathNameA(args[0].c_str(), buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return Fail("no short name for " + args[0]);
    std::printf("%s\n", buffer);
    return 0;
}

DRIVER_COMMAND("window", "[TIMEOUT_MS]", WindowCommand);
DRIVER_COMMAND("nowindow", "[MS]", NoWindowCommand);
DRIVER_COMMAND("close", "[TIMEOUT_MS]", CloseCommand);
DRIVER_COMMAND("shortpath", "PATH", ShortPathCommand);

}  // namespace
