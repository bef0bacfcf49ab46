// Text for the library's tests. The library takes and gives UTF-8, while this
// test binary compiles narrow literals to code page 932 (the program's tests
// need that): UTF-8 names are written as u8 literals and turned into bytes
// with U8, and header bytes in 932 as escapes or narrow literals.
#pragma once

#include "IconvCp932.h"

#include <string>
#include <string_view>

namespace lha::test {

inline const Cp932Converter& Cp932()
{
    static const IconvCp932 converter;
    return converter;
}

inline std::string U8(std::u8string_view text)
{
    return std::string(text.begin(), text.end());
}

}  // namespace lha::test
