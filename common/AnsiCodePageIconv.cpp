// The ANSI code page of a Japanese system, 932, for the native build (the
// unit tests): glibc's iconv "CP932", which follows Windows' table; the round
// trip rejects the characters it maps one way only, as Windows' own
// conversion does with best fit turned off.
#include "common/Utf8.h"

#include <iconv.h>

namespace text {

namespace {

std::optional<std::string> Convert(const char* to, const char* from, std::string_view input)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string output(input.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char* out = output.data();
    size_t outLeft = output.size();
    size_t done = iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1) || inLeft != 0)
        return std::nullopt;
    output.resize(output.size() - outLeft);
    return output;
}

class IconvAnsiCodePage : public AnsiCodePage {
public:
    std::optional<std::string> FromUtf8(std::string_view utf8) const override
    {
        std::optional<std::string> cp932 = Convert("CP932", "UTF-8", utf8);
        if (!cp932 || Convert("UTF-8", "CP932", *cp932) != std::string(utf8))
            return std::nullopt;
        return cp932;
    }

    std::string ToUtf8(std::string_view cp932) const override
    {
        std::string result;
        // Character by character, so that one byte that decodes to nothing
        // costs one U+FFFD, not the rest of the text.
        for (size_t i = 0; i < cp932.size();) {
            auto lead = static_cast<unsigned char>(cp932[i]);
            size_t n = ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) && i + 1 < cp932.size() ? 2 : 1;
            std::optional<std::string> c = Convert("UTF-8", "CP932", cp932.substr(i, n));
            result += c ? *c : "\xEF\xBF\xBD";
            i += n;
        }
        return result;
    }
};

}  // namespace

const AnsiCodePage& SystemAnsiCodePage()
{
    static const IconvAnsiCodePage codePage;
    return codePage;
}

}  // namespace text
