// The names an archive's members take, as the archive cache keeps them
// between the calls of a drop: all that a call which only adds needs to know
// of the old members is whether one of its own names is taken, and asking
// this costs the same at member 100 as at member 100,000.
//
// Only a 64-bit hash of each key (MemberKey) is kept, eight to sixteen bytes
// a member, where the members themselves would take a hundred and more: a
// drop of 100,000 files must fit in a small share of the program's memory.
// So the answer is "certainly not taken" or "perhaps": two names whose hashes
// meet read as taken, and the caller then compares the names themselves.
// Keys are never removed; a call that replaces members builds a new set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace lha {

class MemberKeySet {
public:
    void Add(std::string_view key);
    // False only when no key added equals key.
    bool MayHold(std::string_view key) const;
    bool Empty() const { return count_ == 0; }

private:
    static uint64_t Hash(std::string_view key);
    void Insert(uint64_t hash);

    // Open addressing with linear probing, a power of two of slots, at most
    // half of them used; 0 marks a free slot (no hash is 0, see Hash).
    std::vector<uint64_t> slots_;
    size_t count_ = 0;
};

}  // namespace lha
