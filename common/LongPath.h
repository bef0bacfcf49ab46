// Every path the program hands to a Windows file function (CreateFileW,
// FindFirstFileW, GetFileAttributesW, MoveFileExW, DeleteFileW, the profile
// functions) goes through here, so that a file deep inside a dropped folder
// opens at any length: a full path of MAX_PATH units or more gets the long
// form \\?\C:\... (\\?\UNC\... for a share), cleaned up as the system
// would have cleaned it. The conversion itself is the library's
// (unlha32/core/LongPath.h), one for both binaries.
#pragma once

#include <string>
#include <string_view>

namespace path {

// UTF-8 in and out: a full path in the form the wide file functions take at
// any length; a shorter or relative path as it is.
std::string ForFileFunctions(std::string_view utf8);

#ifdef _WIN32
// The same as the wide-character functions take it.
std::wstring WideForFileFunctions(std::string_view utf8);
#endif

}  // namespace path
