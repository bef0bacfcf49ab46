#include "archive/LibraryEntry.h"

namespace archive {

JobEntry ChooseEntry(const std::vector<std::string>& commands, const text::CodePage932& codePage)
{
    JobEntry entry;
    entry.ansi.reserve(commands.size());
    for (const std::string& command : commands) {
        std::optional<std::string> ansi = codePage.FromUtf8(command);
        if (!ansi)
            return JobEntry{true, {}};
        entry.ansi.push_back(std::move(*ansi));
    }
    return entry;
}

}  // namespace archive
