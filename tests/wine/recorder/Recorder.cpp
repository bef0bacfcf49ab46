// Test stand-in for UNLHA32.DLL.
//
// Appends every command it receives, one per line, to the file named by the
// environment variable UNLHA_RECORD_LOG (default: UNLHA32.log beside this DLL).
// A command given to Unlha is written as its bytes (the ANSI code page, as
// sent); one given to UnlhaW as "UnlhaW " and the command in UTF-8, so a test
// sees which entry point a job used and the exact names it sent, while the
// lines of ANSI calls stay what they always were. (No command of the
// language begins with that word.) When UNLHA32-REAL.DLL lies beside it, the
// call is passed on to the same entry point of that library, so one run
// yields both the command log and a real archive. Environment:
//   UNLHA_RECORD_RESULTS  "0 0 9": the return code of the first, second, ...
//                         call; the last number holds for all later calls.
//   UNLHA_RECORD_DELAY_MS "300 300 20000": how long each call waits before it
//                         goes on (same rule), in steps of 10 ms, reporting
//                         to the registered progress hook at every step; a
//                         hook that asks to stop ends the call at once with
//                         the cancelled code, before the real library sees it.
//   UNLHA_RECORD_TICKS    a file that gets "START END" (GetTickCount64) per
//                         call, for the drop benchmark.
//   UNLHA_RECORD_LOADS    a file that gets this DLL's path each time a process
//                         loads it, so a test can show where a program took
//                         its library from, or that it never took this one.
//   (Calls of both entry points count in one sequence.)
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

void Record(const std::string& line)
{
    std::string logPath = Env("UNLHA_RECORD_LOG");
    Append(logPath.empty() ? Beside("UNLHA32.log") : logPath, line);
}

// A surrogate without its pair becomes U+FFFD here: the log is text, and a
// test that sends such a name checks that no call is made at all.
std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n > 0 ? n : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

std::wstring Wide(const std::string& ansi)
{
    if (ansi.empty())
        return {};
    int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), n);
    return wide;
}

// As the library reports a member in the ANSI code page: a character it
// lacks as '_', never a best fit.
std::string AnsiStandIn(const std::wstring& text)
{
    if (text.empty())
        return {};
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                "_", nullptr);
    std::string ansi(static_cast<size_t>(n > 0 ? n : 0), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), ansi.data(), n, "_",
                        nullptr);
    return ansi;
}

// What differs between the two entry points: the text type, how a command is
// logged, and the messages the stand-in writes itself.
struct AnsiCall {
    using Char = char;
    static constexpr const char* kName = "Unlha";
    static std::string LogLine(const std::string& command) { return command; }
    static std::string Member(const std::string& token) { return token; }
    static std::wstring MemberW(const std::string& token) { return Wide(token); }
    static void Cancelled(LPSTR output, DWORD size) { lstrcpynA(output, "キャンセルされました。", static_cast<int>(size)); }
    static void Forced(LPSTR output, DWORD size, int code)
    {
        lstrcpynA(output, ("記録用エラー " + std::to_string(code)).c_str(), static_cast<int>(size));
    }
};

struct WideCall {
    using Char = wchar_t;
    static constexpr const char* kName = "UnlhaW";
    static std::string LogLine(const std::wstring& command) { return "UnlhaW " + Utf8(command); }
    static std::string Member(const std::wstring& token) { return AnsiStandIn(token); }
    static std::wstring MemberW(const std::wstring& token) { return token; }
    static void Cancelled(LPWSTR output, DWORD size) { lstrcpynW(output, L"キャンセルされました。", static_cast<int>(size)); }
    static void Forced(LPWSTR output, DWORD size, int code)
    {
        lstrcpynW(output, (L"記録用エラー " + std::to_wstring(code)).c_str(), static_cast<int>(size));
    }
};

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
bool SlowDown(long long ms, const std::string& member, const std::wstring& memberW)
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
            progress.memberW = memberW.c_str();
            if (hookProc(&progress, hookContext) != 0)
                return false;
        }
#else
        (void)member;
        (void)memberW;
#endif
        if (elapsed >= static_cast<ULONGLONG>(ms))
            return true;
        Sleep(10);
    }
}

// The last member of a command, for the progress report of a slow call.
template <class Char>
std::basic_string<Char> LastToken(const std::basic_string<Char>& command)
{
    std::basic_string<Char> token, last;
    bool quoted = false, inToken = false;
    for (Char c : command) {
        if (c == static_cast<Char>('"')) {
            quoted = !quoted;
            inToken = true;
        } else if (c == static_cast<Char>(' ') && !quoted) {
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

template <class Call>
int RecordAndPass(HWND window, const typename Call::Char* command, typename Call::Char* output, DWORD outputSize)
{
    using Text = std::basic_string<typename Call::Char>;
    ULONGLONG started = GetTickCount64();
    const Text text = command ? Text(command) : Text();
    Record(Call::LogLine(text));
    int index = callCount++;
    if (output && outputSize)
        output[0] = 0;

    int result = 0;
    long long delay = 0;
    if (PerCall("UNLHA_RECORD_DELAY_MS", index, delay) && delay > 0) {
        const Text member = LastToken(text);
        if (!SlowDown(delay, Call::Member(member), Call::MemberW(member))) {
            if (output && outputSize > 0)
                Call::Cancelled(output, outputSize);
            return UNLHA_ERROR_CANCELLED;
        }
    }

    using Function = int(WINAPI*)(HWND, const typename Call::Char*, typename Call::Char*, DWORD);
    if (auto call = RealFunction<Function>(Call::kName))
        result = call(window, command, output, outputSize);
    long long forced = 0;
    if (PerCall("UNLHA_RECORD_RESULTS", index, forced)) {
        result = static_cast<int>(forced);
        if (result != 0 && output && outputSize > 0)
            Call::Forced(output, outputSize, result);
    }
    std::string ticks = Env("UNLHA_RECORD_TICKS");
    if (!ticks.empty())
        Append(ticks, std::to_string(started) + " " + std::to_string(GetTickCount64()));
    return result;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        self = instance;
        if (std::string loads = Env("UNLHA_RECORD_LOADS"); !loads.empty())
            Append(loads, Beside("UNLHA32.DLL"));
    }
    return TRUE;
}

extern "C" int WINAPI Unlha(HWND window, LPCSTR command, LPSTR output, DWORD outputSize)
{
    return RecordAndPass<AnsiCall>(window, command, output, outputSize);
}

extern "C" int WINAPI UnlhaW(HWND window, LPCWSTR command, LPWSTR output, DWORD outputSize)
{
    return RecordAndPass<WideCall>(window, command, output, outputSize);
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
