// The job's own archive. A job never writes into the archive the settings
// name: it writes a file of its own beside it and puts that in its place in
// one step once every call has succeeded, so the archive there is always the
// previous one or the new one, whole. The file's name says that it is
// Sorvani's and which process made it, so that a later job can tell the
// leftover of a killed job (its process gone) from the file of a job that is
// still running, and remove it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace archive {

// A process as the system knows it: its id, which the system gives to
// another process once it has ended, and its creation time, which tells the
// two apart.
struct JobOwner {
    uint32_t processId = 0;
    uint64_t started = 0;  // FILETIME ticks

    bool operator==(const JobOwner&) const = default;
};

// Every file of a job starts so (the folder's search pattern).
inline constexpr char kJobFilePattern[] = "~sorvani-*";

// ~sorvani-<process id>-<creation time>-<job>.lzh, numbers in hex; job tells
// apart the jobs of one process.
std::string JobArchiveName(const JobOwner& owner, unsigned job);

// The owner of a file a job left: its own archive, or a temporary file the
// library made beside it (the archive's name followed by .unlha-).
// Nothing for any other name, so no file of the user's is ever taken for one.
std::optional<JobOwner> JobFileOwner(std::string_view fileName);

}  // namespace archive
