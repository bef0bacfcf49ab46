// An in-memory file system for the updater tests, with switches for the
// failures a real disk produces (locked files, a full disk, a refused rename,
// a write or flush that fails halfway, a disk that gives back other bytes)
// and a hook that sees every state a write leaves behind, which is what a
// kill at that moment would leave. Paths look like Windows paths
// ("C:\Work\a.txt") and compare without case unless it is made
// case-sensitive. Files written through the updater get a new last-write time
// at every change and a number of their own, so the archive cache sees them
// change as on a real disk.
#pragma once

#include "CodePage.h"
#include "FileSystem.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace lha::test {

class MemoryInput : public InputFile {
public:
    using Measurer = std::function<IoError(uint64_t& size, uint64_t& lastWrite)>;
    // measure: what Measure answers, when the bytes are a file's.
    explicit MemoryInput(std::vector<uint8_t> data, Measurer measure = {})
        : data_(std::move(data)), measure_(std::move(measure))
    {
    }
    IoError Read(uint8_t* out, size_t size, size_t& got) override
    {
        got = static_cast<size_t>(std::min<uint64_t>(size, data_.size() - std::min<uint64_t>(pos_, data_.size())));
        if (got)
            std::memcpy(out, data_.data() + pos_, got);
        pos_ += got;
        return IoError::None;
    }
    IoError Seek(uint64_t offset) override
    {
        pos_ = offset;
        return IoError::None;
    }
    uint64_t Size() const override { return data_.size(); }
    IoError Measure(uint64_t& size, uint64_t& lastWrite) override
    {
        return measure_ ? measure_(size, lastWrite) : InputFile::Measure(size, lastWrite);
    }

private:
    std::vector<uint8_t> data_;
    Measurer measure_;
    uint64_t pos_ = 0;
};

class MemoryFileSystem : public FileSystem {
public:
    struct Node {
        std::string path;  // as created, for listings
        bool folder = false;
        std::vector<uint8_t> data;
        uint16_t attributes = 0;
        FileTimes times{};
        bool locked = false;
        uint64_t claimedSize = 0;  // reported instead of data.size() when set
        uint64_t index = 0;        // the file's number (volume 1)
        int writers = 0;           // files of this file system open on it for writing
        bool heldOpen = false;     // open in another call: cannot be removed
    };

    std::string cwd = "C:\\Work";
    uint64_t diskSpace = UINT64_MAX;  // bytes a file being written may grow to
    bool refuseReplace = false;
    bool refuseCreate = false;
    bool refuseUpdate = false;          // the archive cannot be opened for writing: it can only be rewritten
    uint64_t writeBudget = UINT64_MAX;  // bytes all writes together may still put; the next one fails halfway
    bool failFlush = false;
    bool failCut = false;
    bool failReader = false;  // no reader opens on a file once it has been written to
    // What a reader opened on a file being written gets instead of its bytes.
    std::function<void(std::vector<uint8_t>&)> alterReadBack;
    // Called after every change to a file's bytes or name.
    std::function<void()> afterChange;
    // Called after each read from a file opened by OpenRead, with the bytes
    // read so far: a test changes the file there as another program would
    // while it is read. Files are then read as they stand at each read.
    std::function<void(Node& file, uint64_t readSoFar)> whileRead;
    int temporariesCreated = 0;

    // caseSensitive: names differing only in case are different files, as in
    // a folder made by WSL or on a Samba share.
    explicit MemoryFileSystem(bool caseSensitive = false) : caseSensitive_(caseSensitive)
    {
        AddFolder("C:\\");
        AddFolder("C:\\Work");
    }

    void AddFolder(const std::string& path, uint16_t attributes = kAttributeFolder)
    {
        Node& n = nodes_[Key(path)];
        n.path = Normalize(path);
        n.folder = true;
        n.attributes = attributes;
        n.index = NextNumber();
    }

    void AddFile(const std::string& path, std::vector<uint8_t> data, uint16_t attributes = kAttributeArchive)
    {
        Node& n = nodes_[Key(path)];
        n.path = Normalize(path);
        n.folder = false;
        n.data = std::move(data);
        n.attributes = attributes;
        n.times = {132000000000000000ull, 133000000000000000ull, 133100000000000000ull};
        n.index = NextNumber();
    }

    void AddFile(const std::string& path, const std::string& text, uint16_t attributes = kAttributeArchive)
    {
        AddFile(path, std::vector<uint8_t>(text.begin(), text.end()), attributes);
    }

    // The disk as a kill would leave it: no handle open, no fault armed.
    MemoryFileSystem AfterKill() const
    {
        MemoryFileSystem f(caseSensitive_);
        f.cwd = cwd;
        f.temporariesCreated = temporariesCreated;
        f.nodes_ = nodes_;
        for (auto& [key, node] : f.nodes_)
            node.writers = 0;
        return f;
    }

    Node* Find(const std::string& path)
    {
        auto it = nodes_.find(Key(path));
        return it == nodes_.end() ? nullptr : &it->second;
    }

    std::vector<std::string> Paths() const
    {
        std::vector<std::string> paths;
        for (const auto& [key, node] : nodes_)
            paths.push_back(node.path);
        return paths;
    }

    std::string FullPath(const std::string& path) override { return Normalize(path); }

    IoError Stat(const std::string& path, FileInfo& info) override
    {
        Node* n = Find(path);
        if (!n)
            return IoError::NotFound;
        info = Info(*n);
        return IoError::None;
    }

    IoError ListFolder(const std::string& path, std::vector<FolderEntry>& entries) override
    {
        std::string prefix = Key(path);
        if (prefix.back() != '\\')
            prefix += '\\';
        entries.clear();
        for (const auto& [key, node] : nodes_) {
            if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0)
                continue;
            std::string rest = node.path.substr(prefix.size());
            if (NameOffset(cp_, rest) != 0)
                continue;
            // A name starting with '?' stands for one UTF-8 cannot carry (a
            // surrogate without its pair on Windows).
            entries.push_back({rest, !rest.starts_with("?"), Info(node)});
        }
        return IoError::None;
    }

    IoError ListStartingWith(const std::string& folder, const std::string& namePrefix,
                             std::vector<FolderEntry>& entries) override
    {
        if (IoError e = ListFolder(folder, entries); e != IoError::None)
            return e;
        std::string prefix = FoldCase(cp_, namePrefix);
        std::erase_if(entries, [&](const FolderEntry& e) { return !FoldCase(cp_, e.name).starts_with(prefix); });
        return IoError::None;
    }

    IoError Identify(const std::string& path, FileStamp& stamp) override
    {
        Node* n = Find(path);
        if (!n)
            return IoError::NotFound;
        stamp = {Info(*n).size, n->times.lastWrite, 1, n->index};
        return IoError::None;
    }

    IoError OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) override
    {
        Node* n = Find(path);
        if (!n || n->folder)
            return IoError::NotFound;
        if (n->locked || n->writers > 0)
            return IoError::Locked;
        if (whileRead)
            file = std::make_unique<LiveInput>(*this, path, whileRead);
        else
            file = std::make_unique<MemoryInput>(n->data, [this, path](uint64_t& size, uint64_t& lastWrite) {
                return MeasureNode(path, size, lastWrite);
            });
        return IoError::None;
    }

    IoError CreateTemporary(const std::string& folder, const std::string& namePrefix,
                            std::unique_ptr<ArchiveFile>& file, std::string& path) override
    {
        if (refuseCreate)
            return IoError::AccessDenied;
        path = JoinPath(cp_, Normalize(folder), namePrefix + std::to_string(temporariesCreated++) + ".tmp");
        AddFile(path, std::vector<uint8_t>{});
        file = std::make_unique<File>(*this, path);
        return IoError::None;
    }

    IoError OpenUpdate(const std::string& path, std::unique_ptr<ArchiveFile>& file) override
    {
        Node* n = Find(path);
        if (!n || n->folder)
            return IoError::NotFound;
        if (refuseUpdate)
            return IoError::AccessDenied;
        if (n->locked || n->writers > 0)
            return IoError::Locked;
        file = std::make_unique<File>(*this, path);
        return IoError::None;
    }

    IoError Replace(const std::string& source, const std::string& target) override
    {
        if (refuseReplace)
            return IoError::AccessDenied;
        Node moved = *Find(source);
        nodes_.erase(Key(source));
        moved.path = Normalize(target);
        nodes_[Key(target)] = std::move(moved);
        Changed();
        return IoError::None;
    }

    IoError Remove(const std::string& path) override
    {
        Node* n = Find(path);
        if (!n)
            return IoError::NotFound;
        if (n->heldOpen || n->writers > 0)
            return IoError::Locked;
        nodes_.erase(Key(path));
        Changed();
        return IoError::None;
    }

private:
    // Writes straight through: every state the hook sees is one a kill could
    // leave on disk.
    class File : public ArchiveFile {
    public:
        File(MemoryFileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) { ++fs_.Find(path_)->writers; }
        ~File() override { Let(); }
        IoError Write(const uint8_t* data, size_t size) override
        {
            Node& n = *fs_.Find(path_);
            if (pos_ + size > fs_.diskSpace)
                return IoError::DiskFull;
            bool fits = size <= fs_.writeBudget;
            size_t put = fits ? size : static_cast<size_t>(fs_.writeBudget);
            if (fs_.writeBudget != UINT64_MAX)
                fs_.writeBudget -= put;
            {
                std::lock_guard lock(DataMutex());
                if (n.data.size() < pos_ + put)
                    n.data.resize(pos_ + put);
                std::memcpy(n.data.data() + pos_, data, put);
            }
            pos_ += put;
            Touch(n);
            return fits ? IoError::None : IoError::Other;
        }
        uint64_t Position() const override { return pos_; }
        IoError Seek(uint64_t offset) override
        {
            pos_ = offset;
            return IoError::None;
        }
        IoError Truncate() override
        {
            Node& n = *fs_.Find(path_);
            {
                std::lock_guard lock(DataMutex());
                n.data.resize(pos_);
            }
            Touch(n);
            return IoError::None;
        }
        IoError Flush() override { return fs_.failFlush ? IoError::Other : IoError::None; }
        IoError OpenReader(std::unique_ptr<InputFile>& reader) override
        {
            if (fs_.failReader && wrote_)
                return IoError::Other;
            reader = std::make_unique<LiveInput>(fs_, path_);
            return IoError::None;
        }
        IoError CutTo(uint64_t size) override
        {
            if (fs_.failCut)
                return IoError::Other;
            Node& n = *fs_.Find(path_);
            {
                std::lock_guard lock(DataMutex());
                n.data.resize(size);
            }
            Touch(n);
            return IoError::None;
        }
        IoError Close() override
        {
            IoError e = Flush();
            Let();
            return e;
        }

    private:
        void Touch(Node& n)
        {
            wrote_ = true;
            n.times.lastWrite = NextNumber();
            fs_.Changed();
        }
        void Let()
        {
            if (open_)
                if (Node* n = fs_.Find(path_))
                    --n->writers;
            open_ = false;
        }

        MemoryFileSystem& fs_;
        std::string path_;
        uint64_t pos_ = 0;
        bool open_ = true;
        std::atomic<bool> wrote_ = false;  // read by readers opened on other threads
    };

    // A second handle on a file being written: reads what is there at each
    // read, as a real one does, altered by alterReadBack. Also a file that
    // changes while it is read (whileRead), which alterReadBack leaves alone.
    class LiveInput : public InputFile {
    public:
        LiveInput(MemoryFileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
        LiveInput(MemoryFileSystem& fs, std::string path, std::function<void(Node&, uint64_t)> whileRead)
            : fs_(fs), path_(std::move(path)), whileRead_(std::move(whileRead))
        {
        }
        IoError Read(uint8_t* out, size_t size, size_t& got) override
        {
            std::lock_guard lock(DataMutex());
            Node* n = fs_.Find(path_);
            if (!n)
                return IoError::Other;
            std::vector<uint8_t> altered;
            const std::vector<uint8_t>* data = &n->data;
            if (fs_.alterReadBack && !whileRead_) {
                altered = n->data;
                fs_.alterReadBack(altered);
                data = &altered;
            }
            got = static_cast<size_t>(std::min<uint64_t>(size, data->size() - std::min<uint64_t>(pos_, data->size())));
            if (got)
                std::memcpy(out, data->data() + pos_, got);
            pos_ += got;
            if (whileRead_)
                whileRead_(*n, pos_);
            return IoError::None;
        }
        IoError Seek(uint64_t offset) override
        {
            pos_ = offset;
            return IoError::None;
        }
        uint64_t Size() const override
        {
            std::lock_guard lock(DataMutex());
            const Node* n = fs_.Find(path_);
            return n ? n->data.size() : 0;
        }
        IoError Measure(uint64_t& size, uint64_t& lastWrite) override
        {
            std::lock_guard lock(DataMutex());
            return fs_.MeasureNode(path_, size, lastWrite);
        }

    private:
        MemoryFileSystem& fs_;
        std::string path_;
        std::function<void(Node&, uint64_t)> whileRead_;
        uint64_t pos_ = 0;
    };

    // Guards the bytes of files being written, which readers on the writer's
    // other threads look at meanwhile.
    static std::mutex& DataMutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    // File numbers and write times, never the same twice in the process, so
    // an archive cache entry can never match a file of another test.
    static uint64_t NextNumber()
    {
        static uint64_t next = 134000000000000000ull;
        return ++next;
    }

    void Changed()
    {
        if (afterChange)
            afterChange();
    }

    // What an open file's Measure answers: the file as it stands under the
    // name it was opened by (a file here has no life apart from its name).
    IoError MeasureNode(const std::string& path, uint64_t& size, uint64_t& lastWrite)
    {
        Node* n = Find(path);
        if (!n)
            return IoError::NotFound;
        FileInfo info = Info(*n);
        size = info.size;
        lastWrite = info.times.lastWrite;
        return IoError::None;
    }

    static FileInfo Info(const Node& n)
    {
        FileInfo info;
        info.isFolder = n.folder;
        info.attributes = n.attributes;
        info.size = n.claimedSize ? n.claimedSize : n.data.size();
        info.times = n.times;
        return info;
    }

    std::string Normalize(const std::string& path) const
    {
        std::string absolute = IsAbsolutePath(path) ? path : JoinPath(cp_, cwd, path);
        std::vector<std::string> parts;
        for (std::string& p : SplitIntoComponents(cp_, absolute)) {
            if (p == ".")
                continue;
            if (p == "..") {
                if (parts.size() > 1)
                    parts.pop_back();
                continue;
            }
            parts.push_back(std::move(p));
        }
        std::string out = parts.empty() ? std::string("C:") : parts[0];
        for (size_t i = 1; i < parts.size(); ++i)
            out += "\\" + parts[i];
        return parts.size() <= 1 ? out + "\\" : out;
    }

    std::string Key(const std::string& path) const
    {
        return caseSensitive_ ? Normalize(path) : FoldCase(cp_, Normalize(path));
    }

    CodePage cp_ = CodePage::Utf8();
    bool caseSensitive_;
    std::map<std::string, Node> nodes_;
};

}  // namespace lha::test
