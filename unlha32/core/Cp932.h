// Code page 932 (Shift-JIS as Windows defines it), the form of names in the
// archive's 0x01/0x02 fields that every extractor reads. The conversion itself
// comes from the platform (Win32: the system's code page 932 tables; POSIX:
// iconv's "CP932"); what the library makes of it is here, the same on both.
//
// A name is either held exactly or not at all: never a best fit, which would
// name another file (é as e), and never a lossy round trip (iconv maps U+301C
// WAVE DASH and U+FF5E to the same bytes, and U+00A5 to 0x5C, a separator),
// so every conversion to 932 is checked by converting back.
#pragma once

#include <string>
#include <string_view>

namespace lha {

class Cp932Converter {
public:
    virtual ~Cp932Converter() = default;
    // The 932 bytes of text; false when a character has no 932 form.
    virtual bool FromUtf16(std::u16string_view text, std::string& bytes) const = 0;
    // The text of 932 bytes; false when they are not valid 932.
    virtual bool ToUtf16(std::string_view bytes, std::u16string& text) const = 0;
};

// The 932 bytes of a UTF-8 name; false when a character has none, or when
// the bytes would not read back as this very name.
bool EncodeCp932(const Cp932Converter& cp932, std::string_view utf8, std::string& bytes);

// The name with each character 932 lacks replaced by '_' (UTF-8): a legal
// Windows name, since '_' is, that 932 holds.
std::string StandInText(const Cp932Converter& cp932, std::string_view utf8);

// The UTF-8 of 932 bytes as an archive holds them. A byte that does not
// decode, or decodes to a separator, becomes "<XX>" (its hex value): no
// Windows name holds '<', so the escape cannot equal a real name, and it
// keeps the bytes apart from every other name.
std::string DecodeCp932(const Cp932Converter& cp932, std::string_view bytes);

}  // namespace lha
