#pragma once

#include <cstddef>
#include <functional>

namespace lha {

// Threads kept between calls for work that is shared out within a call.
// A drop reaches the library as a call per dozen files; starting a thread
// costs milliseconds under Wine, which over a hundred calls was a tenth of
// the whole job. A kept thread ends after a few idle seconds.
//
// The threads run the library's code after the call has returned, so a
// library that is unloaded between calls must not have any: the Windows
// library stays loaded once it has run a command (Unlha.cpp).
namespace helper_threads {

// Runs work(0) on the calling thread and work(1) .. work(n) on n kept threads,
// n at most `helpers` (fewer when no more threads can be had), and returns
// once every one has returned. The first exception thrown by any of them is
// thrown again here, after all have returned.
void Run(size_t helpers, const std::function<void(size_t index)>& work);

// Threads alive now, busy or idle (for tests).
size_t Alive();

}  // namespace helper_threads
}  // namespace lha
