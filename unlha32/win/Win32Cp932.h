// Code page 932 through the system's own tables, whatever the system's ANSI
// code page: the archive's names are 932 on every machine.
#pragma once

#include "Cp932.h"

#include <string>
#include <string_view>

namespace lha {

// text in the given code page (932, or CP_ACP for the system's ANSI one)
// exactly, or false: a character the code page lacks must never pass as a
// look-alike (é as e) or a '?'. Checked by converting the result back, which
// holds for every code page (the system's "default used" flag is refused for
// some, UTF-8 among them, and says nothing of a best fit).
bool ExactlyInCodePage(unsigned codePage, std::u16string_view text, std::string& bytes);

class Win32Cp932 : public Cp932Converter {
public:
    bool FromUtf16(std::u16string_view text, std::string& bytes) const override;
    bool ToUtf16(std::string_view bytes, std::u16string& text) const override;
};

}  // namespace lha
