// The files page as a drop target: what the shell drops replaces the list and
// is archived at once into the archive of the settings.
#include "ui/MainForm.h"

#include "common/PathSplit.h"
#include "common/Utf8.h"
#include "ui/Reports.h"

#include <shellapi.h>
#include <shlobj.h>

#include <string_view>

namespace {

// Every dropped path, in the order of the drop, read from the block the
// handle holds (DROPFILES, then the paths one after another, each ending in
// a zero, a second zero after the last). Asking DragQueryFile for path i
// walks past the i paths before it, which makes a drop of n paths cost n^2;
// one walk reads them all. The shell drops UTF-16, which holds every name
// exactly; an ANSI block (from an older program) is read in the ANSI code
// page.
std::vector<std::string> DroppedPaths(HDROP drop)
{
    std::vector<std::string> paths;
    const auto* header = static_cast<const DROPFILES*>(GlobalLock(drop));
    if (!header)
        return paths;
    const char* files = reinterpret_cast<const char*>(header) + header->pFiles;
    if (header->fWide) {
        for (const auto* p = reinterpret_cast<const wchar_t*>(files); *p;) {
            std::wstring_view wide(p);
            paths.push_back(text::FromWide(wide));
            p += wide.size() + 1;
        }
    } else {
        for (const char* p = files; *p;) {
            std::string_view ansi(p);
            paths.push_back(text::SystemAnsiCodePage().ToUtf8(ansi));
            p += ansi.size() + 1;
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
