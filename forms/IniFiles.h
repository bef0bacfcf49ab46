// Settings file access through the system's profile-string functions, which
// read and write ordinary INI text ([SECTION] then key=value lines). Names
// and values are UTF-8 here; the file holds them in the system's ANSI code
// page (IniFiles.cpp says why).
#pragma once

#include <string>

class TIniFile {
public:
    explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

    // The value of key in section, or defaultValue when the file, the section
    // or the key is missing. Values of any length arrive whole.
    std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const;

    // Throws EIniFileException "<file> に書き込めません" when the write fails.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);

private:
    std::string fileName_;
};
