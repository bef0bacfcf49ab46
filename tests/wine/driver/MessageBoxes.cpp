// msgbox CAPTION [TIMEOUT_MS] [press|leave]
// Waits for a message box with that caption, prints its text (raw Shift-JIS,
// then a line break), and presses OK unless told to leave it open.
#include "Driver.h"

#include <cstdio>

namespace {

void Press(HWND box)
{
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
}

int MessageBoxCommand(const DriverArgs& args)
{
    if (args.empty())
        return Fail("msgbox needs a caption");
    const std::string& caption = args[0];
    HWND box = WaitForWindow([&] { return FindWindowA("#32770", caption.c_str()); }, TimeoutFrom(args, 1, 30000));
    if (!box)
        return Fail("no message box captioned " + caption);
    std::string text = TextOf(GetDlgItem(box, 0xFFFF));
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    if (args.size() < 3 || args[2] != "leave")
        Press(box);
    return 0;
}

// anybox [TIMEOUT_MS]: the first message box of any caption; prints the
// caption on one line, then the text, and presses OK.
int AnyBoxCommand(const DriverArgs& args)
{
    HWND box = WaitForWindow([] { return FindWindowA("#32770", nullptr); }, TimeoutFrom(args, 0, 30000));
    if (!box)
        return Fail("no message box");
    std::string caption = TextOf(box);
    std::string text = TextOf(GetDlgItem(box, 0xFFFF));
    std::printf("%s\n%s\n", caption.c_str(), text.c_str());
    Press(box);
    return 0;
}

// nomsgbox CAPTION MS: succeeds when no such box appears within MS.
int NoMessageBoxCommand(const DriverArgs& args)
{
    if (args.empty())
        return Fail("nomsgbox needs a caption");
    HWND box = WaitForWindow([&] { return FindWindowA("#32770", args[0].c_str()); }, TimeoutFrom(args, 1, 2000));
    return box ? Fail("a message box captioned " + args[0] + " appeared") : 0;
}

DRIVER_COMMAND("msgbox", "CAPTION [TIMEOUT_MS] [press|leave]", MessageBoxCommand);
DRIVER_COMMAND("anybox", "[TIMEOUT_MS]", AnyBoxCommand);
DRIVER_COMMAND("nomsgbox", "CAPTION [MS]", NoMessageBoxCommand);

}  // namespace
