#include "SysUtils.h"

#include <windows.h>

std::string ExpandFileName(const std::string& fileName)
{
    std::string buffer(MAX_PATH, '\0');
    for (;;) {
        DWORD length = GetFullPathNameA(fileName.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.assign(length, '\0');  // too short: length is the size needed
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
