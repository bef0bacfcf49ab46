/*
 * A drive box and a directory list that browse folders by changing the process's current
 * directory. The box lists each logical drive, with its lowercase letter as item data. Picking a
 * drive sends that letter to the linked list. The list's SetDirectory enters the folder and reads
 * the resulting current directory back. It then updates the linked label, moves the box to the new
 * drive, refills itself and raises OnChange. The links are named in the form description and
 * resolved in Loaded; the list is owner-drawn, with each item's data holding its depth for the
 * indent.
 */
#include "FileCtrl.h"

#include "FormReader.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "common/LongPath.h"
#include "common/PathSplit.h"
#include "common/Utf8.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// The item data of the directory list: how deep the entry sits, counting the
// drive's root as 0.
int LevelOf(HWND list, int index)
{
    // Fill stored the level with each item; DrawItem indents by it.
    return static_cast<int>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

std::string CurrentDirectory()
{
    // The size asked for first includes the terminating zero; a longer
    // directory set in between is asked for again.
    std::wstring directory;
    DWORD needed = GetCurrentDirectoryW(0, nullptr);
    for (;;) {
        directory.assign(needed, L'\0');
        DWORD length = GetCurrentDirectoryW(needed, directory.data());
        if (length < needed) {
            directory.resize(length);
            return text::FromWide(directory);
        }
        needed = length;
    }
}

// The text of a list box item.
std::wstring WideItemText(HWND list, int index)
{
    // Room for the reported length plus the zero that LB_GETTEXT writes; LB_ERR (-1) from
    // LB_GETTEXT leaves an empty string.
    std::wstring text(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0)) + 1, L'\0');
    auto length = SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(std::max<LRESULT>(length, 0)));
    return text;
}

std::string ItemText(HWND list, int index)
{
    return text::FromWide(WideItemText(list, index));
}

// The system's order of names, without regard to case.
bool NameLess(const std::wstring& a, const std::wstring& b)
{
    return lstrcmpiW(a.c_str(), b.c_str()) < 0;
}

}  // namespace

// --- TDriveComboBox: https://learn.microsoft.com/windows/win32/controls/combo-boxes

TDriveComboBox::TDriveComboBox()
{
    TabStop = true;
}

bool TDriveComboBox::ReadProperty(const std::string& name, const TPropertyValue& value, TReader& reader)
{
    // Only the name is kept: the list may be read later, so it is found in Loaded.
    if (name == "DirList")
        dirListName_ = value.AsName();
    else
        return TWinControl::ReadProperty(name, value, reader);
    return true;
}

void TDriveComboBox::Loaded(TReader& reader)
{
    if (dirListName_.empty())
        return;
    // A name that leads to a control of another class makes the cast null, and reading the form
    // fails.
    dirList_ = dynamic_cast<TDirectoryListBox*>(reader.FindControl(dirListName_));
    if (!dirList_)
        throw Exception("form description: " + dirListName_ + " is not a directory list");
    // Registers this box with the list, whose SetDirectory moves a linked box to each new drive.
    dirList_->SetDriveCombo(this);
    // The list's first character is its drive letter; without a window yet, SetDrive only records
    // it.
    if (!dirList_->Directory().empty())
        SetDrive(dirList_->Directory()[0]);
}

void TDriveComboBox::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.ClassName = WC_COMBOBOXW;
    // No CBS_SORT: the items stay in the order FillDrives adds them, by letter.
    params.Style |= CBS_DROPDOWNLIST | WS_VSCROLL;
    // The height of a combo box window includes its drop-down list.
    params.Bounds.bottom = params.Bounds.top + Scale(200);
}

void TDriveComboBox::CreateWnd()
{
    // Make the closed box exactly as high as the design says. What the field
    // height means differs between systems (Wine adds 2 to the value set but
    // not to the value read), so first learn what setting the current value does.
    auto fieldHeight = [this] {
        return static_cast<int>(SendMessageW(Handle(), CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    };
    int before = fieldHeight();
    SendMessageW(Handle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), before);
    int offset = fieldHeight() - before;
    RECT box;
    GetWindowRect(Handle(), &box);
    // Example: the field reads 16 and becomes 18 once set to 16 (offset 2), the window is 22 high,
    // and the design asks for 21. Then wanted is 18 + 21 − 22 − 2 = 15, which the system makes 17,
    // so the window shrinks by one to 21. A result of zero or less leaves the field alone.
    int wanted = fieldHeight() + Scale(height_) - (box.bottom - box.top) - offset;
    if (wanted > 0)
        SendMessageW(Handle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), wanted);
    FillDrives();
}

void TDriveComboBox::FillDrives()
{
    // Emptied first, so a second fill does not add every drive twice.
    SendMessageW(Handle(), CB_RESETCONTENT, 0, 0);
    DWORD drives = GetLogicalDrives();
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        // Bit 0 is A: a mask of binary 1100 gives c and d only.
        if (!(drives & (1u << (letter - 'a'))))
            continue;
        std::wstring root{static_cast<wchar_t>(letter), L':', L'\\'};
        std::wstring text{static_cast<wchar_t>(letter), L':'};
        // Asking a removable drive for its name would wait for the medium.
        UINT type = GetDriveTypeW(root.c_str());
        // Left empty for other drive types, a failed query or an unnamed volume, so such drives
        // show the letter alone.
        wchar_t volume[MAX_PATH + 1] = L"";
        if (type == DRIVE_FIXED || type == DRIVE_RAMDISK || type == DRIVE_REMOTE) {
            if (GetVolumeInformationW(root.c_str(), volume, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0) &&
                volume[0])
                text += std::wstring(L" ") + volume;
        }
        auto index = SendMessageW(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // The item data is the lowercase letter, which SetDrive and CommandNotify compare against.
        SendMessageW(Handle(), CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(letter));
    }
    // A drive recorded before the window existed, such as by Loaded, is selected now.
    if (drive_)
        SetDrive(drive_);
}

void TDriveComboBox::SetDrive(char letter)
{
    // Lowercased to match the item data: 'C' becomes 'c'; anything outside A–Z is kept as given.
    drive_ = letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
    if (!HandleAllocated())
        return;
    auto count = static_cast<int>(SendMessageW(Handle(), CB_GETCOUNT, 0, 0));
    // A letter that matches no item leaves the selection as it was.
    for (int i = 0; i < count; ++i)
        if (static_cast<char>(SendMessageW(Handle(), CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == drive_)
            SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

void TDriveComboBox::CommandNotify(WORD code)
{
    if (code != CBN_SELCHANGE)
        return;
    auto index = SendMessageW(Handle(), CB_GETCURSEL, 0, 0);
    // CB_ERR (-1): no item is selected.
    if (index < 0)
        return;
    char chosen = static_cast<char>(SendMessageW(Handle(), CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    if (!dirList_) {
        drive_ = chosen;
        return;
    }
    try {
        dirList_->SetDrive(chosen);
    } catch (...) {
        // A drive that cannot be entered: the box goes back to the list's drive.
        SetDrive(dirList_->Directory().empty() ? drive_ : dirList_->Directory()[0]);
        // Rethrown so that the parent's window procedure, which reached this through its
        // reflection, reports the error.
        throw;
    }
}

// --- TDirectoryListBox: https://learn.microsoft.com/windows/win32/controls/list-boxes

TDirectoryListBox::TDirectoryListBox()
{
    TabStop = true;
    // The list starts at the process's current folder, so it shows one without any property.
    directory_ = CurrentDirectory();
}

bool TDirectoryListBox::ReadProperty(const std::string& name, const TPropertyValue& value, TReader& reader)
{
    if (name == "DirLabel")
        dirLabelName_ = value.AsName();
    else if (name == "ItemHeight")
        itemHeight_ = value.AsInt();
    else if (name == "OnChange")
        OnChange = reader.Handler(value);
    else
        return TWinControl::ReadProperty(name, value, reader);
    return true;
}

void TDirectoryListBox::Loaded(TReader& reader)
{
    if (!dirLabelName_.empty()) {
        dirLabel_ = dynamic_cast<TLabel*>(reader.FindControl(dirLabelName_));
        if (!dirLabel_)
            throw Exception("form description: " + dirLabelName_ + " is not a label");
        dirLabel_->SetText(directory_);
    }
    // Set only if the box's Loaded ran first and linked itself; otherwise the box's own Loaded
    // takes the list's drive.
    if (driveCombo_ && !directory_.empty())
        driveCombo_->SetDrive(directory_[0]);
}

void TDirectoryListBox::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.ClassName = WC_LISTBOXW;
    // Owner-drawn, so the parent sends WM_DRAWITEM, which is reflected to WndProc. LBS_HASSTRINGS
    // keeps the texts for LB_GETTEXT. Without LBS_SORT the items keep Fill's order, which
    // PathOfItem's indices rely on.
    params.Style |= LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL;
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TDirectoryListBox::CreateWnd()
{
    // With LBS_OWNERDRAWFIXED one height serves every item, given in design pixels and scaled.
    SendMessageW(Handle(), LB_SETITEMHEIGHT, 0, Scale(itemHeight_));
    Fill();
}

void TDirectoryListBox::SetDrive(char letter)
{
    // The drive's own current folder, as the system keeps one per drive.
    std::string drive{letter, ':'};
    std::string path = ExpandFileName(drive);
    // An empty expansion falls back to the root: 'd' gives d:\.
    SetDirectory(path.empty() ? drive + "\\" : path);
}

void TDirectoryListBox::SetDirectory(const std::string& directory)
{
    std::wstring wide = text::Wide(directory);
    // Case is ignored, so the same folder in another case neither reenters, refills nor raises
    // OnChange; an empty argument does nothing.
    if (directory.empty() || lstrcmpiW(wide.c_str(), text::Wide(directory_).c_str()) == 0)
        return;
    // On failure this throws before the list, the label or the box is touched.
    if (!SetCurrentDirectoryW(wide.c_str()))
        throw EInOutError(GetLastError());
    // Read back from the system rather than taken from the argument, so a relative path or a bare
    // drive is stored as the system resolved it.
    directory_ = path::WithoutTrailingSeparatorExceptRoot(CurrentDirectory());
    if (dirLabel_)
        dirLabel_->SetText(directory_);
    if (driveCombo_)
        driveCombo_->SetDrive(directory_[0]);
    // Without a window, CreateWnd fills the list when it is made.
    if (HandleAllocated())
        Fill();
    if (OnChange)
        OnChange(this);
}

void TDirectoryListBox::Fill()
{
    HWND list = Handle();
    // Drawing is held off while the list is rebuilt; turning it back on does not repaint, hence
    // the InvalidateRect.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    auto add = [list](const std::wstring& name, size_t level) {
        auto index = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(level));
    };
    std::vector<std::string> folders = path::FoldersFromRoot(directory_);
    // Ancestors at levels 0, 1, ..., the last of them the current folder, which is selected at the
    // end.
    for (size_t level = 0; level < folders.size(); ++level)
        add(text::Wide(folders[level]), level);
    ancestorCount_ = static_cast<int>(folders.size());

    // The names stay in UTF-16 from the search to the list: nothing of the
    // program reads them before the user opens one.
    std::vector<std::wstring> subfolders;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(path::WideForFileFunctions(path::InFolder(directory_, "*")).c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring_view name = found.cFileName;
            bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            bool hidden = (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
            // Files, hidden folders and the . and .. entries are left out.
            if (folder && !hidden && name != L"." && name != L"..")
                subfolders.emplace_back(name);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    // Sorted here because the list box does not sort.
    std::sort(subfolders.begin(), subfolders.end(), NameLess);
    for (const std::wstring& name : subfolders)
        add(name, folders.size());
    // Selects the current folder; with no ancestors the index is -1, which clears the selection.
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(ancestorCount_ - 1), 0);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

std::string TDirectoryListBox::PathOfItem(int index) const
{
    // Handle() is not const and may create the window.
    HWND list = const_cast<TDirectoryListBox*>(this)->Handle();
    // Ancestors name the path down to themselves; a subfolder sits in the current folder.
    int last = index < ancestorCount_ ? index : ancestorCount_ - 1;
    std::string folder;
    for (int i = 0; i <= last; ++i)
        folder = path::InFolder(folder, ItemText(list, i));
    if (index >= ancestorCount_)
        folder = path::InFolder(folder, ItemText(list, index));
    return folder;
}

void TDirectoryListBox::OpenSelected()
{
    // LB_ERR (-1) when nothing is selected: nothing opens.
    auto index = static_cast<int>(SendMessageW(Handle(), LB_GETCURSEL, 0, 0));
    if (index >= 0)
        SetDirectory(PathOfItem(index));
}

void TDirectoryListBox::CommandNotify(WORD code)
{
    if (code == LBN_DBLCLK)
        OpenSelected();
}

void TDirectoryListBox::DrawItem(const DRAWITEMSTRUCT& item)
{
    // An itemID of -1 comes with an empty list; there is no item to draw.
    if (item.itemID == static_cast<UINT>(-1))
        return;
    HDC dc = item.hDC;
    RECT area = item.rcItem;
    FillRect(dc, &area, GetSysColorBrush(COLOR_WINDOW));
    int level = LevelOf(item.hwndItem, static_cast<int>(item.itemID));
    // Indented by depth: at 96 dpi, level 2 starts 2 + 2×8 = 18 pixels in.
    int x = area.left + Scale(2) + level * Scale(8);
    int middle = (area.top + area.bottom) / 2;

    // A small folder: open for the current folder's ancestors, closed for the subfolders.
    bool open = static_cast<int>(item.itemID) < ancestorCount_;
    HBRUSH body = CreateSolidBrush(open ? RGB(255, 255, 128) : RGB(224, 192, 64));
    // A tab 6 by 2 above a 14 by 8 body, centred on the row's middle.
    RECT tab{x, middle - Scale(5), x + Scale(6), middle - Scale(3)};
    RECT folder{x, middle - Scale(3), x + Scale(14), middle + Scale(5)};
    FillRect(dc, &tab, body);
    FillRect(dc, &folder, body);
    FrameRect(dc, &folder, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    DeleteObject(body);

    std::wstring text = WideItemText(item.hwndItem, static_cast<int>(item.itemID));
    RECT textArea{x + Scale(18), area.top, area.right, area.bottom};
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    // The highlight spans the text plus 4 pixels, cut at the row's end.
    textArea.right = std::min<LONG>(area.right, textArea.left + extent.cx + Scale(4));
    bool selected = (item.itemState & ODS_SELECTED) != 0;
    FillRect(dc, &textArea, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT inner{textArea.left + Scale(2), textArea.top, textArea.right, textArea.bottom};
    // DT_NOPREFIX: an & in a folder name is drawn rather than taken as an access-key mark.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &inner, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (item.itemState & ODS_FOCUS)
        DrawFocusRect(dc, &textArea);
}

void TDirectoryListBox::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case kReflected + WM_DRAWITEM:
        DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam));
        // Nonzero, so the parent's reflection takes it as handled and skips its default.
        message.Result = TRUE;
        return;
    case WM_GETDLGCODE: {
        // Enter opens the selected folder instead of pressing the default button.
        DefaultHandler(message);
        // lParam holds the pending message and may be null.
        const auto* pending = reinterpret_cast<const MSG*>(message.LParam);
        if (pending && pending->message == WM_KEYDOWN && pending->wParam == VK_RETURN)
            message.Result |= DLGC_WANTMESSAGE;
        return;
    }
    case WM_KEYDOWN:
        if (message.WParam == VK_RETURN) {
            // Consumed: the list box's own procedure never sees this Enter.
            OpenSelected();
            return;
        }
        break;
    case WM_CHAR:
        // The character that follows the Enter key-down is swallowed as well.
        if (message.WParam == '\r')
            return;
        break;
    default: break;
    }
    // Everything else goes to the base, which reflects children's messages and ends in the list
    // box's procedure.
    TWinControl::WndProc(message);
}
