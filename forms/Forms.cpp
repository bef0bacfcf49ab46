#include "Forms.h"

#include "Buttons.h"
#include "ComCtrls.h"
#include "CommandLine.h"
#include "FileCtrl.h"
#include "FormReader.h"
#include "StdCtrls.h"
#include "common/PathSplit.h"
#include "common/Utf8.h"

#include <commctrl.h>

#include <algorithm>

namespace {

TApplication application;

constexpr const wchar_t* kFormClass = L"TForm";
constexpr const wchar_t* kContainerClass = kContainerClassName;
constexpr const wchar_t* kApplicationClass = L"TApplication";
constexpr const wchar_t* kMainIcon = L"MAINICON";

// Registered wide, so that the windows of these classes are Unicode windows:
// their text and the notifications of their children come in UTF-16.
void RegisterWindowClasses()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);

    windowClass.lpszClassName = kContainerClass;
    RegisterClassW(&windowClass);

    windowClass.hIcon = LoadIconW(instance, kMainIcon);
    windowClass.lpszClassName = kFormClass;
    RegisterClassW(&windowClass);
    windowClass.lpszClassName = kApplicationClass;
    RegisterClassW(&windowClass);
}

template <class T>
std::unique_ptr<TWinControl> Make()
{
    return std::make_unique<T>();
}

// The kinds of control a form description may name.
const TControlKind kControlKinds[] = {
    {"TPageControl", &Make<TPageControl>},     {"TTabSheet", &Make<TTabSheet>},
    {"TScrollBox", &Make<TScrollBox>},         {"TLabel", &Make<TLabel>},
    {"TListView", &Make<TListView>},           {"TEdit", &Make<TEdit>},
    {"TCheckBox", &Make<TCheckBox>},           {"TBitBtn", &Make<TBitBtn>},
    {"TDriveComboBox", &Make<TDriveComboBox>}, {"TDirectoryListBox", &Make<TDirectoryListBox>},
};

}  // namespace

TApplication* Application = &application;

// --- TForm -------------------------------------------------------------------

TForm::TForm(std::string descriptionName) : descriptionName_(std::move(descriptionName))
{
    font_ = TFont{"ＭＳ Ｐゴシック", 12, SHIFTJIS_CHARSET, CLR_DEFAULT};
    parentFont_ = false;
    visible_ = false;
}

TForm::~TForm() = default;

void TForm::Create()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HRSRC resource =
        FindResourceW(instance, text::Wide(descriptionName_).c_str(), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    HGLOBAL loaded = resource ? LoadResource(instance, resource) : nullptr;
    const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (!bytes)
        throw Exception("フォームの定義 " + descriptionName_ + " が見つかりません");
    TObjectDescription description = ParseFormDescription(std::string(bytes, SizeofResource(instance, resource)));

    TFormBinder binder;
    Bind(binder);
    TReader reader(*this, binder, kControlKinds);
    reader.Read(description,
                [this](std::unique_ptr<TWinControl> control) { components_.push_back(std::move(control)); });

    if (OnCreate) {
        try {
            OnCreate(this);
        } catch (...) {
            Application->HandleException();
        }
    }
}

bool TForm::ReadProperty(const std::string& name, const TPropertyValue& value, TReader& reader)
{
    if (name == "ClientWidth")
        clientWidth_ = value.AsInt();
    else if (name == "ClientHeight")
        clientHeight_ = value.AsInt();
    else if (name == "BorderStyle") {
        if (value.AsName() != "bsDialog")
            return false;  // the only frame this layer makes
    } else if (name == "BorderIcons") {
        if (value.items != std::vector<std::string>{"biSystemMenu"})
            return false;
    } else if (name == "PixelsPerInch") {
        if (value.AsInt() != 96)
            return false;  // the design unit of every place and size
    } else if (name == "OnCreate")
        OnCreate = reader.Handler(value);
    else if (name == "OnActivate")
        OnActivate = reader.Handler(value);
    else
        return TWinControl::ReadProperty(name, value, reader);
    return true;
}

void TForm::CreateParams(TCreateParams& params)
{
    params.ClassName = kFormClass;
    // A dialog frame: fixed size, caption and close button, no minimise or maximise box.
    params.Style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    params.ExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;
    params.Parent = Application->Handle();
    RECT frame{0, 0, Scale(clientWidth_), Scale(clientHeight_)};
    AdjustWindowRectEx(&frame, params.Style, FALSE, params.ExStyle);
    // The design position is a place on the screen, not a size: it is not scaled.
    params.Bounds = {left_, top_, left_ + frame.right - frame.left, top_ + frame.bottom - frame.top};
}

void TForm::CreateWnd()
{
    HICON icon = LoadIconW(GetModuleHandleW(nullptr), kMainIcon);
    SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

void TForm::Show()
{
    ShowWindow(Handle(), SW_SHOW);
    visible_ = true;
}

void TForm::Close()
{
    if (HandleAllocated())
        PostMessageW(Handle(), WM_CLOSE, 0, 0);
}

LRESULT TForm::DefaultButtonId()
{
    // A focused push button takes Enter itself; otherwise the default button,
    // when the user can see and use it.
    auto usable = [](TBitBtn* button) {
        return button->HandleAllocated() && IsWindowVisible(button->Handle()) && IsWindowEnabled(button->Handle());
    };
    TBitBtn* chosen = nullptr;
    for (const auto& component : components_) {
        auto* button = dynamic_cast<TBitBtn*>(component.get());
        if (!button || !usable(button))
            continue;
        if (button->Focused())
            return MAKELONG(GetDlgCtrlID(button->Handle()), DC_HASDEFID);
        if (button->Default() && !chosen)
            chosen = button;
    }
    return chosen ? MAKELONG(GetDlgCtrlID(chosen->Handle()), DC_HASDEFID) : 0;
}

void TForm::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_ACTIVATE:
        if (LOWORD(message.WParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(Handle(), focus))
                lastFocus_ = focus;
        } else {
            // A top-level window that is not a dialog gets the focus itself;
            // hand it on to the control that had it, or to the first one.
            if (lastFocus_ && IsWindow(lastFocus_) && IsChild(Handle(), lastFocus_) && IsWindowVisible(lastFocus_))
                ::SetFocus(lastFocus_);
            else
                SelectNextControl(true);
            if (!activated_) {
                activated_ = true;
                if (OnActivate)
                    OnActivate(this);
            }
        }
        message.Result = 0;
        return;
    case DM_GETDEFID: message.Result = DefaultButtonId(); return;
    case WM_DESTROY:
        if (Application->MainForm() == this)
            PostQuitMessage(0);
        break;
    default: break;
    }
    TWinControl::WndProc(message);
}

bool TForm::PreTranslateMessage(const MSG& message)
{
    if (message.message != WM_KEYDOWN || message.wParam != VK_TAB || !HandleAllocated())
        return false;
    if (message.hwnd != Handle() && !IsChild(Handle(), message.hwnd))
        return false;
    if (GetKeyState(VK_MENU) < 0)
        return false;
    bool backward = GetKeyState(VK_SHIFT) < 0;
    if (GetKeyState(VK_CONTROL) < 0) {
        // The common tab control does not switch pages on Ctrl+Tab by itself.
        for (const auto& component : components_) {
            auto* pages = dynamic_cast<TPageControl*>(component.get());
            if (pages && pages->ContainsFocus()) {
                pages->SelectNextPage(!backward);
                return true;
            }
        }
        return false;
    }
    LRESULT wants = SendMessageW(message.hwnd, WM_GETDLGCODE, message.wParam, reinterpret_cast<LPARAM>(&message));
    if (wants & (DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))
        return false;
    SelectNextControl(!backward);
    return true;
}

void TForm::SelectNextControl(bool forward)
{
    // The Tab cycle follows each parent's tab order, depth first, over the
    // controls that are tab stops and can be reached now (visible, enabled).
    std::vector<TWinControl*> cycle;
    auto collect = [&cycle](auto& self, TWinControl* parent) -> void {
        std::vector<TWinControl*> children = parent->Controls();
        std::stable_sort(children.begin(), children.end(), TWinControl::TabOrderLess);
        for (TWinControl* child : children) {
            if (!child->HandleAllocated() || !IsWindowVisible(child->Handle()) || !IsWindowEnabled(child->Handle()))
                continue;
            if (child->TabStop)
                cycle.push_back(child);
            self(self, child);
        }
    };
    collect(collect, this);
    if (cycle.empty())
        return;
    HWND focus = GetFocus();
    // The control with the focus, or the innermost one holding it (the focus
    // may sit in a control's own child, such as a combo box's edit); a page
    // control holds every control of its pages, so look from the end.
    auto holder = std::find_if(cycle.rbegin(), cycle.rend(), [focus](TWinControl* control) {
        return control->Handle() == focus || IsChild(control->Handle(), focus);
    });
    auto current = holder == cycle.rend() ? cycle.end() : std::prev(holder.base());
    size_t index;
    if (current == cycle.end())
        index = forward ? 0 : cycle.size() - 1;
    else {
        size_t at = static_cast<size_t>(current - cycle.begin());
        index = forward ? (at + 1) % cycle.size() : (at + cycle.size() - 1) % cycle.size();
    }
    HWND target = cycle[index]->Handle();
    ::SetFocus(target);
    if (SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessageW(target, EM_SETSEL, 0, -1);
}

// --- TApplication -------------------------------------------------------------

TApplication::TApplication()
{
    ApplicationHandleException = [] { Application->HandleException(); };
}

void TApplication::Initialize()
{
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    RegisterWindowClasses();
}

HWND TApplication::Handle()
{
    if (!handle_) {
        // Hidden for its whole life: it owns the main form and the exception display.
        handle_ = CreateWindowExW(0, kApplicationClass, text::Wide(Title).c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                  0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!handle_)
            throw Exception("アプリケーションのウィンドウを作成できません (" + std::to_string(GetLastError()) + ")");
    }
    return handle_;
}

void TApplication::AddForm(TForm* form)
{
    forms_.emplace_back(form);
    if (!mainForm_)
        mainForm_ = form;
}

void TApplication::Run()
{
    if (!mainForm_)
        return;
    if (ShowMainForm)
        mainForm_->Show();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Keys the form handles itself (Ctrl+Tab changes the page) run event
        // handlers here, outside any window procedure: what they throw is
        // shown like any handler's, and the loop goes on.
        bool handled = false;
        try {
            handled = mainForm_->PreTranslateMessage(message);
        } catch (...) {
            HandleException();
            handled = true;
        }
        if (handled)
            continue;
        if (mainForm_->HandleAllocated() && IsDialogMessageW(mainForm_->Handle(), &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void TApplication::ShowException(const Exception& exception)
{
    std::string text = exception.Message();
    if (!text.empty() && text.back() != '.')
        text += '.';
    // Modal for the whole program, as the main form is not the box's owner.
    HWND form = mainForm_ && mainForm_->HandleAllocated() ? mainForm_->Handle() : nullptr;
    bool reenable = form && IsWindowEnabled(form);
    if (reenable)
        EnableWindow(form, FALSE);
    // The failure shown may be that no window can be made at all: the box
    // then goes without its owner rather than the process ending on a second
    // exception.
    HWND owner = nullptr;
    try {
        owner = Handle();
    } catch (const Exception&) {
    }
    MessageBoxW(owner, text::Wide(text).c_str(), text::Wide(Title).c_str(), MB_OK | MB_ICONSTOP);
    if (reenable) {
        EnableWindow(form, TRUE);
        SetActiveWindow(form);
    }
}

void TApplication::HandleException()
{
    try {
        throw;
    } catch (const Exception& exception) {
        ShowException(exception);
    } catch (const std::exception& exception) {
        ShowException(Exception(exception.what()));
    } catch (...) {
        // Callers run inside window procedures; nothing may leave them.
        ShowException(Exception("不明な例外が発生しました"));
    }
}

std::string TApplication::ExeName() const
{
    // A full buffer means the path was cut: grow until it fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            throw Exception("実行ファイルの場所を取得できません (" + std::to_string(GetLastError()) + ")");
        if (length < path.size()) {
            path.resize(length);
            return text::FromWide(path);
        }
        path.resize(path.size() * 2);
    }
}

int ParamCount()
{
    auto arguments = SplitCommandLine(text::FromWide(GetCommandLineW()));
    return arguments.empty() ? 0 : static_cast<int>(arguments.size()) - 1;
}

std::string ParamStr(int index)
{
    if (index == 0)
        return Application->ExeName();
    auto arguments = SplitCommandLine(text::FromWide(GetCommandLineW()));
    return index > 0 && static_cast<size_t>(index) < arguments.size() ? arguments[static_cast<size_t>(index)] : "";
}

// --- TScrollBox ----------------------------------------------------------------

void TScrollBox::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.ClassName = kContainerClass;
    params.Style |= WS_CLIPCHILDREN;
    params.ExStyle |= WS_EX_CLIENTEDGE | WS_EX_CONTROLPARENT;
}
