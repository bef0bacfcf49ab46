// The names a member is stored under. Inside the library a stored path is
// the exact name in UTF-8; the archive holds it in code page 932 (extended
// headers 0x01/0x02), which every extractor reads, and, when 932 lacks one
// of its characters, also exactly in UTF-16 (0x44/0x45), which only some
// read. Then 0x01/0x02 hold a stand-in: each missing character as '_', made
// unique within the archive by a suffix before the extension (caf_.txt,
// caf_~2.txt), so that an extractor that reads only 0x01/0x02 still gives
// every member a file of its own. A folder gets one stand-in for everything
// below it, whichever call of a batch adds it.
#pragma once

#include "ArchiveReader.h"
#include "Collector.h"
#include "Cp932.h"

#include <string>
#include <string_view>
#include <vector>

namespace lha {

// A name in 932: exactly, or its stand-in, not yet unique (standIn says which).
std::string Cp932OrStandIn(const Cp932Converter& cp932, std::string_view utf8, bool& standIn);

// Sets m.ansi: each component of m.stored by Cp932OrStandIn; m.standIn says
// which are stand-ins.
void NameInCp932(const Cp932Converter& cp932, NewMember& m);

// Makes the stand-ins of the added members unique, case-insensitively, among
// the 932 names of every member the archive will hold: the kept ones and the
// added ones. Costs nothing when no added member needs a stand-in.
void MakeStandInsUnique(const Cp932Converter& cp932, const std::vector<const ArchivedMember*>& kept,
                        std::vector<NewMember>& added);

}  // namespace lha
