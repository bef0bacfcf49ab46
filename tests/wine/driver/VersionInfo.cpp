// version FILE
// Prints the version resource of FILE as Explorer's properties page reads it:
// the fixed file and product versions (fixed=1.10.0.0, product=...), then each
// string of the first language the resource's translation table names
// (Name=value, raw Shift-JIS). Fails when the file has no version resource.
#include "Driver.h"

#include <cstdio>

namespace {

// The size includes the terminator, which the resize drops; when the size query fails, the string
// starts as one NUL and ends empty.
std::string Ansi(const wchar_t* text)
{
    int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, ansi.data(), size, nullptr, nullptr);
    ansi.resize(ansi.size() - 1);
    return ansi;
}

// High word first from each DWORD: high 0x0001000A with low 0 gives 1.10.0.0.
std::string Dotted(DWORD high, DWORD low)
{
    return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." + std::to_string(HIWORD(low)) +
           "." + std::to_string(LOWORD(low));
}

int VersionCommand(const DriverArgs& args)
{
    if (args.empty())
        return Fail("version needs a file");
    // wideSize counts the terminator, so file ends with an extra NUL; only c_str() is used, so it
    // is never seen.
    int wideSize = MultiByteToWideChar(CP_ACP, 0, args[0].c_str(), -1, nullptr, 0);
    std::wstring file(static_cast<size_t>(wideSize > 0 ? wideSize : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, args[0].c_str(), -1, file.data(), wideSize);

    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0)
        return Fail("no version resource in " + args[0]);
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data()))
        return Fail("cannot read the version resource of " + args[0]);

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root path "\\" yields VS_FIXEDFILEINFO; the length check rejects a block too short to
    // hold one.
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || length < sizeof *fixed)
        return Fail("no fixed version in " + args[0]);
    std::printf("fixed=%s\n", Dotted(fixed->dwFileVersionMS, fixed->dwFileVersionLS).c_str());
    std::printf("product=%s\n", Dotted(fixed->dwProductVersionMS, fixed->dwProductVersionLS).c_str());

    struct Translation {
        WORD language;
        WORD codePage;
    }* translations = nullptr;
    // Only the first entry of the table is used.
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                        &length) ||
        length < sizeof *translations)
        return Fail("no translation table in " + args[0]);
    std::printf("translation=%04x %u\n", translations->language, translations->codePage);

    for (const wchar_t* name : {L"FileDescription", L"FileVersion", L"ProductName", L"ProductVersion",
                                L"LegalCopyright", L"OriginalFilename"}) {
        wchar_t path[128];
        // Language and code page become eight hex digits: language 0x0409 with code page 1200
        // (0x04b0) gives \StringFileInfo\040904b0\FileDescription.
        swprintf(path, sizeof path / sizeof path[0], L"\\StringFileInfo\\%04x%04x\\%ls", translations->language,
                 translations->codePage, name);
        wchar_t* value = nullptr;
        // A string the resource lacks, or one with length 0, is skipped without output.
        if (VerQueryValueW(block.data(), path, reinterpret_cast<void**>(&value), &length) && length > 0)
            std::printf("%s=%s\n", Ansi(name).c_str(), Ansi(value).c_str());
    }
    return 0;
}

DRIVER_COMMAND("version", "FILE", VersionCommand);

}  // namespace
