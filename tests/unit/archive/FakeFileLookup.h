// An in-memory file system for the job builder: entries are added by their
// long path, optionally with an 8.3 alias for each component, and found the
// way a find-first-file search finds them (by long or short name, ASCII case
// ignored, '*' and '?' in the last component), one or all of them.
#pragma once

#include "archive/ArchiveJob.h"
#include "common/PathSplit.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class FakeFileLookup : public archive::FileLookup {
public:
    // path like "C:\Work\Docs\a.txt"; a trailing backslash marks a folder.
    // Parent folders are created as needed; size is a file's. Alias gives a
    // long component its 8.3 alias.
    void Add(const std::string& path, uint64_t size = 0) { AddEntry(path, size); }
    void Alias(const std::string& longName, const std::string& shortName) { aliases_[longName] = shortName; }

    std::optional<archive::FoundEntry> Find(const std::string& query) const override
    {
        ++finds;
        asksAfterDone += done;
        std::vector<std::string> parts = Components(query);
        // A network server or share (\\srv, \\srv\share) is no entry either.
        if (parts.size() >= 2 && parts.size() <= 4 && parts[0].empty() && parts[1].empty())
            return std::nullopt;
        const Node* node = &root_;
        for (size_t i = 0; i < parts.size(); ++i) {
            const Node* next = nullptr;
            for (const auto& [name, child] : node->children) {
                if (Named(parts[i], name)) {
                    next = &child;
                    break;
                }
            }
            if (!next)
                return std::nullopt;
            if (i + 1 == parts.size()) {
                if (i == 0)
                    return std::nullopt;  // a bare drive is no entry
                return archive::FoundEntry{next->name, next->isDirectory, next->size};
            }
            node = next;
        }
        return std::nullopt;
    }

    std::vector<archive::FoundEntry> FindAll(const std::string& query) const override
    {
        asksAfterDone += done;
        std::vector<std::string> parts = Components(query);
        std::vector<archive::FoundEntry> found;
        const Node* folder = &root_;
        for (size_t i = 0; folder && i + 1 < parts.size(); ++i) {
            auto next = std::find_if(folder->children.begin(), folder->children.end(),
                                     [&](const auto& child) { return Named(parts[i], child.first); });
            folder = next == folder->children.end() ? nullptr : &next->second;
        }
        if (!folder || parts.size() < 2)
            return found;
        for (const auto& [name, child] : folder->children)
            if (Named(parts.back(), name))
                found.push_back(archive::FoundEntry{child.name, child.isDirectory, child.size});
        return found;
    }

    // The planner says when it has asked its last question (the lookup on
    // Windows then frees its listings): questions after that are counted.
    void DoneAsking() const override { done = true; }

    mutable int finds = 0;
    mutable bool done = false;
    mutable int asksAfterDone = 0;

private:
    struct Node {
        std::string name;
        bool isDirectory = true;
        uint64_t size = 0;
        std::map<std::string, Node> children;
    };

    static std::vector<std::string> Components(const std::string& path)
    {
        std::vector<std::string> parts(1);
        for (size_t i = 0; i < path.size(); i += path::CharLength(path, i)) {
            if (path[i] == '\\' && path::CharLength(path, i) == 1)
                parts.emplace_back();
            else
                parts.back() += path.substr(i, path::CharLength(path, i));
        }
        if (parts.back().empty())
            parts.pop_back();
        return parts;
    }

    static bool Matches(const std::string& pattern, const std::string& name) { return Glob(pattern, 0, name, 0); }

    // By its long name or its 8.3 alias, as the find functions look.
    bool Named(const std::string& pattern, const std::string& name) const
    {
        return Matches(pattern, name) || (aliases_.count(name) && Matches(pattern, aliases_.at(name)));
    }

    // As the find functions match: '*' and '?' per character, ASCII case
    // ignored, any other character compared whole.
    static bool Glob(const std::string& p, size_t pi, const std::string& s, size_t si)
    {
        if (pi == p.size())
            return si == s.size();
        if (p[pi] == '*')
            return Glob(p, pi + 1, s, si) || (si < s.size() && Glob(p, pi, s, si + path::CharLength(s, si)));
        if (si == s.size())
            return false;
        size_t pn = path::CharLength(p, pi), sn = path::CharLength(s, si);
        bool same =
            p[pi] == '?' ||
            (pn == 1 && sn == 1 &&
             std::tolower(static_cast<unsigned char>(p[pi])) == std::tolower(static_cast<unsigned char>(s[si]))) ||
            (pn > 1 && pn == sn && p.compare(pi, pn, s, si, sn) == 0);
        return same && Glob(p, pi + (p[pi] == '?' ? 1 : pn), s, si + sn);
    }

    void AddEntry(const std::string& path, uint64_t size)
    {
        bool folder = path::EndsWithSeparator(path);
        std::vector<std::string> parts = Components(path);
        Node* node = &root_;
        for (size_t i = 0; i < parts.size(); ++i) {
            Node& child = node->children[parts[i]];
            child.name = parts[i];
            child.isDirectory = folder || i + 1 < parts.size();
            if (!child.isDirectory)
                child.size = size;
            node = &child;
        }
    }

    Node root_;
    std::map<std::string, std::string> aliases_;
};
