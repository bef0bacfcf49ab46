// An in-memory file system for the updater tests, with switches for the
// failures a real disk produces (locked files, a full disk, a refused rename).
// Paths look like Windows paths ("C:\Work\a.txt") and compare without case.
#pragma once

#include "CodePage.h"
#include "FileSystem.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace lha::test {

class MemoryInput : public InputFile {
public:
    explicit MemoryInput(std::vector<uint8_t> data) : data_(std::move(data)) {}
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

private:
    std::vector<uint8_t> data_;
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
    };

    std::string cwd = "C:\\Work";
    uint64_t diskSpace = UINT64_MAX;  // bytes a temporary file may grow to
    bool refuseReplace = false;
    bool refuseCreate = false;
    int temporariesCreated = 0;

    MemoryFileSystem() { AddFolder("C:\\"); AddFolder("C:\\Work"); }

    void AddFolder(const std::string& path, uint16_t attributes = kAttributeFolder)
    {
        Node& n = nodes_[Key(path)];
        n.path = Normalize(path);
        n.folder = true;
        n.attributes = attributes;
    }

    void AddFile(const std::string& path, std::vector<uint8_t> data, uint16_t attributes = kAttributeArchive)
    {
        Node& n = nodes_[Key(path)];
        n.path = Normalize(path);
        n.folder = false;
        n.data = std::move(data);
        n.attributes = attributes;
        n.times = {132000000000000000ull, 133000000000000000ull, 133100000000000000ull};
    }

    void AddFile(const std::string& path, const std::string& text, uint16_t attributes = kAttributeArchive)
    {
        AddFile(path, std::vector<uint8_t>(text.begin(), text.end()), attributes);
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
            entries.push_back({rest, !rest.starts_with("?"), Info(node)});
        }
        return IoError::None;
    }

    IoError OpenRead(const std::string& path, std::unique_ptr<InputFile>& file) override
    {
        Node* n = Find(path);
        if (!n || n->folder)
            return IoError::NotFound;
        if (n->locked)
            return IoError::Locked;
        file = std::make_unique<MemoryInput>(n->data);
        return IoError::None;
    }

    IoError CreateTemporary(const std::string& folder, const std::string& namePrefix,
                            std::unique_ptr<OutputFile>& file, std::string& path) override
    {
        if (refuseCreate)
            return IoError::AccessDenied;
        path = JoinPath(cp_, Normalize(folder), namePrefix + std::to_string(temporariesCreated++) + ".tmp");
        AddFile(path, std::vector<uint8_t>{});
        file = std::make_unique<Output>(*this, path);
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
        return IoError::None;
    }

    void Remove(const std::string& path) override { nodes_.erase(Key(path)); }

private:
    class Output : public OutputFile {
    public:
        Output(MemoryFileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
        IoError Write(const uint8_t* data, size_t size) override
        {
            std::vector<uint8_t>& d = fs_.Find(path_)->data;
            if (pos_ + size > fs_.diskSpace)
                return IoError::DiskFull;
            if (d.size() < pos_ + size)
                d.resize(pos_ + size);
            std::memcpy(d.data() + pos_, data, size);
            pos_ += size;
            return IoError::None;
        }
        uint64_t Position() const override { return pos_; }
        IoError Seek(uint64_t offset) override
        {
            pos_ = offset;
            return IoError::None;
        }
        IoError Truncate() override
        {
            fs_.Find(path_)->data.resize(pos_);
            return IoError::None;
        }
        IoError Close() override { return IoError::None; }

    private:
        MemoryFileSystem& fs_;
        std::string path_;
        uint64_t pos_ = 0;
    };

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
        for (std::string& p : SplitPath(cp_, absolute)) {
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

    std::string Key(const std::string& path) const { return FoldCase(cp_, Normalize(path)); }

    CodePage cp_ = CodePage::Cp932();
    std::map<std::string, Node> nodes_;
};

}  // namespace lha::test
