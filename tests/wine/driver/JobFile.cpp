// jobfile N
// Prints the file name the program's N-th job gives its own archive
// (archive/JobArchive.h): the name is made of the program's process id and
// creation time, which the driver reads from the process of the program's
// window, so that a test can put a file of someone else's under it first.
#include "Driver.h"

#include "archive/JobArchive.h"

#include <cstdio>
#include <cstdlib>

namespace {

int JobFileCommand(const DriverArgs& args)
{
    if (args.empty())
        return Fail("jobfile needs the job's number");
    HWND window = FindProgramWindow(30000);
    if (!window)
        return Fail("no program window");
    DWORD processId = 0;
    HANDLE process = OpenWindowProcess(window, PROCESS_QUERY_LIMITED_INFORMATION, &processId);
    if (!process)
        return Fail("cannot open the program's process");
    FILETIME created{}, exited, kernel, user;
    const BOOL known = GetProcessTimes(process, &created, &exited, &kernel, &user);
    CloseHandle(process);
    if (!known)
        return Fail("no creation time of the program's process");
    const archive::JobOwner owner{processId,
                                  static_cast<uint64_t>(created.dwHighDateTime) << 32 | created.dwLowDateTime};
    std::printf("%s\n", archive::JobArchiveName(owner, static_cast<unsigned>(std::atoi(args[0].c_str()))).c_str());
    return 0;
}

}  // namespace

DRIVER_COMMAND("jobfile", "N", JobFileCommand);
