#include "archive/LibraryEntry.h"

namespace archive {

namespace {

// Plain ASCII is in every ANSI code page: most names need no conversion to
// tell.
bool InCodePage(const std::string& text, const text::AnsiCodePage& codePage)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return codePage.FromUtf8(text).has_value();
    return true;
}

}  // namespace

LibraryEntry ChooseEntry(const ArchiveJobPlan& plan, const text::AnsiCodePage& codePage)
{
    // A command is its switches (ASCII), these names and blanks and quotes.
    if (!InCodePage(plan.archive, codePage) || !InCodePage(plan.keptOut, codePage))
        return LibraryEntry::Wide;
    for (const ArchiveBatch& batch : plan.batches) {
        if (!InCodePage(batch.base, codePage))
            return LibraryEntry::Wide;
        for (const BatchMember& member : batch.members)
            if (!InCodePage(member.name, codePage))
                return LibraryEntry::Wide;
    }
    return LibraryEntry::Ansi;
}

}  // namespace archive
