// Settings file access through the system's profile-string functions, which
// read and write ordinary INI text ([SECTION] then key=value lines). Names
// and values are UTF-8 here. The file holds them in the system's ANSI code
// page, or in UTF-16 LE after its byte order mark: the profile functions
// read both and write in the form the file already has (a new file: ANSI).
#pragma once

#include <string>

enum class IniEncoding { Ansi, Utf16 };

class TIniFile {
public:
    explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

    // The value of key in section, or defaultValue when the file, the section
    // or the key is missing. Values of any length arrive whole.
    std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const;

    // Throws EIniFileException "<file> に書き込めません" when the write fails.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);

    // UTF-16 when the file starts with the byte order mark FF FE; ANSI
    // otherwise, a missing file included.
    IniEncoding Encoding() const;

    // Puts the file's whole text in the given form, every line and key kept:
    // a missing file becomes an empty one (for UTF-16, its byte order mark
    // alone). ANSI only when the code page holds every character exactly:
    // otherwise the file stays as it is and the answer is false. The new
    // text replaces the old in one step. Throws EIniFileException when the
    // file cannot be read or written.
    bool ConvertTo(IniEncoding encoding);

private:
    std::string fileName_;
};
