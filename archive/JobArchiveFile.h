// The job's own archive on disk (Windows): see archive/JobArchive.h.
#pragma once

#include <optional>
#include <string>

namespace archive {

class JobArchiveFile {
public:
    // Removes what killed jobs left beside arcFile (their process gone), then
    // makes this job's file there, empty, under a name nobody has taken
    // (CREATE_NEW, the next name while one is taken): anyone who may create
    // files in that folder could otherwise put a file of theirs under the
    // name first, and the library would add the user's files to it. The
    // library takes the empty file as an archive without members.
    explicit JobArchiveFile(const std::string& arcFile);
    // Removes the job's file unless it was put in place.
    ~JobArchiveFile();
    JobArchiveFile(const JobArchiveFile&) = delete;
    JobArchiveFile& operator=(const JobArchiveFile&) = delete;

    const std::string& Path() const { return path_; }

    // Puts the job's file in the archive's place in one step, replacing the
    // previous archive, written through to the disk before it returns. On
    // failure the reason (UTF-8), and the previous archive as it was.
    std::optional<std::string> PutInPlace();

private:
    std::string arcFile_;
    std::string name_;  // path_'s file name
    std::string path_;
    bool made_ = false;  // path_ is the file this job made
    bool placed_ = false;
};

}  // namespace archive
