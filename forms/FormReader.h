// The form description: a text that names every control of a form with its
// kind, parent, properties and handlers, in the shape Delphi's text form files
// have:
//
//     object FormMain: TFormMain
//       Caption = 'Sorvani Ver1.10'
//       OnCreate = FormCreate
//       object PageControl: TPageControl
//         Left = 0
//         ...
//       end
//     end
//
// A value is a number, a quoted text (UTF-8 in the file, Shift-JIS in the
// program; '' inside quotes is one quote), a name (of a control, a handler or
// a constant such as bsDialog), or a set [a, b]. Nesting gives the parent.
#pragma once

#include "Classes.h"

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class TWinControl;
class TForm;

struct TPropertyValue {
    enum class Kind { Number, Text, Name, Set };
    Kind kind = Kind::Number;
    long number = 0;
    std::string text;               // Text (converted to Shift-JIS) or Name
    std::vector<std::string> items; // Set

    int AsInt() const;
    bool AsBool() const;               // the names True and False
    const std::string& AsText() const;
    const std::string& AsName() const;
};

struct TObjectDescription {
    std::string name;
    std::string className;
    int line = 0;
    std::vector<std::pair<std::string, TPropertyValue>> properties;
    std::vector<TObjectDescription> children;
};

// The named constants the description uses for fonts.
int CharsetFromName(const std::string& name);    // SHIFTJIS_CHARSET, DEFAULT_CHARSET, ANSI_CHARSET
COLORREF ColorFromName(const std::string& name); // clWindowText (CLR_DEFAULT), clBlack

// Parses a form description; throws Exception naming the line on a syntax error.
TObjectDescription ParseFormDescription(const std::string& utf8Text);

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
