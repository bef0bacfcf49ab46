// msgbox CAPTION [TIMEOUT_MS] [press|leave]
// Waits for a message box with that caption, prints its text (raw Shift-JIS,
// then a line break), and presses OK unless told to leave it open.
// msgboxw CAPTION [TIMEOUT_MS] [press|leave]
// The same with the text read as UTF-16 and printed in UTF-8 (WideText.cpp),
// for a box that names a file the code page cannot show.
#include "Driver.h"

#include <cstdio>

namespace {

void Press(HWND box)
{
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
}

int WaitAndPrint(const DriverArgs& args, bool wide)
{
    if (args.empty())
        return Fail("msgbox needs a caption");
    const std::string& caption = args[0];
    HWND box = WaitForWindow([&] { return FindWindowA("#32770", caption.c_str()); }, TimeoutFrom(args, 1, 30000));
    if (!box)
        return Fail("no message box captioned " + caption);
    HWND label = GetDlgItem(box, 0xFFFF);
    std::string text = wide ? Utf8(TextOfW(label)) : TextOf(label);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    if (args.size() < 3 || args[2] != "leave")
        Press(box);
    return 0;
}

int MessageBoxCommand(const DriverArgs& args)
{
    return WaitAndPrint(args, false);
}

int MessageBoxWideCommand(const DriverArgs& args)
{
    return WaitAndPrint(args, true);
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
DRIVER_COMMAND("msgboxw", "CAPTION [TIMEOUT_MS] [press|leave]", MessageBoxWideCommand);
DRIVER_COMMAND("anybox", "[TIMEOUT_MS]", AnyBoxCommand);
DRIVER_COMMAND("nomsgbox", "CAPTION [MS]", NoMessageBoxCommand);

}  // namespace
