// The commit step: how the members a call wrote become part of the archive,
// and why nothing short of the commit changes what any reader finds there.
//
// Every call writes, decodes each new member back from the file (MemberCheck)
// as soon as it is written, flushes, and only then commits, in one of two
// ways:
//
// Append in place (AppendTarget), when the call replaces no member, the
// archive ends with its end marker at E (its last byte) and the first new
// header is shorter than 256 bytes. The new members and a new end marker go
// into the archive file itself from E on; nothing old is copied. While they
// are written, the first byte of the first new header (the low byte of its
// length, never 0) is held back: the file carries 00 00 at E, and every
// reader stops there (jlha and libarchive at the first zero, 7-Zip at two,
// lhasa and our own reader because no header is 0 bytes long), so it reads
// exactly as the old archive. The commit is the one-byte write of the held
// byte after a flush and the check. A first header of 256 bytes or more
// would have a non-zero second byte, which 7-Zip would read on past and which
// a second write could not be made atomic with, so such a call rewrites.
// Anything short of the commit cuts the file back to E + 1 bytes, the old
// archive byte for byte. A kill leaves bytes after the end marker that no
// reader looks at; the next call sees that the marker is not the last byte
// and rewrites, which drops them.
//
// Rewrite (RewriteTarget), for everything else: a new archive, a replaced
// member, an archive with bytes after its end or without an end marker. The
// archive is written whole to a temporary file beside it, which is renamed
// over the old one as the commit; anything short of that deletes it. A kill
// leaves the temporary file, which the next call for that archive deletes.
#pragma once

#include "ArchiveWriter.h"
#include "CodePage.h"
#include "FileSystem.h"
#include "Progress.h"
#include "Status.h"
#include "Sync.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lha {

// Also the check the writer runs on each member it has written (SetCheck):
// it reads the member from the file as the system gives it back, not as the
// writer meant it, through a handle of its own per writing thread.
class ArchiveTarget : public WrittenCheck {
public:
    // A target neither committed nor abandoned is abandoned here, so that an
    // exception anywhere in the call still takes back what was written.
    ~ArchiveTarget() override = default;

    // Where the archive writer puts the members, positioned where they go.
    virtual OutputFile& Out() = 0;
    CheckResult CheckMember(const WrittenMember& member, size_t thread, const std::function<bool()>& stop) override;
    // Once the writer has written and checked everything: lets go of the
    // check's handles and makes what was written durable; on a failure the
    // target is abandoned.
    Status Seal();
    // Makes the new members part of the archive. The caller first lets go of
    // every handle it holds on the old archive: the rename needs that.
    virtual Status Commit() = 0;
    // Takes back everything written; the old archive stays as it was.
    virtual void Abandon() = 0;

protected:
    ArchiveTarget(FileSystem& fs, const std::string& archivePath) : fs_(fs), archivePath_(archivePath) {}
    virtual ArchiveFile& File() = 0;
    // Closes the check's handles: Windows neither renames nor deletes a file
    // open without delete sharing.
    void CloseReaders();

    FileSystem& fs_;
    std::string archivePath_;

private:
    Mutex readersMutex_;
    std::map<size_t, std::unique_ptr<InputFile>> readers_;  // by thread; nodes stay put as others are added
};

// Writes into the archive itself after the member ending at endMarkerAt.
// Takes the handle the updater opened the archive with.
class AppendTarget final : public ArchiveTarget {
public:
    AppendTarget(FileSystem& fs, const std::string& archivePath, std::unique_ptr<ArchiveFile> archive,
                 uint64_t endMarkerAt);
    ~AppendTarget() override;

    // Positions the file at the end marker.
    Status Begin();
    OutputFile& Out() override { return held_; }
    Status Commit() override;
    void Abandon() override;

private:
    // Passes writes through to the archive file, except the bytes at
    // [at, at + 2): zeros go there and the real bytes are kept, the first
    // for the commit and the second to make sure it is the 0 it must be.
    class HeldBytes : public OutputFile {
    public:
        HeldBytes(OutputFile& out, uint64_t at) : out_(out), at_(at) {}
        IoError Write(const uint8_t* data, size_t size) override;
        uint64_t Position() const override { return out_.Position(); }
        IoError Seek(uint64_t offset) override { return out_.Seek(offset); }
        IoError Truncate() override { return out_.Truncate(); }
        IoError Close() override { return out_.Close(); }

        bool Complete() const { return seen_[0] && seen_[1]; }
        const std::array<uint8_t, 2>& Bytes() const { return bytes_; }

    private:
        OutputFile& out_;
        uint64_t at_;
        std::array<uint8_t, 2> bytes_{};
        std::array<bool, 2> seen_{};
    };

    ArchiveFile& File() override { return *file_; }
    Status PutByte(uint64_t offset, uint8_t value);

    std::unique_ptr<ArchiveFile> file_;
    uint64_t endMarkerAt_;
    HeldBytes held_;
    bool finished_ = false;
};

// Writes a whole archive into a temporary file beside the archive.
class RewriteTarget final : public ArchiveTarget {
public:
    RewriteTarget(FileSystem& fs, const CodePage& cp, const std::string& archivePath);
    ~RewriteTarget() override;

    Status Begin();
    OutputFile& Out() override { return *file_; }
    Status Commit() override;
    void Abandon() override;

private:
    ArchiveFile& File() override { return *file_; }

    const CodePage& cp_;
    std::unique_ptr<ArchiveFile> file_;
    std::string tempPath_;
    bool finished_ = false;
};

// Deletes the temporary files of earlier calls for this archive that were
// killed before they could; a running call's file cannot be deleted while it
// is open, and is left alone.
void RemoveLeftovers(FileSystem& fs, const CodePage& cp, const std::string& archivePath);

}  // namespace lha
