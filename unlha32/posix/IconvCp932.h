// Code page 932 through iconv's "CP932", for the native tools and tests. Its
// tables are Microsoft's (8160 is U+FF5E), but it also takes some characters
// Windows refuses (U+301C, U+00A5 as 5C); the library's round-trip check
// (Cp932.h) sorts those out the same way on both platforms.
#pragma once

#include "Cp932.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lha {

class IconvCp932 : public Cp932Converter {
public:
    IconvCp932() : toCp932_(iconv_open("CP932", "UTF-16LE")), fromCp932_(iconv_open("UTF-16LE", "CP932"))
    {
        if (toCp932_ == Invalid() || fromCp932_ == Invalid())
            throw std::runtime_error("iconv has no CP932");
    }
    ~IconvCp932() override
    {
        iconv_close(toCp932_);
        iconv_close(fromCp932_);
    }
    IconvCp932(const IconvCp932&) = delete;
    IconvCp932& operator=(const IconvCp932&) = delete;

    bool FromUtf16(std::u16string_view text, std::string& bytes) const override
    {
        std::string in;
        for (char16_t u : text) {
            in += static_cast<char>(u & 0xFF);
            in += static_cast<char>(u >> 8);
        }
        return Convert(toCp932_, in, bytes);
    }

    bool ToUtf16(std::string_view bytes, std::u16string& text) const override
    {
        std::string out;
        if (!Convert(fromCp932_, bytes, out) || out.size() % 2 != 0)
            return false;
        text.clear();
        for (size_t i = 0; i < out.size(); i += 2)
            text += static_cast<char16_t>(static_cast<unsigned char>(out[i]) | static_cast<unsigned char>(out[i + 1]) << 8);
        return true;
    }

private:
    static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }

    // The packing threads convert names at once; an iconv handle keeps state.
    bool Convert(iconv_t cd, std::string_view in, std::string& out) const
    {
        std::lock_guard lock(mutex_);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        out.assign(in.size() * 2 + 8, '\0');
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = out.data();
        size_t dstLeft = out.size();
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft != 0)
            return false;
        out.resize(out.size() - dstLeft);
        return true;
    }

    iconv_t toCp932_;
    iconv_t fromCp932_;
    mutable std::mutex mutex_;
};

}  // namespace lha
