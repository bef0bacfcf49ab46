// Building a form's controls from its parsed description (FormDescription.h).
#pragma once

#include "Classes.h"
#include "FormDescription.h"

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class TWinControl;
class TForm;

// The conversion the program applies to the description's texts (see
// TTextConverter): UTF-8 to Shift-JIS, the code page of every text of the
// program. A character Shift-JIS lacks is an error of the description, never
// a silent replacement.
std::string FormTextFromUtf8(const std::string& utf8);

// The named constants the description uses for fonts.
int CharsetFromName(const std::string& name);    // SHIFTJIS_CHARSET, DEFAULT_CHARSET, ANSI_CHARSET
COLORREF ColorFromName(const std::string& name); // clWindowText (CLR_DEFAULT), clBlack

// What the derived form offers the description: its control members by name
// (assigned when the control is created, checked for the right kind) and its
// handlers by name.
class TFormBinder {
public:
    template <class T>
    void Field(const std::string& name, T*& member)
    {
        fields_[name] = [&member, name](TWinControl* control) {
            member = dynamic_cast<T*>(control);
            if (!member)
                throw std::logic_error("form description: " + name + " is not of the member's kind");
        };
    }
    void Handler(const std::string& name, TNotifyEvent handler) { handlers_[name] = std::move(handler); }

private:
    friend class TReader;
    std::map<std::string, std::function<void(TWinControl*)>> fields_;
    std::map<std::string, TNotifyEvent> handlers_;
};

// Builds a form's controls from its description.
class TReader {
public:
    TReader(TForm& form, TFormBinder& binder) : form_(form), binder_(binder) {}

    // Creates the children of the description's root under the form, reads
    // the form's own properties, and calls Loaded on everything. The created
    // controls are handed to `own`.
    void Read(const TObjectDescription& root, const std::function<void(std::unique_ptr<TWinControl>)>& own);

    TNotifyEvent Handler(const TPropertyValue& value) const;
    // A control of the form by name; throws when there is none.
    TWinControl* FindControl(const std::string& name) const;

private:
    void ReadObject(TWinControl& control, const TObjectDescription& description);
    void ReadChildren(TWinControl& parent, const TObjectDescription& description,
                      const std::function<void(std::unique_ptr<TWinControl>)>& own);

    TForm& form_;
    TFormBinder& binder_;
    std::map<std::string, TWinControl*> controls_;
};
