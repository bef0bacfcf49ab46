// The boxes that tell the user how archiving went.
#pragma once

#include <windows.h>

#include <string>

// "情報": the archive at arcFile has been created, then the notice (paths not
// found) when there is one.
void ShowArchiveCreated(HWND owner, const std::string& arcFile, const std::string& notice);

// "エラー" with the stop icon: the archive could not be created, why, and the
// notice when there is one.
void ShowArchiveFailure(HWND owner, const std::string& arcFile, const std::string& message,
                        const std::string& notice = {});

