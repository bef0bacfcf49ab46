// Text the ANSI code page cannot carry, in and out of the driver.
//
// Arguments come from the wide command line (Wine builds it from the UTF-8
// argv exactly). A name that UTF-16 holds but UTF-8 cannot (a surrogate
// without its pair) cannot come through argv at all, so the commands that
// take wide text read "<U+XXXX>" as that one code unit or character: '<'
// and '>' are illegal in Windows file names, so no real path is misread, and
// the form is the one the archiver library's messages use.
//
// Output is UTF-8 with the same escape for an unpaired surrogate, so a test
// tells the exact name from a U+FFFD the program put in its place.
//
//   argsw ARG...  prints each argument as the driver received it, one a line:
//                 shows that a name reached a Windows program exactly
#include "Driver.h"

#include "unlha32/core/Unicode.h"

#include <shellapi.h>

#include <cstdio>
#include <cwchar>

namespace {

bool IsHigh(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// "<U+XXXX>" at text[i] (4 to 6 hex digits): its value and length.
bool Escape(const std::wstring& text, size_t i, unsigned long& value, size_t& length)
{
    if (text.compare(i, 3, L"<U+") != 0)
        return false;
    size_t close = text.find(L'>', i + 3);
    if (close == std::wstring::npos || close - (i + 3) < 4 || close - (i + 3) > 6)
        return false;
    wchar_t* end = nullptr;
    value = std::wcstoul(text.c_str() + i + 3, &end, 16);
    if (end != text.c_str() + close || value > 0x10FFFF)
        return false;
    length = close + 1 - i;
    return true;
}

std::wstring Unescape(const std::wstring& text)
{
    std::wstring out;
    for (size_t i = 0; i < text.size();) {
        unsigned long value;
        size_t length;
        if (!Escape(text, i, value, length)) {
            out += text[i++];
            continue;
        }
        if (value >= 0x10000) {
            out += static_cast<wchar_t>(0xD800 + ((value - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(value);
        }
        i += length;
    }
    return out;
}

int ArgsCommand(const DriverArgs& /*args*/)
{
    for (const std::wstring& arg : WideArgs())
        std::printf("%s\n", Utf8(arg).c_str());
    return 0;
}

DRIVER_COMMAND("argsw", "ARG...", ArgsCommand);

}  // namespace

std::string Utf8(const std::wstring& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (IsHigh(c) && i + 1 < text.size() && IsLow(text[i + 1])) {
            lha::AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (IsHigh(c) || IsLow(c)) {
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "<U+%04X>", static_cast<unsigned>(c));
            out += escaped;
        } else {
            lha::AppendUtf8(out, c);
        }
    }
    return out;
}

std::vector<std::wstring> WideArgs()
{
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> args;
    for (int i = 2; argv && i < count; ++i)
        args.push_back(Unescape(argv[i]));
    LocalFree(argv);
    return args;
}

std::wstring TextOfW(HWND window)
{
    auto length = static_cast<size_t>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(length + 1, L'\0');
    auto got =
        static_cast<size_t>(SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
    text.resize(got < length ? got : length);
    return text;
}
