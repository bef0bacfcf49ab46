// The application object and the form, as the program's entry point and its
// form class use them.
#pragma once

#include "Controls.h"
#include "SysUtils.h"

#include <memory>
#include <string>
#include <vector>

class TFormBinder;

// The form: a top-level window with a dialog frame, built from its form
// description (an RCDATA resource named after the form's class) when the
// application creates it.
class TForm : public TWinControl {
public:
    explicit TForm(std::string descriptionName);
    ~TForm() override;

    TNotifyEvent OnCreate;
    TNotifyEvent OnActivate;

    // Closes the window like its close button does; for the main form this ends
    // the application's message loop.
    void Close();
    void Show();

    // Handles the keys a form handles for its controls before normal dispatch:
    // Tab and Shift+Tab in tab order, Ctrl+Tab on a page control. True when the
    // message was used.
    bool PreTranslateMessage(const MSG& message);

    // Reads the form description, creates every control and raises OnCreate.
    void Create();

    void WndProc(TMessage& message) override;
    bool ReadProperty(const std::string& name, const TPropertyValue& value, TReader& reader) override;

protected:
    // The derived form names its control members and handlers here, so that
    // the form description can refer to them.
    virtual void Bind(TFormBinder& binder) = 0;
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;

private:
    void SelectNextControl(bool forward);
    LRESULT DefaultButtonId();

    std::string descriptionName_;
    std::vector<std::unique_ptr<TWinControl>> components_;
    TNotifyEvent* onCreateFromDescription_ = nullptr;
    int clientWidth_ = 0, clientHeight_ = 0;
    bool activated_ = false;
    HWND lastFocus_ = nullptr;
};

// The application: its hidden window (the owner of the main form and of the
// exception display), the message loop and the exception display.
class TApplication : public TObject {
public:
    // Installs the exception display for the window procedures of the layer.
    TApplication();

    std::string Title;
    bool ShowMainForm = true;

    void Initialize();
    // Makes the form and assigns it before its OnCreate runs, so handlers can
    // use the global that holds it.
    template <class T>
    void CreateForm(T*& reference)
    {
        T* form = new T();
        reference = form;
        AddForm(form);
        form->Create();
    }
    // Shows the main form (unless ShowMainForm is false) and runs the message
    // loop until the main form is closed.
    void Run();
    // The exception's text followed by a full stop, captioned with Title, stop icon.
    void ShowException(const Exception& exception);
    // Shows whatever is being thrown; call inside a catch block.
    void HandleException();
    // Full path of the executable.
    std::string ExeName() const;
    HWND Handle();
    TForm* MainForm() const { return mainForm_; }

private:
    void AddForm(TForm* form);

    HWND handle_ = nullptr;
    TForm* mainForm_ = nullptr;
    std::vector<std::unique_ptr<TForm>> forms_;
};

extern TApplication* Application;

// The arguments of the process as the platform's argument access gives them:
// split at blanks and control characters; a stretch in double quotes keeps its
// blanks and loses its quotes; no escape character. ParamStr(0) is the
// executable's full path.
int ParamCount();
std::string ParamStr(int index);

// A container with a sunken border that its children fill; the files page's
// scroll box. It scrolls nothing: its only child fits it.
class TScrollBox : public TWinControl {
protected:
    void CreateParams(TCreateParams& params) override;
};
