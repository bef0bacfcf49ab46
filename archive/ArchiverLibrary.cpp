#include "archive/ArchiverLibrary.h"

#include "common/Utf8.h"
#include "unlha32/include/unlha32.h"

namespace archive {

namespace {

constexpr wchar_t kLibraryName[] = L"UNLHA32.DLL";

// The library's message names the file at fault, and a file found by
// recursion may have a path as long as the wide file functions allow (32767
// characters, up to two bytes each in the ANSI code page, one unit each in
// UTF-16); the library cuts a longer message, so the buffer holds that path
// and the words around it.
constexpr DWORD kOutputSize = 2 * 32767 + 512;

// A library standing in for ours that predates the wide entry point takes
// only names of the ANSI code page; the job then fails before writing.
constexpr char kNoWideEntryMessage[] =
    "この UNLHA32.DLL は Unicode の名前を扱えません (UnlhaW がありません)。ライブラリを新しくしてください。";
constexpr char kNotAnsiMessage[] = "コマンドをシステムの文字コードで表せません。";
constexpr char kNotLoadedMessage[] = "UNLHA32.DLL が読み込まれていません。";

struct Library {
    decltype(&Unlha) unlha = nullptr;
    decltype(&UnlhaW) unlhaW = nullptr;
    decltype(&UnlhaSetProgressProc) setProgressProc = nullptr;
};

// Written once at start-up, before any job, then only read.
Library loaded;
bool searchRestricted = false;

template <class Function>
Function EntryPoint(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

std::wstring ProgramFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

std::wstring SystemFolder()
{
    UINT length = GetSystemDirectoryW(nullptr, 0);
    std::wstring folder(length, L'\0');
    length = GetSystemDirectoryW(folder.data(), length);
    folder.resize(length);
    return folder.empty() || folder.back() == L'\\' ? folder : folder + L'\\';
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Every library loaded from here on by name alone (by the program or by the
// system on its behalf) comes from the system folder, never from the current
// folder or PATH, where anyone may have put one.
void RestrictLibrarySearch()
{
    // Windows 7 has these only with its 2011 update: without it, the current
    // folder at least leaves the search, and the library is loaded by its
    // full path with its own folder searched for its imports.
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto setDefault = kernel ? EntryPoint<decltype(&SetDefaultDllDirectories)>(kernel, "SetDefaultDllDirectories")
                             : nullptr;
    searchRestricted = setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!searchRestricted)
        SetDllDirectoryW(L"");
}

int WINAPI OnLibraryProgress(const UNLHA_PROGRESS* progress, void* context)
{
    return progress ? static_cast<JobProgress*>(context)->Report(*progress) : 0;
}

}  // namespace

std::optional<std::string> LoadArchiverLibrary()
{
    RestrictLibrarySearch();
    const std::wstring own = ProgramFolder() + kLibraryName;
    const std::wstring system = SystemFolder() + kLibraryName;
    // The library beside the program is the one it ships with; the system
    // folder is where such libraries have long been installed. A broken
    // library beside the program is reported, not passed over for another.
    const std::wstring& path = Exists(own) ? own : system;
    // A full path, and the library's own imports only from its folder and
    // the system folder.
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr,
                                    searchRestricted ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32
                                                     : LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module) {
        loaded.unlha = EntryPoint<decltype(&Unlha)>(module, "Unlha");
        loaded.unlhaW = EntryPoint<decltype(&UnlhaW)>(module, "UnlhaW");
        loaded.setProgressProc = EntryPoint<decltype(&UnlhaSetProgressProc)>(module, "UnlhaSetProgressProc");
        if (loaded.unlha)
            return std::nullopt;
        loaded = Library{};
        FreeLibrary(module);
        return "UNLHA32.DLL に Unlha がないため使えません:\r\n" + text::FromWide(path);
    }
    if (DWORD error = GetLastError(); Exists(path))
        return "UNLHA32.DLL を読み込めません (エラー " + std::to_string(error) + "):\r\n" + text::FromWide(path);
    return "UNLHA32.DLL が見つかりません。次の場所を探しました:\r\n" + text::FromWide(own) + "\r\n" +
           text::FromWide(system);
}

ArchiverResult RunArchiver(HWND owner, const std::string& command, LibraryEntry entry)
{
    if (!loaded.unlha)
        return ArchiverResult{UNLHA_ERROR_COMMAND, kNotLoadedMessage};
    ArchiverResult result;
    if (entry == LibraryEntry::Ansi) {
        const text::AnsiCodePage& codePage = text::SystemAnsiCodePage();
        std::optional<std::string> ansi = codePage.FromUtf8(command);
        if (!ansi)
            return ArchiverResult{UNLHA_ERROR_COMMAND, kNotAnsiMessage};
        std::string output(kOutputSize, '\0');
        result.code = loaded.unlha(owner, ansi->c_str(), output.data(), kOutputSize);
        result.output = codePage.ToUtf8(output.c_str());
        return result;
    }
    if (!loaded.unlhaW)
        return ArchiverResult{UNLHA_ERROR_COMMAND, kNoWideEntryMessage};
    std::wstring output(kOutputSize, L'\0');
    result.code = loaded.unlhaW(owner, text::Wide(command).c_str(), output.data(), kOutputSize);
    result.output = text::FromWide(output.c_str());  // ends at the library's NUL, whatever it wrote
    return result;
}

ProgressHook::ProgressHook(JobProgress& progress)
{
    registered_ = loaded.setProgressProc && loaded.setProgressProc(OnLibraryProgress, &progress) == UNLHA_OK;
}

ProgressHook::~ProgressHook()
{
    if (registered_)
        loaded.setProgressProc(nullptr, nullptr);
}

}  // namespace archive
