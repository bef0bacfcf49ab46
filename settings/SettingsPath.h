// Where the settings live: beside the executable, under its name with the
// extension ini (C:\Tools\Sorvani.exe keeps C:\Tools\Sorvani.ini).
#pragma once

#include "common/PathSplit.h"

#include <string>

inline std::string SettingsPathFor(const std::string& executablePath)
{
    path::PathParts parts = path::SplitIntoParts(executablePath);
    parts.ext = "ini";
    return path::JoinPath(parts);
}
