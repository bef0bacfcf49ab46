/*
 * Makes and reads the names of a job's own archive files. JobArchiveName writes the owner's
 * process id, creation time and job number in hex between kPrefix and kExtension. JobFileOwner
 * turns such a name, bare or followed by the library's temporary suffix, back into its owner,
 * reading each number in turn with HexField.
 */
#include "archive/JobArchive.h"

#include <cstdio>

namespace archive {

namespace {

constexpr std::string_view kPrefix = "~sorvani-";
constexpr std::string_view kExtension = ".lzh";
// What the library puts after an archive's name for its temporary file.
constexpr std::string_view kLibraryTemporary = ".unlha-";

// A hex number of 1 to 16 digits ending at a '-' (consumed), or at the end
// of text when last.
std::optional<uint64_t> HexField(std::string_view& text, bool last)
{
    uint64_t value = 0;
    size_t digits = 0;
    for (; digits < text.size() && text[digits] != '-'; ++digits) {
        char c = text[digits];
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        // Refusing a 17th digit before the shift keeps value within 64 bits.
        if (digit < 0 || digits == 16)
            return std::nullopt;
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    // With last false, "1f-2" gives 31 and leaves "2"; with last true, the digits must fill the
    // whole text.
    if (digits == 0 || (last ? digits != text.size() : digits == text.size()))
        return std::nullopt;
    text.remove_prefix(last ? digits : digits + 1);
    return value;
}

}  // namespace

std::string JobArchiveName(const JobOwner& owner, unsigned job)
{
    char name[80];
    // Lowercase %x is what HexField accepts; the fixed parts must stay as kPrefix and kExtension
    // spell them.
    std::snprintf(name, sizeof name, "~sorvani-%x-%llx-%x.lzh", static_cast<unsigned>(owner.processId),
                  static_cast<unsigned long long>(owner.started), job);
    return name;
}

std::optional<JobOwner> JobFileOwner(std::string_view fileName)
{
    if (!fileName.starts_with(kPrefix))
        return std::nullopt;
    std::string_view rest = fileName.substr(kPrefix.size());
    size_t extension = rest.find(kExtension);
    if (extension == std::string_view::npos)
        return std::nullopt;
    std::string_view after = rest.substr(extension + kExtension.size());
    if (!after.empty() && !after.starts_with(kLibraryTemporary))
        return std::nullopt;
    std::string_view fields = rest.substr(0, extension);
    std::optional<uint64_t> processId = HexField(fields, false);
    std::optional<uint64_t> started = processId ? HexField(fields, false) : std::nullopt;
    std::optional<uint64_t> job = started ? HexField(fields, true) : std::nullopt;
    // The job number is checked, but it is not kept.
    if (!job || *processId > UINT32_MAX)
        return std::nullopt;
    return JobOwner{static_cast<uint32_t>(*processId), *started};
}

}  // namespace archive
