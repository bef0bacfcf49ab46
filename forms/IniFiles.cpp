#include "IniFiles.h"

#include "SysUtils.h"
#include "common/Utf8.h"

#include <windows.h>

#include <vector>

// The settings file stays what every version wrote and read: ANSI text in the
// system's code page. The wide functions take a file path of any characters
// (the program may live in a folder the code page lacks) and, for a file
// without a UTF-16 byte order mark, convert the values to and from the ANSI
// code page themselves. That conversion may give a look-alike for a
// character the code page lacks, so the settings page refuses such values
// before it writes them.

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const
{
    std::wstring wideSection = text::Wide(section), wideKey = text::Wide(key);
    std::wstring wideDefault = text::Wide(defaultValue), file = text::Wide(fileName_);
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
                                    text::Wide(fileName_).c_str()))
        throw EIniFileException(fileName_ + " に書き込めません");
}
