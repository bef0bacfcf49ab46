// Test stand-in for UNLHA32.DLL.
//
// Appends every command it receives, one per line, to the file named by the
// environment variable UNLHA_RECORD_LOG (default: UNLHA32.log beside this DLL).
// When UNLHA32-REAL.DLL lies beside it, the call is passed on to that library,
// so one run yields both the command log and a real archive. The environment
// variable UNLHA_RECORD_RESULTS ("0 0 9") forces the return code of the first,
// second, ... call; the last number holds for all later calls.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

HMODULE self;
int callCount;

std::string Beside(const char* fileName)
{
    char buffer[MAX_PATH * 4];
    DWORD length = GetModuleFileNameA(self, buffer, sizeof buffer);
    std::string path(buffer, length);
    return path.substr(0, path.find_last_of('\\') + 1) + fileName;
}

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

void Record(const char* command)
{
    std::string logPath = Env("UNLHA_RECORD_LOG");
    if (logPath.empty())
        logPath = Beside("UNLHA32.log");
    if (FILE* log = std::fopen(logPath.c_str(), "ab")) {
        std::fprintf(log, "%s\n", command);
        std::fclose(log);
    }
}

bool ForcedResult(int index, int& result)
{
    std::istringstream in(Env("UNLHA_RECORD_RESULTS"));
    std::vector<int> results;
    for (int value; in >> value;)
        results.push_back(value);
    if (results.empty())
        return false;
    result = results[static_cast<size_t>(index) < results.size() ? index : results.size() - 1];
    return true;
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        self = instance;
    return TRUE;
}

extern "C" __declspec(dllexport) int WINAPI Unlha(HWND window, LPCSTR command, LPSTR output, DWORD outputSize)
{
    Record(command ? command : "");
    int index = callCount++;
    if (output && outputSize)
        output[0] = '\0';

    int result = 0;
    if (HMODULE real = LoadLibraryA(Beside("UNLHA32-REAL.DLL").c_str())) {
        using UnlhaFunction = int(WINAPI*)(HWND, LPCSTR, LPSTR, DWORD);
        auto call = reinterpret_cast<UnlhaFunction>(reinterpret_cast<void*>(GetProcAddress(real, "Unlha")));
        if (call)
            result = call(window, command, output, outputSize);
    }
    int forced = 0;
    if (ForcedResult(index, forced)) {
        result = forced;
        if (result != 0 && output && outputSize > 0)
            lstrcpynA(output, ("記録用エラー " + std::to_string(result)).c_str(), static_cast<int>(outputSize));
    }
    return result;
}
