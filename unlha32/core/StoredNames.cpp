#include "StoredNames.h"

#include "CodePage.h"

#include <algorithm>
#include <map>
#include <string>

namespace lha {
namespace {

const CodePage kUtf8 = CodePage::Utf8();

// base~n.ext: the suffix before the extension keeps what the file is for.
std::string WithSuffix(const std::string& base, unsigned n)
{
    // rfind takes the last dot: "a.tar.gz" with n 2 gives "a.tar~2.gz", and "readme" gives
    // "readme~2". A leading dot counts as no extension, so ".profile" gives ".profile~2".
    size_t dot = base.rfind('.');
    if (dot == std::string::npos || dot == 0)
        dot = base.size();
    return base.substr(0, dot) + "~" + std::to_string(n) + base.substr(dot);
}

}  // namespace

std::string Cp932OrStandIn(const Cp932Converter& cp932, std::string_view utf8, bool& standIn)
{
    std::string bytes;
    standIn = !EncodeCp932(cp932, utf8, bytes);
    if (standIn)
        EncodeCp932(cp932, StandInText(cp932, utf8), bytes);
    return bytes;
}

void NameInCp932(const Cp932Converter& cp932, NewMember& m)
{
    m.ansi.clear();
    m.standIn.clear();
    for (const std::string& component : m.stored) {
        bool standIn;
        m.ansi.push_back(Cp932OrStandIn(cp932, component, standIn));
        m.standIn.push_back(standIn);
    }
}

std::string NamesInUse::Key(const std::vector<std::string>& exact, size_t i, std::string_view name)
{
    // The components before i and the name itself are folded together. Names in different exact
    // folders never collide, and names differing only in case in one folder do.
    std::vector<std::string> parts(exact.begin(), exact.begin() + static_cast<ptrdiff_t>(i));
    parts.emplace_back(name);
    return FoldCase(kUtf8, JoinComponents(parts));
}

const std::string* NamesInUse::FolderStandIn(const std::vector<std::string>& exact, size_t i) const
{
    auto it = folders_.find(Key(exact, i, exact[i]));
    return it == folders_.end() ? nullptr : &it->second;
}

void NamesInUse::SetFolderStandIn(const std::vector<std::string>& exact, size_t i, const std::string& ansi)
{
    folders_.emplace(Key(exact, i, exact[i]), ansi);
}

void NamesInUse::AddArchived(const Cp932Converter& cp932, const ArchivedMember& m)
{
    std::vector<std::string> exact = SplitIntoComponents(kUtf8, m.path);
    // Without exact names in the header, the 932 names are the exact ones;
    // with them, each 932 component is known as stored.
    bool both = m.ansi.size() == exact.size();
    for (size_t i = 0; i < exact.size(); ++i) {
        if (!both) {
            Take(Key(exact, i, exact[i]));
            continue;
        }
        Take(Key(exact, i, DecodeCp932(cp932, m.ansi[i])));
        // Every component but the last is a folder, and the last is one when the member itself is.
        bool folder = i + 1 < exact.size() || m.isFolder;
        if (folder && !FolderStandIn(exact, i))
            SetFolderStandIn(exact, i, m.ansi[i]);
    }
}

void MakeStandInsUnique(const Cp932Converter& cp932, NamesInUse& inUse, std::vector<NewMember>& added)
{
    for (const NewMember& m : added)
        for (size_t i = 0; i < m.stored.size(); ++i)
            if (!m.standIn[i])
                inUse.Take(NamesInUse::Key(m.stored, i, m.stored[i]));

    for (NewMember& m : added) {
        for (size_t i = 0; i < m.stored.size(); ++i) {
            if (!m.standIn[i])
                continue;
            bool folder = i + 1 < m.stored.size() || m.info.isFolder;
            if (folder) {
                if (const std::string* known = inUse.FolderStandIn(m.stored, i)) {
                    m.ansi[i] = *known;
                    continue;
                }
            }
            const std::string base = StandInText(cp932, m.stored[i]);
            std::string candidate = base;
            // The tries run base, base~2, base~3 and so on. Taken can report a false hit from a
            // hash collision, which only moves on to the next suffix.
            for (unsigned n = 2; inUse.Taken(NamesInUse::Key(m.stored, i, candidate)); ++n)
                candidate = WithSuffix(base, n);
            inUse.Take(NamesInUse::Key(m.stored, i, candidate));
            EncodeCp932(cp932, candidate, m.ansi[i]);
            if (folder)
                inUse.SetFolderStandIn(m.stored, i, m.ansi[i]);
        }
    }
}

}  // namespace lha
