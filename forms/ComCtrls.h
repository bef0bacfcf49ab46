// The tab control with its pages, and the list view: wrappers of the common
// controls' SysTabControl32 and SysListView32.
#pragma once

#include "Controls.h"

class TTabSheet;

// The pages are children of the tab control, each filling its display area;
// only the active one is visible.
class TPageControl : public TWinControl {
public:
    TPageControl();

    // Raised when the user picks a page (a click on its tab, the arrow keys on
    // the tabs, or Ctrl+Tab); never when code sets the active page.
    TNotifyEvent OnChange;

    TTabSheet* ActivePage() const { return activePage_; }
    // Brings the page to the front without raising OnChange.
    void SetActivePage(TTabSheet* page);
    // Ctrl+Tab: the next page (or the previous one), raising OnChange.
    void SelectNextPage(bool forward);
    int PageCount() const;
    TTabSheet* Page(int index) const;
    // Where the pages go: the client area less the tabs and the frame.
    RECT DisplayRect();

    bool ReadProperty(const std::string& name, const TPropertyValue& value, TReader& reader) override;
    void Loaded(TReader& reader) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    LRESULT Notify(const NMHDR& header) override;

private:
    void ShowActivePage();

    TTabSheet* activePage_ = nullptr;
    std::string activePageName_;
};

class TTabSheet : public TWinControl {
public:
    friend class TPageControl;
    int PageIndex() const;

protected:
    void CreateParams(TCreateParams& params) override;
};

// A list of texts without columns or pictures, in the small-icon view. The
// control is virtual (LVS_OWNERDATA): it keeps the number of items and their
// states, and asks for a text when it shows or is asked for one, so the texts
// live here. A list of thousands of paths then costs the control nothing per
// item, where an item of its own costs Wine's list about 3.5 KB and the
// control's time to insert it.
class TListView : public TWinControl {
public:
    TListView();

    int Count() const;
    std::string ItemText(int index) const;
    // Every item's text in the list's order, without a copy: a list of a
    // drop may hold 100,000 paths. Valid until the items are next set.
    const std::vector<std::string>& Items() const { return items_; }
    void Clear();
    // Replaces every item with one per text. A list sorted by text shows them
    // in the system's string order (lstrcmpW): the texts are sorted once here.
    void SetItems(std::vector<std::string> texts);

    bool ReadProperty(const std::string& name, const TPropertyValue& value, TReader& reader) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    LRESULT Notify(const NMHDR& header) override;

private:
    static void SortByText(std::vector<std::string>& texts);
    int FindItem(const LVFINDINFOW& find, int start) const;

    // UTF-8, in the list's order. Kept in UTF-8 rather than UTF-16: the job
    // reads these very texts, and most of a path is ASCII, one byte a
    // character here against two.
    std::vector<std::string> items_;
    bool sortByText_ = false;
    bool readOnly_ = false;
    bool border_ = true;
    bool autoArrange_ = false;
};
