// The files page as a drop target: what the shell drops replaces the list and
// is archived at once into the archive of the settings.
#include "ui/MainForm.h"

#include "common/PathSplit.h"
#include "common/Utf8.h"
#include "ui/Reports.h"

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <string_view>

namespace {

// Every dropped path, in the order of the drop, read from the block the
// handle holds (DROPFILES, then the paths one after another, each ending in
// a zero, a second zero after the last). Asking DragQueryFile for path i
// walks past the i paths before it, which makes a drop of n paths cost n^2;
// one walk reads them all. The shell drops UTF-16, which holds every name
// exactly; an ANSI block (from an older program) is read in the ANSI code
// page. Any program can post a drop, so the block is read only within its
// own size: one whose offsets or zeros do not fit is taken as no drop at all.
template <class Char>
bool ReadList(const char* begin, const char* end, std::vector<std::basic_string_view<Char>>& list)
{
    const auto* p = reinterpret_cast<const Char*>(begin);
    const auto* last = p + (end - begin) / sizeof(Char);
    while (p < last && *p) {
        const Char* zero = std::find(p, last, Char{});
        if (zero == last)
            return false;
        list.emplace_back(p, static_cast<size_t>(zero - p));
        p = zero + 1;
    }
    return p < last;
}

// How far the block may be read: its allocation's size, or, for a block that
// is not a global allocation of this process (Wine hands a drop posted by
// another process over as plain memory), the end of the readable region it
// lies in.
size_t ReadableSize(HDROP drop, const void* block)
{
    if (SIZE_T size = GlobalSize(drop))
        return size;
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(block, &region, sizeof region) != sizeof region || region.State != MEM_COMMIT ||
        (region.Protect & (PAGE_NOACCESS | PAGE_GUARD | PAGE_EXECUTE)) != 0)
        return 0;
    return static_cast<size_t>(static_cast<const char*>(region.BaseAddress) + region.RegionSize -
                               static_cast<const char*>(block));
}

std::vector<std::string> DroppedPaths(HDROP drop)
{
    std::vector<std::string> paths;
    const auto* header = static_cast<const DROPFILES*>(GlobalLock(drop));
    if (!header)
        return paths;
    const size_t size = ReadableSize(drop, header);
    if (size >= sizeof(DROPFILES) && header->pFiles >= sizeof(DROPFILES) && header->pFiles < size) {
        const char* block = reinterpret_cast<const char*>(header);
        const char* files = block + header->pFiles;
        if (header->fWide) {
            std::vector<std::wstring_view> wide;
            if (header->pFiles % sizeof(wchar_t) == 0 && ReadList(files, block + size, wide))
                for (std::wstring_view name : wide)
                    paths.push_back(text::FromWide(name));
        } else {
            std::vector<std::string_view> ansi;
            if (ReadList(files, block + size, ansi))
                for (std::string_view name : ansi)
                    paths.push_back(text::SystemAnsiCodePage().ToUtf8(name));
        }
    }
    GlobalUnlock(drop);
    return paths;
}

}  // namespace

void TFormMain::HandleDroppedFiles(TMessage& Message)
{
    HDROP drop = reinterpret_cast<HDROP>(Message.WParam);
    std::vector<std::string> paths = DroppedPaths(drop);
    DragFinish(drop);
    // The list sorts them by text.
    ListView_Files->SetItems(std::move(paths));
    ArchiveListedFiles();
}

void TFormMain::ArchiveListedFiles()
{
    ListView_Files->SetVisible(true);
    LoadSettings();

    // The job reads the list's own texts, in the list's order (its base is
    // the folder they all have in common): the window takes no drop while it
    // runs, so they stay as they are.
    const std::vector<std::string>& paths = ListView_Files->Items();
    // No file name holds '?' or '*'. In a drop one can only stand for a
    // character the sender's code page lacked (an ANSI block), and passed on
    // it would act as a wildcard and name other files.
    std::string unrepresentable;
    for (const std::string& path : paths)
        if (path::HasWildcard(path))
            unrepresentable += "\r\n" + path;

    if (!unrepresentable.empty()) {
        // Archiving the others would give an archive that looks complete but
        // is not; the old archive stays as it was.
        ShowArchiveFailure(Handle(), settings_.arcFile,
                           "次のパスにはこのシステムの文字コードで表せない文字があります。"
                           "名前を変えてからドロップしてください。" +
                               unrepresentable);
    } else {
        ArchiveJobResult result = ArchiveWithProgressWindow(Handle(), paths);
        // A drop that worked says nothing, unless a dropped path was gone by
        // the time the job looked for it: the archive lacks it, and the user
        // must not think otherwise.
        if (!result.succeeded)
            ShowArchiveFailure(Handle(), settings_.arcFile, result.message, result.notice);
        else if (!result.notice.empty())
            ShowArchiveCreated(Handle(), settings_.arcFile, result.notice);
    }

    if (settings_.exitAfterDrop)
        exitRequested_ = true;
}
