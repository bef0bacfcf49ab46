// The form of a path in which Windows' wide-character file functions take it
// at any length. Without it they refuse a path of MAX_PATH (260) UTF-16 units
// or more, unless the program declares longPathAware and the system has long
// paths enabled; with the \\?\ prefix they take up to about 32,767 units on
// every Windows. The prefix also turns off the system's own clean-up of the
// path, so this does what that clean-up would: '/' becomes '\', empty and "."
// components go, ".." takes the component before it back out (never the
// drive or a share's server and name). Portable text work, tested natively;
// both the library and the program hand their paths through it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lha {

// Units of MAX_PATH, the terminating null included: a path of 259 units
// opens without the prefix, one of 260 does not.
inline constexpr size_t kMaxPathUnits = 260;

// A full path (C:\..., \\server\share\...) of kMaxPathUnits or more UTF-16
// units as \\?\C:\... or \\?\UNC\server\share\...; any other path as it is:
// a shorter one (the system reads it the way it always has), one that
// already has \\?\ or \\.\, and a relative one (no prefix can make it work:
// callers hand full paths). UTF-8 in and out.
std::string LongPath(std::string_view path);

}  // namespace lha
