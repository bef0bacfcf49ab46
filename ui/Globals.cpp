/*
 * Defines the shared globals; AutoExit starts as "OFF", ArcFile empty.
 */
#include "ui/Globals.h"

std::string ArcFile;
std::string AutoExit = "OFF";
int ExitRequested = 0;
