// What a call reports while it works, and how it learns that the user wants
// it to stop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lha {

// Hooks for a progress display. Calls come from the working thread; the
// implementation decides how to hand them to a window.
class Progress {
public:
    virtual ~Progress() = default;
    // Bytes the whole call will read: new files plus kept members copied.
    virtual void Start(uint64_t /*totalBytes*/) {}
    virtual void BeginMember(const std::string& /*storedPath*/) {}
    virtual void Advance(uint64_t /*bytes*/) {}
    // Polled between chunks (at most 256 KiB apart).
    virtual bool Cancelled() { return false; }
};

// Bytes read and compressed per step; the cancel flag is looked at this often.
inline constexpr size_t kChunkSize = 256 * 1024;

}  // namespace lha
