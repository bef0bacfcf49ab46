#include "IniFiles.h"

#include "SysUtils.h"
#include "common/LongPath.h"
#include "common/Utf8.h"

#include <windows.h>

#include <cstring>
#include <optional>
#include <vector>

// The wide functions take a file path of any characters (the program may live
// in a folder the code page lacks). For a file without a UTF-16 byte order
// mark they convert the values to and from the ANSI code page themselves, and
// that conversion may give a look-alike for a character the code page lacks:
// a value the code page cannot hold goes only into a file in UTF-16.

namespace {

constexpr char kByteOrderMark[] = "\xFF\xFE";

// The whole file, or nothing when it cannot be read; missing is set for a
// file that does not exist.
std::optional<std::string> ReadAll(const std::string& fileName, bool& missing)
{
    missing = false;
    HANDLE h = CreateFileW(path::WideForFileFunctions(fileName).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        missing = error == ERROR_FILE_NOT_FOUND;
        return missing ? std::optional<std::string>(std::string()) : std::nullopt;
    }
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(h, chunk, sizeof chunk, &got, nullptr)) && got > 0)
        bytes.append(chunk, got);
    CloseHandle(h);
    return ok ? std::optional<std::string>(std::move(bytes)) : std::nullopt;
}

// Writes bytes to a new file beside fileName, then puts it in its place in one
// step: a failure or a kill leaves the old file whole.
bool ReplaceWith(const std::string& fileName, const std::string& bytes)
{
    std::wstring temporary = path::WideForFileFunctions(fileName + ".~new");
    HANDLE h = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = bytes.empty() || (WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                                written == bytes.size());
    ok = FlushFileBuffers(h) && ok;
    CloseHandle(h);
    if (ok && MoveFileExW(temporary.c_str(), path::WideForFileFunctions(fileName).c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileW(temporary.c_str());
    return false;
}

// Text of the ANSI code page to UTF-16; every byte sequence has a form.
std::wstring FromAnsi(const std::string& ansi)
{
    if (ansi.empty())
        return {};
    int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), n);
    return wide;
}

}  // namespace

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const
{
    std::wstring wideSection = text::Wide(section), wideKey = text::Wide(key);
    std::wstring wideDefault = text::Wide(defaultValue), file = path::WideForFileFunctions(fileName_);
    // GetPrivateProfileStringW reports a full buffer as size - 1 and cuts the
    // value silently, so grow until the value fits with room to spare.
    std::vector<wchar_t> buffer(1024);
    for (;;) {
        DWORD length = GetPrivateProfileStringW(wideSection.c_str(), wideKey.c_str(), wideDefault.c_str(),
                                                buffer.data(), static_cast<DWORD>(buffer.size()), file.c_str());
        if (length + 1 < buffer.size())
            return text::FromWide(std::wstring_view(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    if (!WritePrivateProfileStringW(text::Wide(section).c_str(), text::Wide(key).c_str(), text::Wide(value).c_str(),
                                    path::WideForFileFunctions(fileName_).c_str()))
        throw EIniFileException(fileName_ + " に書き込めません");
}

IniEncoding TIniFile::Encoding() const
{
    bool missing;
    std::optional<std::string> bytes = ReadAll(fileName_, missing);
    return bytes && bytes->starts_with(kByteOrderMark) ? IniEncoding::Utf16 : IniEncoding::Ansi;
}

bool TIniFile::ConvertTo(IniEncoding encoding)
{
    bool missing;
    std::optional<std::string> bytes = ReadAll(fileName_, missing);
    if (!bytes)
        throw EIniFileException(fileName_ + " を読み込めません");
    bool isUtf16 = bytes->starts_with(kByteOrderMark);
    if (!missing && isUtf16 == (encoding == IniEncoding::Utf16))
        return true;
    std::string converted;
    if (encoding == IniEncoding::Utf16) {
        std::wstring wide = FromAnsi(*bytes);
        converted = kByteOrderMark;
        converted.append(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
    } else {
        std::string_view units = std::string_view(*bytes).substr(isUtf16 ? 2 : 0);
        if (units.size() % 2 != 0)
            return false;  // cut short: the file is left for whoever made it
        std::wstring wide(units.size() / 2, L'\0');
        std::memcpy(wide.data(), units.data(), wide.size() * sizeof(wchar_t));
        std::optional<std::string> ansi = text::SystemAnsiCodePage().FromUtf8(text::FromWide(wide));
        if (!ansi)
            return false;
        converted = std::move(*ansi);
    }
    if (!ReplaceWith(fileName_, converted))
        throw EIniFileException(fileName_ + " に書き込めません");
    return true;
}
