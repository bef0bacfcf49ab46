// The exported entry points: runs one command with the Windows file system and
// the progress window, or the caller's progress procedure, and hands back the
// code and a message.
#include "ProgressWindow.h"
#include "Status.h"
#include "Updater.h"
#include "Unicode.h"
#include "Win32Cp932.h"
#include "Win32FileSystem.h"
#include "unlha32.h"

#include <algorithm>
#include <array>
#include <cstdio>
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

// The system ANSI code page's lead bytes (IsDBCSLeadByteEx).
lha::CodePage SystemCodePage()
{
    std::array<bool, 256> lead{};
    for (int b = 0; b < 256; ++b)
        lead[b] = IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(b));
    return lha::CodePage(lead);
}

std::u16string Utf16(const std::string& utf8)
{
    std::u16string text;
    lha::Utf8ToUtf16(utf8, text);
    return text;
}

// The ANSI form of one piece of UTF-16, or false when a character of it has
// none (never a best fit: é must not pass for e).
bool ToAnsi(std::u16string_view text, std::string& ansi)
{
    return lha::ExactlyInCodePage(CP_ACP, text, ansi);
}

// UTF-8 text in the ANSI code page for a caller of Unlha; each character the
// code page lacks becomes what `missing` makes of it.
template <typename Missing>
std::string Ansi(const std::string& utf8, Missing missing)
{
    std::string ansi;
    if (ToAnsi(Utf16(utf8), ansi))
        return ansi;
    std::string out;
    for (size_t pos = 0; pos < utf8.size();) {
        size_t start = pos;
        char32_t c = lha::NextCodePoint(utf8, pos);
        if (ToAnsi(Utf16(utf8.substr(start, pos - start)), ansi))
            out += ansi;
        else
            out += missing(c);
    }
    return out;
}

// In a message a name must stay readable and never look like another:
// U+00E9 and the like, which no file name holds ('+' and '<' apart).
std::string MessageInAnsi(const std::string& utf8)
{
    return Ansi(utf8, [](char32_t c) {
        char text[16];
        std::snprintf(text, sizeof text, "<U+%04X>", static_cast<unsigned>(c));
        return std::string(text);
    });
}

// Copies the message, cut on a character boundary if the buffer is short:
// half a double-byte character would garble whatever the caller appends.
void CopyMessage(const std::string& utf8, LPSTR output, DWORD outputSize)
{
    if (!output || outputSize == 0)
        return;
    const std::string message = MessageInAnsi(utf8);
    const lha::CodePage cp = SystemCodePage();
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

// The same for UnlhaW: never half a surrogate pair.
void CopyMessage(const std::string& utf8, LPWSTR output, DWORD outputSize)
{
    if (!output || outputSize == 0)
        return;
    const std::u16string message = Utf16(utf8);
    size_t fits = std::min<size_t>(message.size(), outputSize - 1);
    if (fits > 0 && fits < message.size() && message[fits - 1] >= 0xD800 && message[fits - 1] <= 0xDBFF)
        --fits;
    std::memcpy(output, message.data(), fits * sizeof(wchar_t));
    output[fits] = L'\0';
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
        // The ANSI form shows '_' where the stand-in in the archive does.
        member_ = Ansi(storedPath, [](char32_t) { return std::string("_"); });
        memberW_ = Utf16(storedPath);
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
        UNLHA_PROGRESS p{std::min(done_, total_),
                         total_,
                         filesDone_,
                         filesTotal_,
                         member_.c_str(),
                         reinterpret_cast<const wchar_t*>(memberW_.c_str())};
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
    std::u16string memberW_;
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

// Both entry points run this: toUtf8 gives the command in UTF-8 (or why it
// cannot), and the message goes to output in the entry point's own form.
template <typename ToUtf8, typename Char>
int Run(HWND window, ToUtf8 toUtf8, Char* output, DWORD outputSize)
{
    if (output && outputSize)
        output[0] = 0;
    static const lha::Win32Cp932 cp932;
    lha::Status status;
    try {
        std::string command;
        status = toUtf8(command);
        if (status.Ok()) {
            StayLoaded();
            lha::Win32FileSystem fs;
            if (UNLHA_PROGRESS_PROC proc = registry.Proc()) {
                ProcProgress progress(proc, registry.Context());
                status = lha::RunCommand(fs, cp932, command, progress);
            } else {
                lha::ProgressWindow progress(window);
                status = lha::RunCommand(fs, cp932, command, progress);
                progress.Close();
            }
        }
    } catch (const std::bad_alloc&) {
        status = lha::message::Internal("memory");
    } catch (...) {
        status = lha::message::Internal("exception");
    }
    CopyMessage(status.message, output, outputSize);
    return static_cast<int>(status.code);
}

}  // namespace

extern "C" int WINAPI UnlhaSetProgressProc(UNLHA_PROGRESS_PROC proc, void* context)
{
    return registry.Set(proc, context) ? UNLHA_OK : UNLHA_ERROR_INTERNAL;
}

extern "C" int WINAPI Unlha(HWND window, LPCSTR command, LPSTR output, DWORD outputSize)
{
    return Run(
        window,
        [command](std::string& utf8) {
            if (!command)
                return lha::message::BadCommand("");
            // ANSI -> UTF-16 cannot fail: every byte has a character.
            int length = static_cast<int>(std::strlen(command));
            std::wstring wide(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, command, length, nullptr, 0)), L'\0');
            MultiByteToWideChar(CP_ACP, 0, command, length, wide.data(), static_cast<int>(wide.size()));
            lha::Utf16ToUtf8(std::u16string(wide.begin(), wide.end()), utf8);
            return lha::Status{};
        },
        output, outputSize);
}

extern "C" int WINAPI UnlhaW(HWND window, LPCWSTR command, LPWSTR output, DWORD outputSize)
{
    return Run(
        window,
        [command](std::string& utf8) {
            if (!command)
                return lha::message::BadCommand("");
            if (!lha::Utf16ToUtf8(reinterpret_cast<const char16_t*>(command), utf8))
                return lha::message::CommandNotUnicode();
            return lha::Status{};
        },
        output, outputSize);
}
