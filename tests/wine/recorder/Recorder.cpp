// Test stand-in for UNLHA32.DLL.
//
// Appends every command it receives, one per line, to the file named by the
// environment variable UNLHA_RECORD_LOG (default: UNLHA32.log beside this DLL).
// When UNLHA32-REAL.DLL lies beside it, the call is passed on to that library,
// so one run yields both the command log and a real archive. Environment:
//   UNLHA_RECORD_RESULTS  "0 0 9": the return code of the first, second, ...
//                         call; the last number holds for all later calls.
//   UNLHA_RECORD_DELAY_MS "300 300 20000": how long each call waits before it
//                         goes on (same rule), in steps of 10 ms, reporting
//                         to the registered progress hook at every step; a
//                         hook that asks to stop ends the call at once with
//                         the cancelled code, before the real library sees it.
//   UNLHA_RECORD_TICKS    a file that gets "START END" (GetTickCount64) per
//                         call, for the drop benchmark.
//
// UnlhaSetProgressProc is exported too and passed on to the real library when
// it has one. Built a second time without that export (RECORDER_WITHOUT_HOOK)
// as a library that predates it.
// The header declares what this DLL exports.
#define UNLHA32_BUILDING
#include "unlha32/include/unlha32.h"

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

void Append(const std::string& logPath, const std::string& line)
{
    if (FILE* log = std::fopen(logPath.c_str(), "ab")) {
        std::fprintf(log, "%s\n", line.c_str());
        std::fclose(log);
    }
}

void Record(const char* command)
{
    std::string logPath = Env("UNLHA_RECORD_LOG");
    Append(logPath.empty() ? Beside("UNLHA32.log") : logPath, command);
}

// The index-th number of a list like "0 0 9", the last one holding for later
// calls; false when the variable is empty.
bool PerCall(const char* variable, int index, long long& value)
{
    std::istringstream in(Env(variable));
    std::vector<long long> values;
    for (long long v; in >> v;)
        values.push_back(v);
    if (values.empty())
        return false;
    value = values[static_cast<size_t>(index) < values.size() ? static_cast<size_t>(index) : values.size() - 1];
    return true;
}

HMODULE RealLibrary()
{
    return LoadLibraryA(Beside("UNLHA32-REAL.DLL").c_str());
}

template <class Function>
Function RealFunction(const char* name)
{
    HMODULE real = RealLibrary();
    return real ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(real, name))) : nullptr;
}

#ifndef RECORDER_WITHOUT_HOOK
// Registered per thread, as the library does.
thread_local UNLHA_PROGRESS_PROC hookProc;
thread_local void* hookContext;
#endif

// Waits ms in small steps; false when the hook asked to stop.
bool SlowDown(long long ms, const std::string& member)
{
    ULONGLONG start = GetTickCount64();
    for (;;) {
        ULONGLONG elapsed = GetTickCount64() - start;
#ifndef RECORDER_WITHOUT_HOOK
        if (hookProc) {
            UNLHA_PROGRESS progress{};
            progress.bytesTotal = static_cast<unsigned long long>(ms);
            progress.bytesDone = elapsed < progress.bytesTotal ? elapsed : progress.bytesTotal;
            progress.member = member.c_str();
            if (hookProc(&progress, hookContext) != 0)
                return false;
        }
#else
        (void)member;
#endif
        if (elapsed >= static_cast<ULONGLONG>(ms))
            return true;
        Sleep(10);
    }
}

// The last member of a command, for the progress report of a slow call.
std::string LastToken(const std::string& command)
{
    std::string token, last;
    bool quoted = false, inToken = false;
    for (char c : command) {
        if (c == '"') {
            quoted = !quoted;
            inToken = true;
        } else if (c == ' ' && !quoted) {
            if (inToken)
                last = token;
            token.clear();
            inToken = false;
        } else {
            token += c;
            inToken = true;
        }
    }
    return inToken ? token : last;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        self = instance;
    return TRUE;
}

extern "C" int WINAPI Unlha(HWND window, LPCSTR command, LPSTR output, DWORD outputSize)
{
    ULONGLONG started = GetTickCount64();
    Record(command ? command : "");
    int index = callCount++;
    if (output && outputSize)
        output[0] = '\0';

    int result = 0;
    long long delay = 0;
    if (PerCall("UNLHA_RECORD_DELAY_MS", index, delay) && delay > 0 &&
        !SlowDown(delay, LastToken(command ? command : ""))) {
        if (output && outputSize > 0)
            lstrcpynA(output, "キャンセルされました。", static_cast<int>(outputSize));
        return UNLHA_ERROR_CANCELLED;
    }

    using UnlhaFunction = int(WINAPI*)(HWND, LPCSTR, LPSTR, DWORD);
    if (auto call = RealFunction<UnlhaFunction>("Unlha"))
        result = call(window, command, output, outputSize);
    long long forced = 0;
    if (PerCall("UNLHA_RECORD_RESULTS", index, forced)) {
        result = static_cast<int>(forced);
        if (result != 0 && output && outputSize > 0)
            lstrcpynA(output, ("記録用エラー " + std::to_string(result)).c_str(), static_cast<int>(outputSize));
    }
    std::string ticks = Env("UNLHA_RECORD_TICKS");
    if (!ticks.empty())
        Append(ticks, std::to_string(started) + " " + std::to_string(GetTickCount64()));
    return result;
}

#ifndef RECORDER_WITHOUT_HOOK
extern "C" int WINAPI UnlhaSetProgressProc(UNLHA_PROGRESS_PROC proc, void* context)
{
    hookProc = proc;
    hookContext = context;
    using SetFunction = int(WINAPI*)(UNLHA_PROGRESS_PROC, void*);
    if (auto set = RealFunction<SetFunction>("UnlhaSetProgressProc"))
        set(proc, context);
    return UNLHA_OK;
}
#endif
