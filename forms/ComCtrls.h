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

// A list of texts without columns or pictures, in the small-icon view.
class TListView : public TWinControl {
public:
    TListView();

    int Count() const;
    std::string ItemText(int index) const;
    void Clear();
    // Adds an item with an empty text at the end; returns its index.
    int Add();
    // Sets an item's text; a list sorted by text then sorts itself again, so the
    // item may move.
    void SetItemText(int index, const std::string& text);

    bool ReadProperty(const std::string& name, const TPropertyValue& value, TReader& reader) override;

protected:
    void CreateParams(TCreateParams& params) override;

private:
    void Sort();

    bool sortByText_ = false;
    bool readOnly_ = false;
    bool border_ = true;
    bool autoArrange_ = false;
};
