// The boxes that tell the user how archiving went.
#pragma once

#include <windows.h>

#include <string>

// "情報": the archive at arcFile has been created.
void ShowArchiveCreated(HWND owner, const std::string& arcFile);

// "エラー" with the stop icon: the archive could not be created, and why.
void ShowArchiveFailure(HWND owner, const std::string& arcFile, const std::string& message);
