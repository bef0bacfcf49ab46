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
#include "MemberKeySet.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lha {

// A name in 932: exactly, or its stand-in, not yet unique (standIn says which).
std::string Cp932OrStandIn(const Cp932Converter& cp932, std::string_view utf8, bool& standIn);

// Sets m.ansi: each component of m.stored by Cp932OrStandIn; m.standIn says
// which are stand-ins.
void NameInCp932(const Cp932Converter& cp932, NewMember& m);

// The 932 names an archive's members take, each under the exact path of the
// folder that holds it, and the stand-in each exact folder has. Stand-ins of
// folders are one to one with exact folders, so a name is unique within its
// 932 folder when it is unique within its exact folder.
//
// The archive cache keeps this between the calls of a drop, so that a call
// which adds names 932 lacks costs in proportion to its own members, not to
// the archive's. So the names are kept as 64-bit hashes: two that meet make a
// name look taken, which only moves a stand-in on to its next suffix.
class NamesInUse {
public:
    // Every name of a member the archive keeps, as its headers give them.
    void AddArchived(const Cp932Converter& cp932, const ArchivedMember& m);

    static std::string Key(const std::vector<std::string>& exact, size_t i, std::string_view name);
    void Take(const std::string& key) { taken_.Add(key); }
    bool Taken(const std::string& key) const { return taken_.MayHold(key); }
    // The stand-in a folder already has, by its exact path up to component i.
    const std::string* FolderStandIn(const std::vector<std::string>& exact, size_t i) const;
    void SetFolderStandIn(const std::vector<std::string>& exact, size_t i, const std::string& ansi);

private:
    MemberKeySet taken_;
    std::map<std::string, std::string> folders_;  // 932 bytes of the folder's own component
};

// Makes the stand-ins of the added members unique, case-insensitively, among
// the names in inUse (the members the archive keeps) and the added members'
// own, and records the added members' names in inUse.
void MakeStandInsUnique(const Cp932Converter& cp932, NamesInUse& inUse, std::vector<NewMember>& added);

}  // namespace lha
