#include "FormReader.h"

#include "Buttons.h"
#include "ComCtrls.h"
#include "FileCtrl.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "SysUtils.h"

#include <cctype>
#include <sstream>

namespace {

[[noreturn]] void Fail(int line, const std::string& what)
{
    throw Exception("フォームの定義の " + std::to_string(line) + " 行目: " + what);
}

// Texts are written in UTF-8 in the description and used in Shift-JIS, the
// code page of every text of the program. A character Shift-JIS lacks is an
// error of the description, never a silent replacement.
std::string ToShiftJis(const std::string& utf8, int line)
{
    if (utf8.empty())
        return utf8;
    int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                         nullptr, 0);
    if (wideLength <= 0)
        Fail(line, "not UTF-8");
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), wideLength);
    BOOL usedDefault = FALSE;
    int length = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, nullptr, 0, nullptr,
                                     &usedDefault);
    if (length <= 0 || usedDefault)
        Fail(line, "a character outside Shift-JIS");
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, text.data(), length, nullptr, nullptr);
    return text;
}

std::string Trim(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\r");
    size_t last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

TPropertyValue ParseValue(const std::string& text, int line)
{
    TPropertyValue value;
    if (text.empty())
        Fail(line, "a property without a value");
    if (text[0] == '\'') {
        value.kind = TPropertyValue::Kind::Text;
        std::string utf8;
        size_t i = 1;
        for (;; ++i) {
            if (i >= text.size())
                Fail(line, "a text without its closing quote");
            if (text[i] == '\'') {
                if (i + 1 < text.size() && text[i + 1] == '\'') {
                    utf8 += '\'';
                    ++i;
                    continue;
                }
                break;
            }
            utf8 += text[i];
        }
        if (i + 1 != text.size())
            Fail(line, "something after a text");
        value.text = ToShiftJis(utf8, line);
    } else if (text[0] == '[') {
        value.kind = TPropertyValue::Kind::Set;
        if (text.back() != ']')
            Fail(line, "a set without its closing bracket");
        std::stringstream items(text.substr(1, text.size() - 2));
        std::string item;
        while (std::getline(items, item, ','))
            if (!Trim(item).empty())
                value.items.push_back(Trim(item));
    } else if (text[0] == '-' || std::isdigit(static_cast<unsigned char>(text[0]))) {
        value.kind = TPropertyValue::Kind::Number;
        size_t used = 0;
        try {
            value.number = std::stol(text, &used);
        } catch (const std::exception&) {
            Fail(line, "a bad number");
        }
        if (used != text.size())
            Fail(line, "a bad number");
    } else {
        value.kind = TPropertyValue::Kind::Name;
        for (char c : text)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.')
                Fail(line, "a bad name: " + text);
        value.text = text;
    }
    return value;
}

using Factory = std::unique_ptr<TWinControl> (*)();

template <class T>
std::unique_ptr<TWinControl> Make()
{
    return std::make_unique<T>();
}

// The kinds of control a description may name.
const std::pair<const char*, Factory> kControlKinds[] = {
    {"TPageControl", &Make<TPageControl>},         {"TTabSheet", &Make<TTabSheet>},
    {"TScrollBox", &Make<TScrollBox>},             {"TLabel", &Make<TLabel>},
    {"TListView", &Make<TListView>},               {"TEdit", &Make<TEdit>},
    {"TCheckBox", &Make<TCheckBox>},               {"TBitBtn", &Make<TBitBtn>},
    {"TDriveComboBox", &Make<TDriveComboBox>},     {"TDirectoryListBox", &Make<TDirectoryListBox>},
};

} // namespace

int TPropertyValue::AsInt() const
{
    if (kind != Kind::Number)
        throw Exception("form description: a number expected");
    return static_cast<int>(number);
}

bool TPropertyValue::AsBool() const
{
    if (kind == Kind::Name && (text == "True" || text == "False"))
        return text == "True";
    throw Exception("form description: True or False expected");
}

const std::string& TPropertyValue::AsText() const
{
    if (kind != Kind::Text)
        throw Exception("form description: a quoted text expected");
    return text;
}

const std::string& TPropertyValue::AsName() const
{
    if (kind != Kind::Name)
        throw Exception("form description: a name expected");
    return text;
}

int CharsetFromName(const std::string& name)
{
    if (name == "SHIFTJIS_CHARSET")
        return SHIFTJIS_CHARSET;
    if (name == "DEFAULT_CHARSET")
        return DEFAULT_CHARSET;
    if (name == "ANSI_CHARSET")
        return ANSI_CHARSET;
    throw Exception("form description: unknown character set " + name);
}

COLORREF ColorFromName(const std::string& name)
{
    if (name == "clWindowText")
        return CLR_DEFAULT;
    if (name == "clBlack")
        return RGB(0, 0, 0);
    throw Exception("form description: unknown colour " + name);
}

TObjectDescription ParseFormDescription(const std::string& utf8Text)
{
    std::stringstream input(utf8Text);
    std::string raw;
    int line = 0;
    std::vector<TObjectDescription*> open;
    TObjectDescription root;
    bool haveRoot = false;
    while (std::getline(input, raw)) {
        ++line;
        std::string text = Trim(raw);
        if (line == 1 && text.rfind("\xEF\xBB\xBF", 0) == 0)
            text = Trim(text.substr(3));
        if (text.empty() || text.rfind("//", 0) == 0)
            continue;
        if (text.rfind("object ", 0) == 0) {
            size_t colon = text.find(':');
            if (colon == std::string::npos)
                Fail(line, "object without a kind");
            TObjectDescription object;
            object.name = Trim(text.substr(7, colon - 7));
            object.className = Trim(text.substr(colon + 1));
            object.line = line;
            if (open.empty()) {
                if (haveRoot)
                    Fail(line, "a second form");
                root = std::move(object);
                haveRoot = true;
                open.push_back(&root);
            } else {
                open.back()->children.push_back(std::move(object));
                open.push_back(&open.back()->children.back());
            }
        } else if (text == "end") {
            if (open.empty())
                Fail(line, "end without object");
            open.pop_back();
        } else {
            size_t equals = text.find('=');
            if (equals == std::string::npos || open.empty())
                Fail(line, "neither object, end nor property");
            open.back()->properties.emplace_back(Trim(text.substr(0, equals)),
                                                 ParseValue(Trim(text.substr(equals + 1)), line));
        }
    }
    if (!haveRoot || !open.empty())
        Fail(line, "the form is not closed with end");
    return root;
}

void TReader::Read(const TObjectDescription& root, const std::function<void(std::unique_ptr<TWinControl>)>& own)
{
    controls_[root.name] = &form_;
    form_.Name = root.name;
    ReadChildren(form_, root, own);
    for (const auto& [name, assign] : binder_.fields_)
        if (!controls_.count(name))
            Fail(root.line, "no control for the form's member " + name);
    ReadObject(form_, root);
    for (const auto& [name, control] : controls_)
        control->Loaded(*this);
}

void TReader::ReadChildren(TWinControl& parent, const TObjectDescription& description,
                           const std::function<void(std::unique_ptr<TWinControl>)>& own)
{
    for (const TObjectDescription& child : description.children) {
        std::unique_ptr<TWinControl> control;
        for (const auto& [kind, make] : kControlKinds)
            if (child.className == kind)
                control = make();
        if (!control)
            Fail(child.line, "unknown kind " + child.className);
        if (controls_.count(child.name))
            Fail(child.line, "a second control named " + child.name);
        control->Name = child.name;
        parent.InsertControl(control.get());
        controls_[child.name] = control.get();
        auto field = binder_.fields_.find(child.name);
        if (field != binder_.fields_.end())
            field->second(control.get());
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
            Fail(description.line, control.Name + "." + name + ": " + e.Message());
        }
        if (!known)
            Fail(description.line, control.Name + " has no property " + name + " of that value");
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
