// What a call reports while it works, and how it learns that the user wants
// it to stop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lha {

// Hooks for a progress display. Several threads pack at once, but the archive
// writer hands the calls over one at a time (never two at once, each call
// complete before the next begins), so an implementation needs no lock of its
// own for them; it decides how to hand them to a window.
class Progress {
public:
    virtual ~Progress() = default;
    // Bytes the whole call will read: new files plus kept members copied.
    // Advance never brings the bytes done beyond it.
    virtual void Start(uint64_t /*totalBytes*/) {}
    // New members the call adds, folders included; told once, as packing
    // starts.
    virtual void StartFiles(unsigned /*totalFiles*/) {}
    // The member whose turn it is: members reach the archive one after
    // another in its order, while later ones may already be compressing.
    virtual void BeginMember(const std::string& /*storedPath*/) {}
    virtual void Advance(uint64_t /*bytes*/) {}
    // One more new member is complete in the archive.
    virtual void FileDone() {}
    // Polled between chunks (at most 256 KiB apart) by every packing thread.
    virtual bool Cancelled() { return false; }
};

// Bytes read and compressed per step; the cancel flag is looked at this often.
inline constexpr size_t kChunkSize = 256 * 1024;

}  // namespace lha
