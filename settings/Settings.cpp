/*
 * AUTO_EXIT readings: strict "ON" for drops, anything but "OFF" for the box.
 */
#include "settings/Settings.h"

bool AutoExitEndsAfterDrop(const std::string& autoExit)
{
    return autoExit == "ON";
}

bool AutoExitTicksExitBox(const std::string& autoExit)
{
    return autoExit != "OFF";
}
