/*
 * Parses a form description into a tree of TObjectDescription: each trimmed line is an object
 * header, an end, or a name = value property whose value ParseValue classifies by its first
 * character. A stack of open objects gives each header and property its parent. Any malformed line
 * ends the parse through ThrowDescriptionError with its line number, and the TPropertyValue
 * accessors throw when a reader asks for the wrong kind.
 */
#include "FormDescription.h"

#include "SysUtils.h"
#include "common/Utf8.h"

#include <cctype>
#include <climits>
#include <sstream>
#include <string_view>

namespace {

std::string Trim(const std::string& text)
{
    // Carriage returns are trimmed too, so a file with CRLF endings reads the same; an all-blank
    // line becomes empty.
    size_t first = text.find_first_not_of(" \t\r");
    size_t last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

TPropertyValue ParseValue(const std::string& text, int line)
{
    TPropertyValue value;
    if (text.empty())
        ThrowDescriptionError(line, "a property without a value");
    // A doubled quote stands for one: 'it''s' gives it's. The loop stops at the first single
    // quote, which must be the last character.
    if (text[0] == '\'') {
        value.kind = TPropertyValue::Kind::Text;
        size_t i = 1;
        for (;; ++i) {
            if (i >= text.size())
                ThrowDescriptionError(line, "a text without its closing quote");
            if (text[i] == '\'') {
                if (i + 1 < text.size() && text[i + 1] == '\'') {
                    value.text += '\'';
                    ++i;
                    continue;
                }
                break;
            }
            value.text += text[i];
        }
        if (i + 1 != text.size())
            ThrowDescriptionError(line, "something after a text");
        if (!text::IsUtf8(value.text))
            ThrowDescriptionError(line, "not UTF-8");
    } else if (text[0] == '[') {
        value.kind = TPropertyValue::Kind::Set;
        if (text.back() != ']')
            ThrowDescriptionError(line, "a set without its closing bracket");
        // The brackets are stripped and the rest split on commas; items are trimmed and empty ones
        // dropped, so [] gives no items and [a,,b] gives a and b.
        std::stringstream items(text.substr(1, text.size() - 2));
        std::string item;
        while (std::getline(items, item, ','))
            if (!Trim(item).empty())
                value.items.push_back(Trim(item));
    } else if (text[0] == '-' || std::isdigit(static_cast<unsigned char>(text[0]))) {
        value.kind = TPropertyValue::Kind::Number;
        // Read wide and checked against int: a long has 32 bits on Windows and
        // 64 here, and a number must be refused alike on both, never cut.
        size_t used = 0;
        long long number = 0;
        try {
            number = std::stoll(text, &used);
        } catch (const std::exception&) {
            ThrowDescriptionError(line, "a bad number");
        }
        // Every character must be consumed: 12px stops after 2 of its 4 characters and is refused,
        // as is 3000000000 for exceeding INT_MAX. A lone - makes stoll throw, which is caught
        // above.
        if (used != text.size() || number < INT_MIN || number > INT_MAX)
            ThrowDescriptionError(line, "a bad number");
        value.number = static_cast<int>(number);
    } else {
        value.kind = TPropertyValue::Kind::Name;
        for (char c : text)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.')
                ThrowDescriptionError(line, "a bad name: " + text);
        value.text = text;
    }
    return value;
}

}  // namespace

void ThrowDescriptionError(int line, const std::string& what)
{
    throw Exception("フォームの定義の " + std::to_string(line) + " 行目: " + what);
}

int TPropertyValue::AsInt() const
{
    if (kind != Kind::Number)
        throw Exception("form description: a number expected");
    return number;
}

bool TPropertyValue::AsBool() const
{
    // Only the exact names True and False count; a number such as 1 throws.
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

TObjectDescription ParseFormDescription(const std::string& utf8Text)
{
    std::stringstream input(utf8Text);
    std::string raw;
    int line = 0;
    // Holds the objects not yet closed, innermost last. A child is only appended to the innermost
    // object, whose earlier children are all closed by then, so a reallocation of that children
    // vector moves nothing this stack still points to.
    std::vector<TObjectDescription*> open;
    TObjectDescription root;
    bool haveRoot = false;
    while (std::getline(input, raw)) {
        ++line;
        std::string text = Trim(raw);
        // On the first line only, these three leading bytes are removed before the line is read.
        if (line == 1 && text.rfind("\xEF\xBB\xBF", 0) == 0)
            text = Trim(text.substr(3));
        if (text.empty() || text.rfind("//", 0) == 0)
            continue;
        if (text.rfind("object ", 0) == 0) {
            size_t colon = text.find(':');
            if (colon == std::string::npos)
                ThrowDescriptionError(line, "object without a kind");
            TObjectDescription object;
            // The name lies between "object " and the first colon, the kind after it: object A: T
            // gives name A and kind T.
            object.name = Trim(text.substr(7, colon - 7));
            object.className = Trim(text.substr(colon + 1));
            object.line = line;
            if (open.empty()) {
                if (haveRoot)
                    ThrowDescriptionError(line, "a second form");
                root = std::move(object);
                haveRoot = true;
                open.push_back(&root);
            } else {
                open.back()->children.push_back(std::move(object));
                open.push_back(&open.back()->children.back());
            }
        } else if (text == "end") {
            if (open.empty())
                ThrowDescriptionError(line, "end without object");
            open.pop_back();
        } else {
            // The split is at the first equals sign, so a quoted value may itself contain one.
            size_t equals = text.find('=');
            if (equals == std::string::npos || open.empty())
                ThrowDescriptionError(line, "neither object, end nor property");
            open.back()->properties.emplace_back(Trim(text.substr(0, equals)),
                                                 ParseValue(Trim(text.substr(equals + 1)), line));
        }
    }
    // An empty text, or one with objects left open, fails here with the last line read, 0 for an
    // empty text.
    if (!haveRoot || !open.empty())
        ThrowDescriptionError(line, "the form is not closed with end");
    return root;
}
