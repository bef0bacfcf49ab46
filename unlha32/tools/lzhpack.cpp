// lzhpack OUT.lzh FILE...
//
// Packs files into a new LHA archive with level-2 headers: -lh5- when that is
// smaller, -lh0- otherwise; names are stored without their folders. Prints one
// line: bytes in, bytes out, seconds. A native tool for measuring the
// compressor (bench/bench.sh); the archiver library proper is the DLL.
//
// Each member's header is written with placeholder sizes first and rewritten
// after its data (its length does not depend on them), so a member of any size
// streams through bounded memory.
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ArchiveHeader.h"
#include "Crc16.h"
#include "Lh5Encoder.h"

namespace {

constexpr size_t kReadChunk = 256 * 1024;

struct Failure {
    std::string message;
};

[[noreturn]] void Fail(const std::string& what, const std::string& path)
{
    throw Failure{what + " " + path + ": " + std::strerror(errno)};
}

class FileSink : public lha::ByteSink {
public:
    FileSink(FILE* file, const std::string& path) : file_(file), path_(path) {}
    void Write(const uint8_t* data, size_t size) override
    {
        if (std::fwrite(data, 1, size, file_) != size)
            Fail("cannot write", path_);
    }

private:
    FILE* file_;
    const std::string& path_;
};

class InputFile {
public:
    explicit InputFile(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "rb"))
    {
        if (file_ == nullptr)
            Fail("cannot open", path);
    }
    ~InputFile() { std::fclose(file_); }
    size_t Read(uint8_t* buffer, size_t size)
    {
        size_t got = std::fread(buffer, 1, size, file_);
        if (got < size && std::ferror(file_))
            Fail("cannot read", path_);
        return got;
    }
    void Rewind()
    {
        if (std::fseek(file_, 0, SEEK_SET) != 0)
            Fail("cannot rewind", path_);
    }

private:
    std::string path_;
    FILE* file_;
};

void Seek(FILE* file, off_t offset, const std::string& path)
{
    if (fseeko(file, offset, SEEK_SET) != 0)
        Fail("cannot seek in", path);
}

// Writes one member; returns the bytes it added to the archive.
uint64_t PackMember(FILE* archive, const std::string& archivePath, const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        Fail("cannot read", path);
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        Fail("not a regular file:", path);
    }
    if (uint64_t(info.st_size) > 0xFFFFFFFFu) {
        errno = EFBIG;
        Fail("4 GiB or more, cannot be stored:", path);
    }
    const uint64_t size = uint64_t(info.st_size);

    lha::MemberHeader header;
    header.name = std::filesystem::path(path).filename().string();
    header.unixTime = info.st_mtime < 0 ? 0u : uint32_t(std::min<int64_t>(info.st_mtime, 0xFFFFFFFF));
    header.originalSize = uint32_t(size);
    std::vector<uint8_t> headerBytes;
    if (lha::BuildLevel2Header(header, headerBytes) != lha::HeaderProblem::None) {
        errno = ENAMETOOLONG;
        Fail("name cannot be stored:", path);
    }
    const off_t headerStart = ftello(archive);
    const off_t dataStart = headerStart + off_t(headerBytes.size());
    if (std::fwrite(headerBytes.data(), 1, headerBytes.size(), archive) != headerBytes.size())
        Fail("cannot write", archivePath);

    InputFile input(path);
    std::vector<uint8_t> buffer(kReadChunk);
    lha::Crc16 crc;
    uint64_t packed = 0;
    bool compressed = false;
    if (size != 0) {
        FileSink sink(archive, archivePath);
        lha::Lh5Encoder encoder(sink, size);
        bool ok = true;
        while (ok) {
            size_t got = input.Read(buffer.data(), buffer.size());
            if (got == 0)
                break;
            crc.Update(buffer.data(), got);
            ok = encoder.Add(buffer.data(), got);
        }
        if (ok && encoder.Finish()) {
            compressed = true;
            packed = encoder.PackedSize();
        }
    }
    if (!compressed) {
        // Not smaller: store the bytes as they are over whatever was written.
        std::fflush(archive);
        Seek(archive, dataStart, archivePath);
        if (ftruncate(fileno(archive), dataStart) != 0)
            Fail("cannot truncate", archivePath);
        input.Rewind();
        crc = lha::Crc16{};
        packed = 0;
        for (size_t got; (got = input.Read(buffer.data(), buffer.size())) != 0;) {
            crc.Update(buffer.data(), got);
            if (std::fwrite(buffer.data(), 1, got, archive) != got)
                Fail("cannot write", archivePath);
            packed += got;
        }
    }
    if (packed != size && !compressed) {
        errno = EIO;
        Fail("changed while being read:", path);
    }

    header.method = compressed ? lha::kMethodLh5 : lha::kMethodStored;
    header.packedSize = uint32_t(packed);
    header.dataCrc = crc.Value();
    lha::BuildLevel2Header(header, headerBytes);
    const off_t end = ftello(archive);
    Seek(archive, headerStart, archivePath);
    if (std::fwrite(headerBytes.data(), 1, headerBytes.size(), archive) != headerBytes.size())
        Fail("cannot write", archivePath);
    Seek(archive, end, archivePath);
    return uint64_t(end - headerStart);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: lzhpack OUT.lzh FILE...\n");
        return 2;
    }
    const std::string archivePath = argv[1];
    // Every member gets a new encoder whose tables are a few large blocks;
    // keeping freed memory in the heap (instead of returning it with munmap)
    // lets the next member reuse warm pages rather than fault in fresh ones.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    const auto started = std::chrono::steady_clock::now();
    FILE* archive = std::fopen(archivePath.c_str(), "wb");
    if (archive == nullptr) {
        std::fprintf(stderr, "lzhpack: cannot create %s: %s\n", archivePath.c_str(), std::strerror(errno));
        return 1;
    }
    uint64_t bytesIn = 0, bytesOut = 0;
    try {
        for (int i = 2; i < argc; ++i) {
            struct stat info {};
            if (stat(argv[i], &info) == 0)
                bytesIn += uint64_t(info.st_size);
            bytesOut += PackMember(archive, archivePath, argv[i]);
        }
        if (std::fputc(0, archive) == EOF || std::fclose(archive) != 0) {
            archive = nullptr;
            Fail("cannot write", archivePath);
        }
        archive = nullptr;
        bytesOut += 1;
    } catch (const Failure& failure) {
        if (archive != nullptr)
            std::fclose(archive);
        std::remove(archivePath.c_str());
        std::fprintf(stderr, "lzhpack: %s\n", failure.message.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("lzhpack: %llu bytes in, %llu bytes out, %.3f s\n", static_cast<unsigned long long>(bytesIn),
                static_cast<unsigned long long>(bytesOut), seconds);
    return 0;
}
