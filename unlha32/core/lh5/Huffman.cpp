#include "Huffman.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "Lh5Format.h"

namespace lha::lh5 {

namespace {

constexpr int kMaxSymbols = kNC;

// Depth of every leaf of an unrestricted Huffman tree, leaves given in
// ascending frequency. Two queues (sorted leaves, internal nodes in creation
// order, which is also ascending) avoid a heap.
void HuffmanDepths(const uint32_t* sortedFreq, int n, int* depth)
{
    // Tables are built several times per chunk: these arrays are left
    // uninitialised, each entry written before it is read.
    std::array<uint64_t, kMaxSymbols> nodeWeight;
    std::array<int, 2 * kMaxSymbols> parent;  // leaves 0..n-1, internal n..2n-2
    int leaf = 0, nodeHead = 0, nodeCount = 0;
    auto takeSmallest = [&]() {
        std::pair<int, uint64_t> taken;
        if (leaf < n && (nodeHead == nodeCount || sortedFreq[leaf] <= nodeWeight[size_t(nodeHead)])) {
            taken = {leaf, sortedFreq[leaf]};
            ++leaf;
        } else {
            taken = {n + nodeHead, nodeWeight[size_t(nodeHead)]};
            ++nodeHead;
        }
        return taken;
    };
    for (int k = 0; k < n - 1; ++k) {
        auto [a, wa] = takeSmallest();
        auto [b, wb] = takeSmallest();
        nodeWeight[size_t(nodeCount)] = wa + wb;
        parent[size_t(a)] = n + nodeCount;
        parent[size_t(b)] = n + nodeCount;
        ++nodeCount;
    }
    // The root is the last internal node; depths propagate downwards because
    // parents are always created after their children.
    std::array<int, 2 * kMaxSymbols> nodeDepth;
    int root = n + nodeCount - 1;
    nodeDepth[size_t(root)] = 0;
    for (int id = root - 1; id >= 0; --id)
        nodeDepth[size_t(id)] = nodeDepth[size_t(parent[size_t(id)])] + 1;
    for (int i = 0; i < n; ++i)
        depth[i] = nodeDepth[size_t(i)];
}

}  // namespace

void BuildCodeLengths(const uint32_t* freq, int count, int maxLength, uint8_t* lengths)
{
    assert(count <= kMaxSymbols && maxLength <= kMaxCodeLength);
    // Ascending frequency, ties by symbol so the result never depends on the
    // sort's whims: one integer per symbol used, frequency above the symbol,
    // which sorts faster than comparing through the frequency table. Only
    // the first n entries of these arrays are written and read.
    static_assert(kMaxSymbols <= 0x10000);
    std::array<uint64_t, kMaxSymbols> keys;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        lengths[i] = 0;
        if (freq[i] != 0)
            keys[size_t(n++)] = uint64_t(freq[i]) << 16 | uint64_t(i);
    }
    if (n == 0)
        return;
    if (n == 1) {
        lengths[keys[0] & 0xFFFF] = 1;
        return;
    }
    std::sort(keys.begin(), keys.begin() + n);
    std::array<uint16_t, kMaxSymbols> order;
    std::array<uint32_t, kMaxSymbols> sortedFreq;
    for (int i = 0; i < n; ++i) {
        order[size_t(i)] = uint16_t(keys[size_t(i)] & 0xFFFF);
        sortedFreq[size_t(i)] = uint32_t(keys[size_t(i)] >> 16);
    }
    std::array<int, kMaxSymbols> depth;
    HuffmanDepths(sortedFreq.data(), n, depth.data());

    // Count leaves per length, folding the too-long ones into maxLength.
    std::array<uint32_t, kMaxCodeLength + 2> lengthCount{};
    for (int i = 0; i < n; ++i)
        ++lengthCount[size_t(std::min(depth[size_t(i)], maxLength))];
    uint64_t kraft = 0;
    for (int len = 1; len <= maxLength; ++len)
        kraft += uint64_t(lengthCount[size_t(len)]) << (maxLength - len);
    // Each round removes one leaf from the deepest level and splits a shallower
    // leaf into two one level deeper: the Kraft sum drops by exactly one unit,
    // so the loop ends on a complete code.
    const uint64_t full = uint64_t(1) << maxLength;
    while (kraft > full) {
        --lengthCount[size_t(maxLength)];
        for (int len = maxLength - 1; len >= 1; --len) {
            if (lengthCount[size_t(len)] != 0) {
                --lengthCount[size_t(len)];
                lengthCount[size_t(len + 1)] += 2;
                break;
            }
        }
        --kraft;
    }
    // Most frequent symbols take the shortest lengths.
    int next = n - 1;
    for (int len = 1; len <= maxLength; ++len) {
        for (uint32_t k = 0; k < lengthCount[size_t(len)]; ++k)
            lengths[order[size_t(next--)]] = uint8_t(len);
    }
}

void BuildCanonicalCodes(const uint8_t* lengths, int count, uint16_t* codes)
{
    std::array<uint32_t, kMaxCodeLength + 1> lengthCount{};
    for (int i = 0; i < count; ++i)
        ++lengthCount[lengths[i]];
    lengthCount[0] = 0;
    std::array<uint32_t, kMaxCodeLength + 2> next{};
    for (int len = 1; len <= kMaxCodeLength; ++len)
        next[size_t(len + 1)] = (next[size_t(len)] + lengthCount[size_t(len)]) << 1;
    for (int i = 0; i < count; ++i)
        codes[i] = lengths[i] != 0 ? uint16_t(next[lengths[i]]++) : uint16_t(0);
}

uint64_t KraftSum(const uint8_t* lengths, int count, int maxLength)
{
    uint64_t sum = 0;
    for (int i = 0; i < count; ++i) {
        if (lengths[i] != 0)
            sum += uint64_t(1) << (maxLength - lengths[i]);
    }
    return sum;
}

}  // namespace lha::lh5
