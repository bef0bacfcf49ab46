// The exported entry points: runs one command with the Windows file system and
// the progress window, or the caller's progress procedure, and hands back the
// code and a message.
#include "ProgressWindow.h"
#include "Status.h"
#include "Updater.h"
#include "Win32FileSystem.h"
#include "unlha32.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

static_assert(static_cast<int>(lha::Code::Ok) == UNLHA_OK);
static_assert(static_cast<int>(lha::Code::Command) == UNLHA_ERROR_COMMAND);
static_assert(static_cast<int>(lha::Code::NoFile) == UNLHA_ERROR_NO_FILE);
static_assert(static_cast<int>(lha::Code::Read) == UNLHA_ERROR_READ);
static_assert(static_cast<int>(lha::Code::Write) == UNLHA_ERROR_WRITE);
static_assert(static_cast<int>(lha::Code::NoFolder) == UNLHA_ERROR_NO_FOLDER);
static_assert(static_cast<int>(lha::Code::Name) == UNLHA_ERROR_NAME);
static_assert(static_cast<int>(lha::Code::NotArchive) == UNLHA_ERROR_NOT_ARCHIVE);
static_assert(static_cast<int>(lha::Code::TooLarge) == UNLHA_ERROR_TOO_LARGE);
static_assert(static_cast<int>(lha::Code::Cancelled) == UNLHA_ERROR_CANCELLED);
static_assert(static_cast<int>(lha::Code::Internal) == UNLHA_ERROR_INTERNAL);
static_assert(static_cast<int>(lha::Code::Verify) == UNLHA_ERROR_VERIFY);
static_assert(static_cast<int>(lha::Code::Changed) == UNLHA_ERROR_CHANGED);

namespace {

// Copies the message, cut on a character boundary if the buffer is short:
// half a double-byte character would garble whatever the caller appends.
void CopyMessage(const lha::CodePage& cp, const std::string& message, LPSTR output, DWORD outputSize)
{
    if (!output || outputSize == 0)
        return;
    size_t fits = 0;
    for (size_t i = 0; i < message.size();) {
        size_t n = cp.CharLength(message, i);
        if (i + n > outputSize - 1)
            break;
        i += n;
        fits = i;
    }
    std::memcpy(output, message.data(), fits);
    output[fits] = '\0';
}

// The progress procedure each thread registered. Two TLS slots hold the
// procedure and its context as they are: nothing is allocated per thread, so
// nothing is left to free when a thread ends or the DLL is unloaded first.
class ProcRegistry {
public:
    ProcRegistry() : proc_(TlsAlloc()), context_(TlsAlloc()) {}
    ~ProcRegistry()
    {
        if (proc_ != TLS_OUT_OF_INDEXES)
            TlsFree(proc_);
        if (context_ != TLS_OUT_OF_INDEXES)
            TlsFree(context_);
    }
    ProcRegistry(const ProcRegistry&) = delete;
    ProcRegistry& operator=(const ProcRegistry&) = delete;

    bool Set(UNLHA_PROGRESS_PROC proc, void* context)
    {
        if (proc_ == TLS_OUT_OF_INDEXES || context_ == TLS_OUT_OF_INDEXES)
            return false;
        return TlsSetValue(proc_, reinterpret_cast<void*>(proc)) && TlsSetValue(context_, context);
    }
    UNLHA_PROGRESS_PROC Proc() const
    {
        return proc_ == TLS_OUT_OF_INDEXES ? nullptr : reinterpret_cast<UNLHA_PROGRESS_PROC>(TlsGetValue(proc_));
    }
    void* Context() const { return TlsGetValue(context_); }

private:
    DWORD proc_;
    DWORD context_;
};

ProcRegistry registry;

// Progress for a caller that shows its own: every report goes to its
// procedure. The writer makes its calls one at a time, whichever thread
// they come from, so the procedure is never entered twice at once; after a
// nonzero answer it is not called again.
class ProcProgress : public lha::Progress {
public:
    ProcProgress(UNLHA_PROGRESS_PROC proc, void* context) : proc_(proc), context_(context) {}

    void Start(uint64_t totalBytes) override { total_ = totalBytes; }
    void StartFiles(unsigned totalFiles) override
    {
        filesTotal_ = totalFiles;
        Report();
    }
    void BeginMember(const std::string& storedPath) override
    {
        member_ = storedPath;
        Report();
    }
    void Advance(uint64_t bytes) override
    {
        done_ += bytes;
        Report();
    }
    void FileDone() override
    {
        ++filesDone_;
        Report();
    }
    // Asked between chunks and while the written members are checked, where
    // nothing else reports: the caller's answer is the only way to hear a
    // cancel there.
    bool Cancelled() override
    {
        Report();
        return cancelled_;
    }

private:
    void Report()
    {
        if (cancelled_)
            return;
        // The writer never counts past the total; the caller is promised it.
        UNLHA_PROGRESS p{std::min(done_, total_), total_, filesDone_, filesTotal_, member_.c_str()};
        if (proc_(&p, context_) != 0)
            cancelled_ = true;
    }

    UNLHA_PROGRESS_PROC proc_;
    void* context_;
    uint64_t total_ = 0;
    uint64_t done_ = 0;
    unsigned filesDone_ = 0;
    unsigned filesTotal_ = 0;
    std::string member_;
    bool cancelled_ = false;
};

// The packing threads are kept between calls and run this library's code
// (HelperThreads.h): unloading it under them would crash the process. Once
// a command has run, the library stays loaded until the process ends.
void StayLoaded()
{
    static std::once_flag once;
    std::call_once(once, [] {
        HMODULE self = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                           reinterpret_cast<LPCWSTR>(&StayLoaded), &self);
    });
}

}  // namespace

extern "C" int WINAPI UnlhaSetProgressProc(UNLHA_PROGRESS_PROC proc, void* context)
{
    return registry.Set(proc, context) ? UNLHA_OK : UNLHA_ERROR_INTERNAL;
}

extern "C" int WINAPI Unlha(HWND window, LPCSTR command, LPSTR output, DWORD outputSize)
{
    if (output && outputSize)
        output[0] = '\0';
    lha::CodePage cp = lha::SystemCodePage();
    lha::Status status;
    try {
        if (!command) {
            status = lha::message::BadCommand("");
        } else {
            StayLoaded();
            lha::Win32FileSystem fs;
            if (UNLHA_PROGRESS_PROC proc = registry.Proc()) {
                ProcProgress progress(proc, registry.Context());
                status = lha::RunCommand(fs, cp, command, progress);
            } else {
                lha::ProgressWindow progress(window);
                status = lha::RunCommand(fs, cp, command, progress);
                progress.Close();
            }
        }
    } catch (const std::bad_alloc&) {
        status = lha::message::Internal("memory");
    } catch (...) {
        status = lha::message::Internal("exception");
    }
    CopyMessage(cp, status.message, output, outputSize);
    return static_cast<int>(status.code);
}
