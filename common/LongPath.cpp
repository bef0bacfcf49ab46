/*
 * Both functions pass the path through the library's lha::LongPath; the wide one converts its
 * result to UTF-16.
 */
#include "common/LongPath.h"

#include "common/Utf8.h"
#include "unlha32/core/LongPath.h"

namespace path {

std::string ForFileFunctions(std::string_view utf8)
{
    return lha::LongPath(utf8);
}

#ifdef _WIN32
std::wstring WideForFileFunctions(std::string_view utf8)
{
    return text::Wide(lha::LongPath(utf8));
}
#endif

}  // namespace path
