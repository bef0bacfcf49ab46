// The files page as a drop target: what the shell drops replaces the list and
// is archived at once into the archive of the settings.
#include "ui/MainForm.h"

#include "app/Globals.h"
#include "app/Reports.h"

#include <shellapi.h>

namespace {

// One dropped path in the program's code page, fetched at its full length. A
// character the code page cannot represent becomes '?', never a look-alike:
// '?' cannot occur in a real file name, so the archive step knows such a path
// and refuses it, where a best-fit look-alike would silently name another file
// and a '?' passed on would act as a wildcard.
std::string DroppedPath(HDROP drop, UINT index)
{
    UINT length = DragQueryFileW(drop, index, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length) + 1, L'\0');
    length = DragQueryFileW(drop, index, wide.data(), length + 1);
    if (length == 0)
        return std::string();
    int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(length), nullptr, 0,
                                   "?", nullptr);
    std::string path(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(length), path.data(), size, "?",
                        nullptr);
    return path;
}

bool IsUnrepresentable(const std::string& path)
{
    // No Shift-JIS trail byte is '?' (they start at 0x40), so this finds only
    // a real question mark.
    return path.find('?') != std::string::npos;
}

} // namespace

void TFormMain::HandleDroppedFiles(TMessage& Message)
{
    HDROP drop = reinterpret_cast<HDROP>(Message.WParam);
    UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    ListView_Files->Clear();
    for (UINT i = 0; i < count; ++i) {
        // A new item is always added at the end, and the list sorts itself once
        // the item has its text.
        int item = ListView_Files->Add();
        ListView_Files->SetItemText(item, DroppedPath(drop, i));
    }
    DragFinish(drop);
    ArchiveListedFiles();
}

void TFormMain::ArchiveListedFiles()
{
    ListView_Files->SetVisible(true);
    LoadSettings();

    // Item 0, the first path in the list's order, supplies the base directory.
    std::vector<std::string> paths;
    std::string unrepresentable;
    for (int i = 0; i < ListView_Files->Count(); ++i) {
        std::string path = ListView_Files->ItemText(i);
        if (IsUnrepresentable(path))
            unrepresentable += "\r\n" + path;
        paths.push_back(path);
    }

    if (!unrepresentable.empty()) {
        // Archiving the others would give an archive that looks complete but
        // is not; the old archive stays as it was.
        ShowArchiveFailure(Handle(), ArcFile,
                           "次のパスにはこのシステムの文字コードで表せない文字があります。"
                           "名前を変えてからドロップしてください。" +
                               unrepresentable);
    } else {
        ArchiveJobResult result = RunArchiveJob(Handle(), ArcFile, paths);
        if (!result.succeeded)
            ShowArchiveFailure(Handle(), ArcFile, result.message);
    }

    if (AutoExit == "ON")
        ExitRequested = 1;
}
