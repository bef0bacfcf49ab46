// Driver commands around the library's progress procedure and its threads:
//   unlha-proc COMMAND [CANCEL_AT [OTHER]]
//                                   Unlha with a visible owner window and a
//                                   progress procedure registered; the
//                                   procedure answers nonzero once bytesDone
//                                   reaches CANCEL_AT (0: never). OTHER is
//                                   first run from another thread, which has
//                                   no procedure. Prints what the procedure saw.
//                                   UNLHA_PROC_PACE_MS (default 1): how long
//                                   each call of the procedure sleeps, which
//                                   paces the call (a kill test needs a write
//                                   that lasts).
//   unlha-nothreads COMMAND         Unlha with a visible owner window while
//                                   the DLL can start no thread at all;
//                                   prints whether the owner is enabled after.
#include "Driver.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <string>

#include "unlha32/include/unlha32.h"

namespace {

// Window class the procedure searches for by class alone on every call; finding any top-level
// window of it sets windowSeen, printed as library-window.
constexpr char kProgressClass[] = "SorvaniUnlhaProgress";

// Set by LoadUnlha and read by CallFromOtherThread and BlockThreads; this file never frees it, so
// a registered procedure and patched imports stay in place for the rest of the process.
HMODULE library = nullptr;

// Chooses the DLL the way CallUnlhaAndPrint does (UNLHA_DLL, or UNLHA32.DLL when unset or empty),
// so the later load there finds this module already loaded and both work on one copy.
HMODULE LoadUnlha()
{
    const char* dllPath = std::getenv("UNLHA_DLL");
    library = LoadLibraryA(dllPath && *dllPath ? dllPath : "UNLHA32.DLL");
    return library;
}

// A visible top-level owner for Unlha; the procedure checks during calls whether it is enabled,
// and unlha-nothreads checks it after the call.
HWND CreateOwner()
{
    return CreateWindowExW(0, L"STATIC", L"Unlha owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 500, 300, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}

// What the procedure saw, over all its calls.
struct Seen {
    HWND owner = nullptr;
    unsigned long long cancelAt = 0;
    // Number of procedure calls in progress; fetch_add finding it nonzero means another call was
    // already inside, which sets overlapped. Atomic because the calls may come from different
    // threads.
    std::atomic<int> inside{0};
    // Set once Unlha has returned on the main thread; any call after that is counted in
    // callsAfterReturn.
    std::atomic<bool> returned{false};
    int calls = 0;
    int callsAfterReturn = 0;
    bool overlapped = false;
    bool wentBack = false;
    bool pastTotal = false;
    bool totalChanged = false;
    bool filesPastTotal = false;
    bool windowSeen = false;
    bool ownerDisabled = false;
    bool noMember = false;
    bool wrongContext = false;
    // The previous call's report, kept so the next call can see bytesDone going backwards; member
    // is cleared so no pointer into a report outlives its call.
    UNLHA_PROGRESS last{};
    // bytesTotal of the first call; every later total is compared with this one, not with the
    // previous call's.
    unsigned long long firstTotal = 0;
    DWORD paceMs = 1;
};

Seen* expected = nullptr;

// Records each check as a flag that, once set, stays set, then answers 1 (stop) when bytesDone has
// reached cancelAt and 0 otherwise. Example: cancelAt 5000 with reports of 4096 and then 8192
// bytes answers 0, then 1. cancelAt 0 never stops.
int WINAPI Proc(const UNLHA_PROGRESS* p, void* context)
{
    Seen& seen = *static_cast<Seen*>(context);
    // expected is the Seen that UnlhaProc registered, so any other context pointer is reported
    // even though the procedure then writes through it.
    if (&seen != expected)
        expected->wrongContext = true;
    if (seen.inside.fetch_add(1) != 0)
        seen.overlapped = true;
    if (seen.returned)
        ++seen.callsAfterReturn;
    // The first call sets the baseline total and has nothing earlier to compare with, so going
    // back is checked only from the second call on.
    if (seen.calls == 0)
        seen.firstTotal = p->bytesTotal;
    else if (p->bytesDone < seen.last.bytesDone)
        seen.wentBack = true;
    if (p->bytesTotal != seen.firstTotal)
        seen.totalChanged = true;
    if (p->bytesDone > p->bytesTotal)
        seen.pastTotal = true;
    if (p->filesDone > p->filesTotal)
        seen.filesPastTotal = true;
    if (!p->member)
        seen.noMember = true;
    if (FindWindowA(kProgressClass, nullptr))
        seen.windowSeen = true;
    if (!IsWindowEnabled(seen.owner))
        seen.ownerDisabled = true;
    ++seen.calls;
    seen.last = *p;
    seen.last.member = nullptr;
    // Slow enough that calls from two threads would meet.
    Sleep(seen.paceMs);
    int answer = seen.cancelAt && p->bytesDone >= seen.cancelAt ? 1 : 0;
    // Decremented only after the sleep, so the whole paced call counts as inside and a call from
    // another thread during it is caught.
    seen.inside.fetch_sub(1);
    return answer;
}

// Runs Unlha with no owner on the string passed as the argument; its rc becomes the thread's exit
// code, or 99 when Unlha is not exported. The output is discarded.
DWORD WINAPI CallFromOtherThread(void* command)
{
    using UnlhaFunction = int(WINAPI*)(HWND, LPCSTR, LPSTR, DWORD);
    auto unlha = reinterpret_cast<UnlhaFunction>(reinterpret_cast<void*>(GetProcAddress(library, "Unlha")));
    char output[512] = {};
    return unlha
               ? static_cast<DWORD>(unlha(nullptr, static_cast<std::string*>(command)->c_str(), output, sizeof output))
               : 99;
}

// Loads the DLL, registers the procedure from this thread, optionally runs OTHER on a second
// thread, then runs COMMAND here and prints what the procedure saw. Registering before OTHER runs
// is what lets that run show whether a registration reaches another thread.
int UnlhaProc(const DriverArgs& args)
{
    if (args.empty())
        return Fail("unlha-proc needs a command");
    if (!LoadUnlha())
        return Fail("cannot load UNLHA32.DLL");
    using SetProc = int(WINAPI*)(UNLHA_PROGRESS_PROC, void*);
    auto setProc = reinterpret_cast<SetProc>(reinterpret_cast<void*>(GetProcAddress(library, "UnlhaSetProgressProc")));
    if (!setProc)
        return Fail("UNLHA32.DLL exports no UnlhaSetProgressProc");

    // Static, so the record stays valid for a call that arrives after UnlhaProc has returned.
    static Seen seen;
    expected = &seen;
    seen.owner = CreateOwner();
    if (!seen.owner)
        return Fail("cannot create the owner window");
    // strtoull in base 10, so text that is not a number gives 0, which means never stop.
    seen.cancelAt = args.size() > 1 ? std::strtoull(args[1].c_str(), nullptr, 10) : 0;
    if (const char* pace = std::getenv("UNLHA_PROC_PACE_MS"); pace && *pace)
        seen.paceMs = static_cast<DWORD>(std::strtoul(pace, nullptr, 10));
    if (setProc(Proc, &seen) != UNLHA_OK)
        return Fail("UnlhaSetProgressProc failed");

    // Registered for this thread only: a call from another thread does not
    // reach the procedure.
    if (args.size() > 2) {
        // The argument string lives in args, which outlives the thread because of the wait below;
        // the thread only reads it.
        HANDLE other = CreateThread(nullptr, 0, CallFromOtherThread, const_cast<std::string*>(&args[2]), 0, nullptr);
        if (!other)
            return Fail("cannot start a thread");
        WaitForSingleObject(other, INFINITE);
        DWORD otherRc = 0;
        GetExitCodeThread(other, &otherRc);
        CloseHandle(other);
        std::printf("other-thread-rc=%lu\n", static_cast<unsigned long>(otherRc));
    }
    // Taken before the main call, so it counts only the calls that came during OTHER.
    const int callsFromOther = seen.calls;

    // Returns 0 once Unlha has run, whatever Unlha's own rc, which it prints.
    int rc = CallUnlhaAndPrint(seen.owner, args[0]);
    // Set before the wait, so calls that arrive in the next 300 ms count as after return.
    seen.returned = true;
    Sleep(300);
    // Unregistered before printing, so no later call changes Seen while it is being read.
    setProc(nullptr, nullptr);

    std::printf("calls=%d\n", seen.calls);
    std::printf("calls-from-other-thread=%d\n", callsFromOther);
    std::printf("calls-after-return=%d\n", seen.callsAfterReturn);
    std::printf("overlapped=%d\n", seen.overlapped ? 1 : 0);
    std::printf("bytes-went-back=%d\n", seen.wentBack ? 1 : 0);
    std::printf("bytes-past-total=%d\n", seen.pastTotal ? 1 : 0);
    std::printf("total-changed=%d\n", seen.totalChanged ? 1 : 0);
    std::printf("files-past-total=%d\n", seen.filesPastTotal ? 1 : 0);
    std::printf("no-member=%d\n", seen.noMember ? 1 : 0);
    std::printf("wrong-context=%d\n", seen.wrongContext ? 1 : 0);
    std::printf("library-window=%d\n", seen.windowSeen ? 1 : 0);
    std::printf("owner-disabled=%d\n", seen.ownerDisabled ? 1 : 0);
    std::printf("last-bytes=%llu/%llu\n", seen.last.bytesDone, seen.last.bytesTotal);
    std::printf("last-files=%u/%u\n", seen.last.filesDone, seen.last.filesTotal);
    DestroyWindow(seen.owner);
    return rc;
}

// Points the DLL's import of _beginthreadex (through which its threads start)
// at a stand-in that always fails, as it would with no memory or handles left.
uintptr_t __cdecl NoThread(void*, unsigned, unsigned(__stdcall*)(void*), void*, unsigned, unsigned*)
{
    // Sets errno to EAGAIN and returns 0, the way _beginthreadex reports a failure.
    errno = EAGAIN;
    return 0;
}

// Walks the module's import table. For each imported DLL, the name entries (OriginalFirstThunk)
// and the address slots (FirstThunk) advance together until a zero entry. Ordinal imports have no
// name and are skipped. It returns true only when _beginthreadex was found; patching CreateThread
// alone returns false.
bool BlockThreads(HMODULE module)
{
    auto base = reinterpret_cast<BYTE*>(module);
    auto dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    bool patched = false;
    for (auto imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); imp->Name; ++imp) {
        auto names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->OriginalFirstThunk);
        auto slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            const char* name = reinterpret_cast<const char*>(byName->Name);
            if (std::strcmp(name, "_beginthreadex") != 0 && std::strcmp(name, "CreateThread") != 0)
                continue;
            DWORD old = 0;
            // The slot's page may be read-only, so it is made writable for this one pointer and
            // its old protection is restored right after.
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(&NoThread);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
            patched = std::strcmp(name, "_beginthreadex") == 0 || patched;
        }
    }
    return patched;
}

// The imports are patched before any Unlha call and before the owner exists, so no call of the
// library can start a thread.
int UnlhaNoThreads(const DriverArgs& args)
{
    if (args.empty())
        return Fail("unlha-nothreads needs a command");
    if (!LoadUnlha())
        return Fail("cannot load UNLHA32.DLL");
    if (!BlockThreads(library))
        return Fail("UNLHA32.DLL imports no _beginthreadex");
    HWND owner = CreateOwner();
    if (!owner)
        return Fail("cannot create the owner window");
    int rc = CallUnlhaAndPrint(owner, args[0]);
    std::printf("owner-enabled-after=%d\n", IsWindowEnabled(owner) ? 1 : 0);
    DestroyWindow(owner);
    return rc;
}

DRIVER_COMMAND("unlha-proc", "COMMAND [CANCEL_AT_BYTES]", UnlhaProc);
DRIVER_COMMAND("unlha-nothreads", "COMMAND", UnlhaNoThreads);

}  // namespace
