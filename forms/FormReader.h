// Building a form's controls from its parsed description (FormDescription.h):
// every object of the description becomes a control of its kind under its
// parent, takes its properties and is handed to the form's member of its
// name; references between controls are resolved once all of them exist.
//
// The reader knows controls only as TWinControl: the kinds a description may
// name are passed in by the form, which sits above every control class.
#pragma once

#include "Classes.h"
#include "FormDescription.h"

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

class TWinControl;

// A kind of control a description may name, and how to make one.
struct TControlKind {
    const char* className;
    std::unique_ptr<TWinControl> (*make)();
};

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
    TReader(TWinControl& form, TFormBinder& binder, std::span<const TControlKind> kinds)
        : form_(form), binder_(binder), kinds_(kinds)
    {
    }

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

    TWinControl& form_;
    TFormBinder& binder_;
    std::span<const TControlKind> kinds_;
    std::map<std::string, TWinControl*> controls_;
};
