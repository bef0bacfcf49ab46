#include "SysUtils.h"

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
