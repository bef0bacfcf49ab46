// Code page 932 through the system's own tables, whatever the system's ANSI
// code page: the archive's names are 932 on every machine.
#pragma once

#include "Cp932.h"

namespace lha {

class Win32Cp932 : public Cp932Converter {
public:
    bool FromUtf16(std::u16string_view text, std::string& bytes) const override;
    bool ToUtf16(std::string_view bytes, std::u16string& text) const override;
};

}  // namespace lha
