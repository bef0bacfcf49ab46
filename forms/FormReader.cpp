/*
 * Builds a form's controls from a description tree: the form is registered under the root's name,
 * children are made depth first, the binder's member names are checked against them, the form's
 * own properties are read last, then Loaded runs on every control. Property errors are rethrown
 * naming the object's line.
 */
#include "FormReader.h"

#include "Controls.h"
#include "SysUtils.h"

void TReader::Read(const TObjectDescription& root, const std::function<void(std::unique_ptr<TWinControl>)>& own)
{
    // Registered first, so a child bearing the form's name counts as a second control.
    controls_[root.name] = &form_;
    form_.Name = root.name;
    ReadChildren(form_, root, own);
    for (const auto& [name, assign] : binder_.fields_)
        if (!controls_.count(name))
            ThrowDescriptionError(root.line, "no control for the form's member " + name);
    ReadObject(form_, root);
    // Loaded runs once every control exists and has its properties, so names of other controls can
    // be resolved through FindControl; the map calls them in name order.
    for (const auto& [name, control] : controls_)
        control->Loaded(*this);
}

void TReader::ReadChildren(TWinControl& parent, const TObjectDescription& description,
                           const std::function<void(std::unique_ptr<TWinControl>)>& own)
{
    for (const TObjectDescription& child : description.children) {
        std::unique_ptr<TWinControl> control;
        for (const TControlKind& kind : kinds_)
            if (child.className == kind.className)
                control = kind.make();
        if (!control)
            ThrowDescriptionError(child.line, "unknown kind " + child.className);
        if (controls_.count(child.name))
            ThrowDescriptionError(child.line, "a second control named " + child.name);
        control->Name = child.name;
        parent.InsertControl(control.get());
        controls_[child.name] = control.get();
        auto field = binder_.fields_.find(child.name);
        if (field != binder_.fields_.end())
            field->second(control.get());
        // Taken before ownership moves to own, which leaves control empty.
        TWinControl& created = *control;
        own(std::move(control));
        ReadObject(created, child);
        ReadChildren(created, child, own);
    }
}

void TReader::ReadObject(TWinControl& control, const TObjectDescription& description)
{
    for (const auto& [name, value] : description.properties) {
        bool known;
        try {
            known = control.ReadProperty(name, value, *this);
        } catch (const Exception& e) {
            // The line is the object's, as the tree keeps no line per property.
            ThrowDescriptionError(description.line, control.Name + "." + name + ": " + e.Message());
        }
        // False means no such property or a refused value, as TForm refuses any BorderStyle but
        // bsDialog.
        if (!known)
            ThrowDescriptionError(description.line, control.Name + " has no property " + name + " of that value");
    }
}

TNotifyEvent TReader::Handler(const TPropertyValue& value) const
{
    auto handler = binder_.handlers_.find(value.AsName());
    if (handler == binder_.handlers_.end())
        throw Exception("no handler " + value.AsName());
    return handler->second;
}

TWinControl* TReader::FindControl(const std::string& name) const
{
    auto control = controls_.find(name);
    if (control == controls_.end())
        throw Exception("form description: no control " + name);
    return control->second;
}
