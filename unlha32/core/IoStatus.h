// Maps a file-system error to the status the caller sees, one wording for
// reading a member and one for writing the archive.
#pragma once

#include "FileSystem.h"
#include "Status.h"

#include <string>

namespace lha {

inline Status ReadFailure(IoError e, const std::string& path)
{
    return e == IoError::Locked ? message::FileLocked(path) : message::CannotRead(path);
}

inline Status WriteFailure(IoError e, const std::string& archivePath)
{
    return e == IoError::DiskFull ? message::DiskFull(archivePath) : message::CannotWrite(archivePath);
}

}  // namespace lha
