// Length-limited canonical Huffman codes.
//
// -lh5- decoders need every explicitly sent table to be a complete prefix
// code (Kraft sum exactly 1) with lengths 1..16; BuildCodeLengths guarantees
// that whenever two or more symbols have a nonzero frequency. With exactly
// one, that symbol gets length 1 and the code is incomplete: the block writer
// gives it a partner or uses the single-symbol table form.
#pragma once

#include <cstdint>

namespace lha::lh5 {

// lengths[i] = 0 for every symbol with freq[i] == 0.
void BuildCodeLengths(const uint32_t* freq, int count, int maxLength, uint8_t* lengths);

// Canonical code values: by (length, symbol), shorter lengths first.
void BuildCanonicalCodes(const uint8_t* lengths, int count, uint16_t* codes);

// Kraft sum scaled by 2^maxLength: equals 2^maxLength for a complete code.
uint64_t KraftSum(const uint8_t* lengths, int count, int maxLength);

}  // namespace lha::lh5
