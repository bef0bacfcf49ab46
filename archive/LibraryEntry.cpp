#include "archive/LibraryEntry.h"

namespace archive {

LibraryEntry ChooseEntry(const std::vector<std::string>& commands, const text::AnsiCodePage& codePage)
{
    for (const std::string& command : commands)
        if (!codePage.FromUtf8(command))
            return LibraryEntry::Wide;
    return LibraryEntry::Ansi;
}

}  // namespace archive
