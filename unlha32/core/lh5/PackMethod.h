// The methods the encoder writes: the same stream with three windows. -lh5-
// is what every LHA reader opens, old ones included; -lh6- and -lh7- make
// archives smaller (more history to match against) for readers that know them.
#pragma once

#include "Lh5Format.h"

namespace lha {

enum class PackMethod { Lh5, Lh6, Lh7 };

// The five-character method ID of the member header.
constexpr const char* MethodId(PackMethod method)
{
    switch (method) {
    case PackMethod::Lh6: return "-lh6-";
    case PackMethod::Lh7: return "-lh7-";
    case PackMethod::Lh5: break;
    }
    return "-lh5-";
}

constexpr lh5::StreamFormat FormatOf(PackMethod method)
{
    switch (method) {
    case PackMethod::Lh6: return lh5::kLh6Format;
    case PackMethod::Lh7: return lh5::kLh7Format;
    case PackMethod::Lh5: break;
    }
    return lh5::kLh5Format;
}

}  // namespace lha
