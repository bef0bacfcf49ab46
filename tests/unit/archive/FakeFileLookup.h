// An in-memory file system for the job builder: entries are added by their
// long path, optionally with an 8.3 alias for each component, and found the
// way a find-first-file search finds them (by long or short name, ASCII case
// ignored, '*' and '?' in the last component).
#pragma once

#include "archive/ArchiveJob.h"
#include "common/PathSplit.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

class FakeFileLookup : public archive::FileLookup {
public:
    // path like "C:\Work\Docs\a.txt"; a trailing backslash marks a folder.
    // Parent folders are created as needed. shortNames maps a long component
    // to its 8.3 alias.
    void Add(const std::string& path) { AddEntry(path); }
    void Alias(const std::string& longName, const std::string& shortName) { aliases_[longName] = shortName; }

    std::optional<archive::FoundEntry> Find(const std::string& query) const override
    {
        ++finds;
        std::vector<std::string> parts = Components(query);
        const Node* node = &root_;
        for (size_t i = 0; i < parts.size(); ++i) {
            const Node* next = nullptr;
            for (const auto& [name, child] : node->children) {
                if (Matches(parts[i], name) || (aliases_.count(name) && Matches(parts[i], aliases_.at(name)))) {
                    next = &child;
                    break;
                }
            }
            if (!next)
                return std::nullopt;
            if (i + 1 == parts.size()) {
                if (i == 0)
                    return std::nullopt; // a bare drive is no entry
                return archive::FoundEntry{next->name, next->isDirectory};
            }
            node = next;
        }
        return std::nullopt;
    }

    mutable int finds = 0;

private:
    struct Node {
        std::string name;
        bool isDirectory = true;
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

    static bool Matches(const std::string& pattern, const std::string& name)
    {
        return Glob(pattern.c_str(), name.c_str());
    }

    static bool Glob(const char* p, const char* s)
    {
        if (*p == '\0')
            return *s == '\0';
        if (*p == '*')
            return Glob(p + 1, s) || (*s && Glob(p, s + 1));
        if (*s == '\0')
            return false;
        if (*p == '?' || std::tolower(static_cast<unsigned char>(*p)) == std::tolower(static_cast<unsigned char>(*s)))
            return Glob(p + 1, s + 1);
        return false;
    }

    void AddEntry(const std::string& path)
    {
        bool folder = path::EndsWithSeparator(path);
        std::vector<std::string> parts = Components(path);
        Node* node = &root_;
        for (size_t i = 0; i < parts.size(); ++i) {
            Node& child = node->children[parts[i]];
            child.name = parts[i];
            child.isDirectory = folder || i + 1 < parts.size();
            node = &child;
        }
    }

    Node root_;
    std::map<std::string, std::string> aliases_;
};
