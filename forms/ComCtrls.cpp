#include "ComCtrls.h"

#include "FormReader.h"
#include "SysUtils.h"
#include "common/Utf8.h"

#include <commctrl.h>

#include <algorithm>

// --- TPageControl: https://learn.microsoft.com/windows/win32/controls/tab-controls

TPageControl::TPageControl()
{
    TabStop = true;
}

int TPageControl::PageCount() const
{
    return static_cast<int>(Controls().size());
}

TTabSheet* TPageControl::Page(int index) const
{
    return index >= 0 && index < PageCount() ? dynamic_cast<TTabSheet*>(Controls()[static_cast<size_t>(index)])
                                             : nullptr;
}

int TTabSheet::PageIndex() const
{
    const auto& pages = Parent()->Controls();
    return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

bool TPageControl::ReadProperty(const std::string& name, const TPropertyValue& value, TReader& reader)
{
    if (name == "ActivePage")
        activePageName_ = value.AsName();
    else if (name == "OnChange")
        OnChange = reader.Handler(value);
    else
        return TWinControl::ReadProperty(name, value, reader);
    return true;
}

void TPageControl::Loaded(TReader& reader)
{
    for (int i = 0; i < PageCount(); ++i)
        if (!Page(i))
            throw Exception("form description: " + Name + " holds something other than pages");
    activePage_ = activePageName_.empty() ? Page(0) : dynamic_cast<TTabSheet*>(reader.FindControl(activePageName_));
    for (int i = 0; i < PageCount(); ++i)
        Page(i)->visible_ = Page(i) == activePage_;
}

void TPageControl::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.ClassName = WC_TABCONTROLW;
    // The pages are the tab control's children; the dialog manager looks into
    // them for access keys only through a control parent.
    params.Style |= WS_CLIPCHILDREN;
    params.ExStyle |= WS_EX_CONTROLPARENT;
}

void TPageControl::CreateWnd()
{
    for (int i = 0; i < PageCount(); ++i) {
        std::wstring caption = text::Wide(Page(i)->text_);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = caption.data();
        SendMessageW(Handle(), TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    if (activePage_)
        SendMessageW(Handle(), TCM_SETCURSEL, static_cast<WPARAM>(activePage_->PageIndex()), 0);
}

RECT TPageControl::DisplayRect()
{
    RECT area;
    GetClientRect(Handle(), &area);
    SendMessageW(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    return area;
}

void TPageControl::SetActivePage(TTabSheet* page)
{
    activePage_ = page;
    if (HandleAllocated() && page)
        SendMessageW(Handle(), TCM_SETCURSEL, static_cast<WPARAM>(page->PageIndex()), 0);
    ShowActivePage();
}

void TPageControl::ShowActivePage()
{
    bool focusOnHiddenPage = false;
    for (int i = 0; i < PageCount(); ++i) {
        TTabSheet* page = Page(i);
        if (page != activePage_ && page->ContainsFocus())
            focusOnHiddenPage = true;
    }
    if (activePage_)
        activePage_->SetVisible(true);
    for (int i = 0; i < PageCount(); ++i)
        if (Page(i) != activePage_)
            Page(i)->SetVisible(false);
    // Focus never stays on a control the user cannot see.
    if (focusOnHiddenPage && HandleAllocated())
        ::SetFocus(Handle());
}

void TPageControl::SelectNextPage(bool forward)
{
    int count = PageCount();
    if (count < 2 || !activePage_)
        return;
    int index = (activePage_->PageIndex() + (forward ? 1 : count - 1)) % count;
    SetActivePage(Page(index));
    if (OnChange)
        OnChange(this);
}

LRESULT TPageControl::Notify(const NMHDR& header)
{
    if (header.code == static_cast<UINT>(TCN_SELCHANGE)) {
        activePage_ = Page(static_cast<int>(SendMessageW(Handle(), TCM_GETCURSEL, 0, 0)));
        ShowActivePage();
        if (OnChange)
            OnChange(this);
    }
    return 0;
}

void TTabSheet::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.ClassName = kContainerClassName;
    params.Style |= WS_CLIPCHILDREN;
    params.ExStyle |= WS_EX_CONTROLPARENT;
    // A page fills its tab control's display area, whatever the design says.
    params.Bounds = static_cast<TPageControl*>(Parent())->DisplayRect();
}

// --- TListView: https://learn.microsoft.com/windows/win32/controls/list-view-controls-overview

TListView::TListView()
{
    TabStop = true;
}

bool TListView::ReadProperty(const std::string& name, const TPropertyValue& value, TReader& reader)
{
    if (name == "ViewStyle") {
        if (value.AsName() != "vsSmallIcon")
            return false;  // the only view the form uses
    } else if (name == "SortType") {
        const std::string& sort = value.AsName();
        if (sort != "stText" && sort != "stNone")
            return false;
        sortByText_ = sort == "stText";
    } else if (name == "ReadOnly")
        readOnly_ = value.AsBool();
    else if (name == "BorderStyle") {
        const std::string& border = value.AsName();
        if (border != "bsNone" && border != "bsSingle")
            return false;
        border_ = border == "bsSingle";
    } else if (name == "IconOptions.AutoArrange")
        autoArrange_ = value.AsBool();
    else if (name == "ColumnClick" || name == "ShowColumnHeaders") {
        if (value.AsBool())
            return false;  // a list without columns
    } else
        return TWinControl::ReadProperty(name, value, reader);
    return true;
}

void TListView::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.ClassName = WC_LISTVIEWW;
    params.Style |= LVS_SMALLICON | LVS_SHAREIMAGELISTS | LVS_NOCOLUMNHEADER | LVS_NOSORTHEADER | LVS_OWNERDATA;
    if (autoArrange_)
        params.Style |= LVS_AUTOARRANGE;
    if (!readOnly_)
        params.Style |= LVS_EDITLABELS;
    if (border_)
        params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TListView::CreateWnd()
{
    SendMessageW(Handle(), CCM_SETUNICODEFORMAT, TRUE, 0);
}

int TListView::Count() const
{
    return static_cast<int>(SendMessageW(const_cast<TListView*>(this)->Handle(), LVM_GETITEMCOUNT, 0, 0));
}

std::string TListView::ItemText(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < items_.size() ? items_[static_cast<size_t>(index)]
                                                                    : std::string();
}

void TListView::Clear()
{
    SetItems({});
}

void TListView::SetItems(std::vector<std::string> texts)
{
    if (sortByText_)
        SortByText(texts);
    items_ = std::move(texts);
    HWND list = Handle();
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    SendMessageW(list, LVM_SETITEMCOUNT, static_cast<WPARAM>(items_.size()), 0);
    InvalidateRect(list, nullptr, TRUE);
}

void TListView::SortByText(std::vector<std::string>& texts)
{
    // The system's string order is defined on UTF-16. Each text is converted
    // once, into one block that lives only while sorting (a UTF-8 text never
    // has fewer bytes than its UTF-16 form has units), rather than twice a
    // comparison: 100,000 paths take some 1.7 million comparisons.
    std::vector<size_t> order(texts.size());
    {
        size_t units = 0;
        for (const std::string& t : texts)
            units += t.size() + 1;
        std::wstring keys;
        keys.reserve(units);
        std::vector<size_t> start(texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            start[i] = keys.size();
            keys += text::Wide(texts[i]);
            keys += L'\0';
            order[i] = i;
        }
        // A merge sort stays within bounds whatever the comparison answers;
        // the locale's collation promises no strict weak order.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return lstrcmpW(keys.c_str() + start[a], keys.c_str() + start[b]) < 0;
        });
    }
    std::vector<std::string> sorted;
    sorted.reserve(texts.size());
    for (size_t i : order)
        sorted.push_back(std::move(texts[i]));
    texts = std::move(sorted);
}

// Typing in the list moves to the next item starting with what was typed,
// without regard to case, as the control does with items of its own.
int TListView::FindItem(const LVFINDINFOW& find, int start) const
{
    if (!(find.flags & (LVFI_STRING | LVFI_PARTIAL)) || !find.psz)
        return -1;
    std::wstring prefix = find.psz;
    bool whole = !(find.flags & LVFI_PARTIAL);
    int count = static_cast<int>(items_.size());
    for (int n = 0; n < count; ++n) {
        int i = start + n;
        if (i >= count) {
            if (!(find.flags & LVFI_WRAP))
                break;
            i -= count;
        }
        std::wstring text = text::Wide(items_[static_cast<size_t>(i)]);
        if ((whole ? text.size() == prefix.size() : text.size() >= prefix.size()) &&
            CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text.c_str(), static_cast<int>(prefix.size()),
                           prefix.c_str(), static_cast<int>(prefix.size())) == CSTR_EQUAL)
            return i;
    }
    return -1;
}

LRESULT TListView::Notify(const NMHDR& header)
{
    // Only the wide notifications come: the list is a Unicode window and
    // CreateWnd tells it to notify in Unicode.
    switch (header.code) {
    case LVN_GETDISPINFOW: {
        // The control asks only for the items it shows; each is converted
        // from the list's UTF-8 when asked, so the list keeps one text a path.
        const LVITEMW& item = reinterpret_cast<const NMLVDISPINFOW&>(header).item;
        if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0)
            lstrcpynW(item.pszText, text::Wide(ItemText(item.iItem)).c_str(), item.cchTextMax);
        return 0;
    }
    case LVN_ODFINDITEMW: {
        const auto& find = reinterpret_cast<const NMLVFINDITEMW&>(header);
        return FindItem(find.lvfi, find.iStart);
    }
    default: return 0;
    }
}
