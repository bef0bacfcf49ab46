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
// A value is a number, a quoted text (UTF-8, in the file as in the program;
// '' inside quotes is one quote), a name (of a control, a handler or a
// constant such as bsDialog), or a set [a, b]. Nesting gives the parent.
//
// This part only reads the text into a tree; making controls from it is
// FormReader's. No platform call, so the parser is tested natively.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct TPropertyValue {
    enum class Kind { Number, Text, Name, Set };
    Kind kind = Kind::Number;
    int number = 0;
    std::string text;                // Text (UTF-8) or Name
    std::vector<std::string> items;  // Set

    // Each throws Exception when the value is of another kind.
    int AsInt() const;
    bool AsBool() const;  // the names True and False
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

// Parses a form description; throws Exception naming the line on an error,
// among them a quoted text that is not UTF-8: it reaches the window as
// UTF-16, where a replacement character would show in place of the caption's.
TObjectDescription ParseFormDescription(const std::string& utf8Text);

// The error of a description at a line, as the user sees it.
[[noreturn]] void ThrowDescriptionError(int line, const std::string& what);
