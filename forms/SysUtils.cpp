/*
 * Resolves full paths with GetFullPathNameW and maps Windows error codes to the texts of
 * EInOutError.
 */
#include "SysUtils.h"

#include "common/Utf8.h"

#include <windows.h>

std::string ExpandFileName(const std::string& fileName)
{
    std::wstring name = text::Wide(fileName);
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetFullPathNameW(name.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (length == 0)
            return {};
        // A result below the buffer size means the path fit with its terminator; otherwise it is
        // the size needed.
        if (length < buffer.size()) {
            buffer.resize(length);
            return text::FromWide(buffer);
        }
        buffer.assign(length, L'\0');  // too short: length is the size needed
    }
}

std::string InOutErrorText(unsigned long code)
{
    switch (code) {
    case 2: return "ﾌｧｲﾙが見つかりません";
    case 3: return "不正なﾌｧｲﾙ名です";
    case 5: return "ﾌｧｲﾙへのｱｸｾｽが拒否されました";
    default: return "I/O ｴﾗｰ (" + std::to_string(code) + ")";
    }
}

EInOutError::EInOutError(unsigned long code) : Exception(InOutErrorText(code)) {}
