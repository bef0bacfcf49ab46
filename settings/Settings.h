// The settings kept between runs, in section SETTING of the INI file beside
// the executable (SettingsPath.h): ARC_FILE, the archive's full path (default
// empty: no archive configured), AUTO_EXIT, "ON" or "OFF" (default "OFF"),
// and METHOD, the compression method (lh5, lh6 or lh7, case ignored; default
// empty, which is lh5), which only a hand edit sets; the job checks it
// (archive/ArchiveJob.h).
#pragma once

#include <string>

inline constexpr const char* kSettingsSection = "SETTING";
inline constexpr const char* kArcFileKey = "ARC_FILE";
inline constexpr const char* kAutoExitKey = "AUTO_EXIT";
inline constexpr const char* kMethodKey = "METHOD";

struct StoredSettings {
    std::string arcFile;
    std::string autoExit = "OFF";
    std::string method;
};

// The two readers of AUTO_EXIT take its text differently, and both as the
// program has always done: a drop ends the program only on exactly "ON", the
// settings page ticks its box for anything but exactly "OFF". A hand-edited
// "on" therefore shows a ticked box but does not end the program after a
// drop, until OK writes "ON" back.
bool AutoExitEndsAfterDrop(const std::string& autoExit);
bool AutoExitTicksExitBox(const std::string& autoExit);
