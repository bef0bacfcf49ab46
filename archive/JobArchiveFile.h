// The job's own archive on disk (Windows): see archive/JobArchive.h.
#pragma once

#include <optional>
#include <string>

namespace archive {

class JobArchiveFile {
public:
    // Removes what killed jobs left beside arcFile (their process gone), then
    // names this job's file there. Nothing is created: the first call of the
    // library makes it.
    explicit JobArchiveFile(const std::string& arcFile);
    // Removes the job's file unless it was put in place.
    ~JobArchiveFile();
    JobArchiveFile(const JobArchiveFile&) = delete;
    JobArchiveFile& operator=(const JobArchiveFile&) = delete;

    const std::string& Path() const { return path_; }

    // Puts the job's file in the archive's place in one step, replacing the
    // previous archive, written through to the disk before it returns. On
    // failure the reason (Shift-JIS), and the previous archive as it was.
    std::optional<std::string> PutInPlace();

private:
    std::string arcFile_;
    std::string path_;
    bool placed_ = false;
};

}  // namespace archive
