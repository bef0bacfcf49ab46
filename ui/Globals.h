// State shared between the handlers for the life of the process.
#pragma once

#include <string>

extern std::string ArcFile;   // the archive's full path as last read; empty: none configured
extern std::string AutoExit;  // the auto-exit setting as last read: "ON", "OFF" or whatever the file holds
extern int ExitRequested;     // set by a drop when the program is to end after the current message
