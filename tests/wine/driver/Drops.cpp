// drop PATH...    : drops the paths on the program's window as the shell does,
//                   with an ANSI DROPFILES block (paths in Shift-JIS).
// dropw PATH...   : the same with a Unicode block, for names the ANSI code
//                   page cannot represent (the arguments come from the wide
//                   command line, so such characters survive; "<U+D800>"
//                   stands for a code unit no argv can carry, see WideText.cpp).
// The block is written into the program's memory, where DragQueryFile reads it.
#include "Driver.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>

namespace {

template <class Char>
int Drop(const std::vector<std::basic_string<Char>>& paths, bool wide)
{
    HWND form = FindProgramWindow(30000);
    if (!form)
        return Fail("the program's window did not appear");
    std::vector<char> block(sizeof(DROPFILES));
    for (const auto& path : paths) {
        const char* bytes = reinterpret_cast<const char*>(path.c_str());
        block.insert(block.end(), bytes, bytes + (path.size() + 1) * sizeof(Char));
    }
    block.insert(block.end(), sizeof(Char), '\0');
    DROPFILES header{};
    header.pFiles = sizeof(DROPFILES);
    header.pt = {20, 40};
    header.fNC = FALSE;
    header.fWide = wide;
    std::memcpy(block.data(), &header, sizeof header);

    HANDLE process = OpenWindowProcess(form, PROCESS_VM_OPERATION | PROCESS_VM_WRITE);
    if (!process)
        return Fail("cannot open the program's process");
    // The memory stays with the program: DragFinish there releases the handle
    // the program is given, and this block is never freed by the driver.
    void* remote = VirtualAllocEx(process, nullptr, block.size(), MEM_COMMIT, PAGE_READWRITE);
    bool written = remote && WriteProcessMemory(process, remote, block.data(), block.size(), nullptr);
    CloseHandle(process);
    if (!written)
        return Fail("cannot write the drop into the program");
    PostMessageA(form, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0);
    return 0;
}

int DropCommand(const DriverArgs& args)
{
    if (args.empty())
        return Fail("drop needs paths");
    return DropOnProgram(args);
}

int DropWideCommand(const DriverArgs& /*args*/)
{
    std::vector<std::wstring> paths = WideArgs();
    if (paths.empty())
        return Fail("dropw needs paths");
    return Drop<wchar_t>(paths, true);
}

DRIVER_COMMAND("drop", "PATH...", DropCommand);
DRIVER_COMMAND("dropw", "PATH...", DropWideCommand);

}  // namespace

int DropOnProgram(const std::vector<std::string>& paths)
{
    return Drop<char>(paths, false);
}

int DropWideOnProgram(const std::vector<std::wstring>& paths)
{
    return Drop<wchar_t>(paths, true);
}
