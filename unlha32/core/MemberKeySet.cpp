/*
 * Keeps only nonzero hashes in an open-addressing table. Add doubles it (16 slots at first) before
 * it would pass half full, and Insert and MayHold probe linearly from the hash's low bits to the
 * first free slot.
 */
#include "MemberKeySet.h"

#include <functional>
#include <string_view>

namespace lha {

uint64_t MemberKeySet::Hash(std::string_view key)
{
    uint64_t h = std::hash<std::string_view>{}(key);
    // 0 marks a free slot, so a key hashing to 0 is kept as 1 and meets any key hashing to 1.
    return h == 0 ? 1 : h;
}

void MemberKeySet::Insert(uint64_t hash)
{
    size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        if (slots_[i] == hash)
            return;
        if (slots_[i] == 0) {
            slots_[i] = hash;
            ++count_;
            return;
        }
    }
}

void MemberKeySet::Add(std::string_view key)
{
    // With 8 hashes in 16 slots, the ninth (18 > 16) first rehashes everything into 32 slots.
    if ((count_ + 1) * 2 > slots_.size()) {
        std::vector<uint64_t> old(slots_.empty() ? 16 : slots_.size() * 2, 0);
        old.swap(slots_);
        count_ = 0;
        for (uint64_t hash : old)
            if (hash != 0)
                Insert(hash);
    }
    Insert(Hash(key));
}

bool MemberKeySet::MayHold(std::string_view key) const
{
    if (slots_.empty())
        return false;
    uint64_t hash = Hash(key);
    size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask; slots_[i] != 0; i = (i + 1) & mask)
        if (slots_[i] == hash)
            return true;
    return false;
}

}  // namespace lha
