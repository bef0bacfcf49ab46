#include "ui/ProgramEnd.h"

#include <cstdlib>

namespace {

int ExitStatusOf(ProgramEnd end)
{
    switch (end) {
    case ProgramEnd::ArchiveFailed:
    case ProgramEnd::NoLibrary: return 1;
    case ProgramEnd::WindowClosed:
    case ProgramEnd::ArchiveCreated:
    case ProgramEnd::SettingsSaved:
    case ProgramEnd::DropArchived: return 0;
    }
    return 1;  // not a value of the enumeration: something is badly wrong
}

}  // namespace

void EndProgram(ProgramEnd end)
{
    std::exit(ExitStatusOf(end));
}
