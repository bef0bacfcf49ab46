/*
 * Tests ParseFormDescription, which turns a form description into a tree of TObjectDescription.
 * Such a description is made of nested object/end blocks with "name = value" lines, and each
 * property is kept as a typed TPropertyValue. One test reads the real main form from
 * MAIN_FORM_PATH and walks its tree; table-driven tests cover each value kind and each error
 * message, which must name the line where the fault was found. Find, Property and ChildNames read
 * the tree, while ErrorOf and ErrorAt give the two strings that each error test compares.
 */
#include "forms/FormDescription.h"
#include "forms/SysUtils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Kind = TPropertyValue::Kind;
using Items = std::vector<std::string>;

// Gives the message of the Exception that parsing throws, or "no error" when the description
// parses, so that it compares unequal to every expected message. Exceptions of any other type are
// not caught and fail the test.
std::string ErrorOf(const std::string& description)
{
    try {
        ParseFormDescription(description);
    } catch (const Exception& e) {
        return e.Message();
    }
    return "no error";
}

std::string ErrorAt(int line, const std::string& what)
{
    return "フォームの定義の " + std::to_string(line) + " 行目: " + what;
}

// Depth-first search that checks the object before its children, the root included. If two objects
// share a name, the first one met wins; if none has it, the result is nullptr.
const TObjectDescription* Find(const TObjectDescription& object, const std::string& name)
{
    if (object.name == name)
        return &object;
    for (const TObjectDescription& child : object.children)
        if (const TObjectDescription* found = Find(child, name))
            return found;
    return nullptr;
}

// Linear search through the ordered property pairs that returns the first match. Dotted names such
// as "Font.Name" are looked up as one key, as the parser stores them. A missing property throws
// std::runtime_error rather than Exception, so it surfaces as an unexpected exception.
const TPropertyValue& Property(const TObjectDescription& object, const std::string& name)
{
    for (const auto& [key, value] : object.properties)
        if (key == name)
            return value;
    throw std::runtime_error(object.name + " has no property " + name);
}

// Each child becomes "name: className", so one comparison checks the children's names, classes and
// order together.
std::vector<std::string> ChildNames(const TObjectDescription& object)
{
    std::vector<std::string> names;
    for (const TObjectDescription& child : object.children)
        names.push_back(child.name + ": " + child.className);
    return names;
}

TEST(FormDescription, TheMainFormParsesIntoItsControlsAndTexts)
{
    // Opened in binary mode so the bytes reach the parser unchanged; line ends and any byte order
    // mark are the parser's to handle.
    std::ifstream file(MAIN_FORM_PATH, std::ios::binary);
    ASSERT_TRUE(file) << MAIN_FORM_PATH;
    std::stringstream text;
    text << file.rdbuf();
    TObjectDescription form = ParseFormDescription(text.str());

    EXPECT_EQ(form.name, "FormMain");
    EXPECT_EQ(form.className, "TFormMain");
    EXPECT_EQ(Property(form, "Caption").AsText(), "Sorvani Ver1.10");
    EXPECT_EQ(Property(form, "Font.Name").AsText(), "ＭＳ Ｐゴシック");
    EXPECT_EQ(Property(form, "Font.Height").AsInt(), -12);
    EXPECT_EQ(Property(form, "BorderStyle").AsName(), "bsDialog");
    EXPECT_EQ(Property(form, "BorderIcons").items, Items{"biSystemMenu"});
    EXPECT_EQ(Property(form, "Font.Style").kind, Kind::Set);
    // An empty set is still of kind Set, with no items.
    EXPECT_EQ(Property(form, "Font.Style").items, Items{});
    EXPECT_EQ(Property(form, "OnCreate").AsName(), "FormCreate");

    // ASSERT rather than EXPECT, so that children[0] below is only indexed when it exists.
    ASSERT_EQ(ChildNames(form), Items{"PageControl: TPageControl"});
    const TObjectDescription& pages = form.children[0];
    EXPECT_EQ(Property(pages, "ActivePage").AsName(), "TabSheet_Files");
    ASSERT_EQ(ChildNames(pages), (Items{"TabSheet_Files: TTabSheet", "TabSheet_Set: TTabSheet"}));
    EXPECT_EQ(Property(pages.children[0], "Caption").AsText(), "圧縮ファイル");
    EXPECT_EQ(Property(pages.children[1], "Caption").AsText(), "  設定  ");
    EXPECT_EQ(ChildNames(pages.children[0]), Items{"ScrollBox1: TScrollBox"});
    EXPECT_EQ(ChildNames(pages.children[0].children[0]), (Items{"LBL_message: TLabel", "ListView_Files: TListView"}));
    EXPECT_EQ(
        ChildNames(pages.children[1]),
        (Items{"LBL_DIR_NAME: TLabel", "Label1: TLabel", "CB_EXIT: TCheckBox", "DriveComboBox: TDriveComboBox",
               "DirectoryListBox: TDirectoryListBox", "Edit_FileName: TEdit", "BTN_OK: TBitBtn", "BTN_EXIT: TBitBtn"}));

    const TObjectDescription* edit = Find(form, "Edit_FileName");
    ASSERT_NE(edit, nullptr);
    // The C++ literal holds single backslashes: a text keeps them as written, with no escape
    // meaning.
    EXPECT_EQ(Property(*edit, "Text").AsText(), "c:\\windows\\ﾃﾞｽｸﾄｯﾌﾟ\\ArcFile.lzh");
    const TObjectDescription* button = Find(form, "BTN_OK");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(Property(*button, "Caption").AsText(), "OK(&S)");
    // AsBool reads the name True, as the last test of this file shows.
    EXPECT_TRUE(Property(*button, "Default").AsBool());
    const TObjectDescription* list = Find(form, "ListView_Files");
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(Property(*list, "Visible").AsBool());
    EXPECT_TRUE(Property(*list, "IconOptions.AutoArrange").AsBool());
}

// One value and what it must parse to. The test compares all four result fields for every case, so
// number must stay 0 for non-numbers, text empty for sets, and items empty for everything that is
// not a set.
struct ValueCase {
    const char* value;
    Kind kind;
    int number;
    const char* text;
    Items items;
};

// Every kind of value the form description uses, and the edges of each.
const ValueCase kValueCases[] = {
    {"233", Kind::Number, 233, "", {}},
    {"0", Kind::Number, 0, "", {}},
    {"-12", Kind::Number, -12, "", {}},
    {"2147483647", Kind::Number, 2147483647, "", {}},
    {"-2147483648", Kind::Number, -2147483647 - 1, "", {}},
    {"'Sorvani Ver1.10'", Kind::Text, 0, "Sorvani Ver1.10", {}},
    {"''", Kind::Text, 0, "", {}},
    {"'It''s'", Kind::Text, 0, "It's", {}},
    {"''''", Kind::Text, 0, "'", {}},
    {"'a = b // c'", Kind::Text, 0, "a = b // c", {}},
    {"'  設定  '", Kind::Text, 0, "  設定  ", {}},
    {"'c:\\windows\\'", Kind::Text, 0, "c:\\windows\\", {}},
    // Characters code page 932 lacks, and the replacement character itself:
    // a text comes out byte for byte as written.
    {"'café 10〜20 1−2 😀 폴더 简 \uFFFD'", Kind::Text, 0, "café 10〜20 1−2 😀 폴더 简 \uFFFD", {}},
    {"bsDialog", Kind::Name, 0, "bsDialog", {}},
    {"TabSheet_Files", Kind::Name, 0, "TabSheet_Files", {}},
    {"True", Kind::Name, 0, "True", {}},
    {"[biSystemMenu]", Kind::Set, 0, "", {"biSystemMenu"}},
    {"[]", Kind::Set, 0, "", {}},
    {"[biSystemMenu, biMinimize,biMaximize ]", Kind::Set, 0, "", {"biSystemMenu", "biMinimize", "biMaximize"}},
    {"[ a , , b ]", Kind::Set, 0, "", {"a", "b"}},
};

// Googletest finds this PrintTo through argument-dependent lookup and uses it to show the raw
// value in a failing parameter's output.
void PrintTo(const ValueCase& c, std::ostream* out)
{
    *out << c.value;
}

class FormValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(FormValueTest, ReadsTheValueOfItsKind)
{
    const ValueCase& c = GetParam();
    // Wraps the value in a one-object form. The two blanks after it check that trailing blanks are
    // not taken into the value.
    TObjectDescription form = ParseFormDescription(std::string("object F: TF\n  Property = ") + c.value + "  \nend\n");
    // ASSERT so that properties[0] is only read when it exists.
    ASSERT_EQ(form.properties.size(), 1u);
    const auto& [name, value] = form.properties[0];
    EXPECT_EQ(name, "Property");
    EXPECT_EQ(value.kind, c.kind);
    EXPECT_EQ(value.number, c.number);
    EXPECT_EQ(value.text, c.text);
    EXPECT_EQ(value.items, c.items);
}

INSTANTIATE_TEST_SUITE_P(Values, FormValueTest, ::testing::ValuesIn(kValueCases));

struct ErrorCase {
    const char* description;
    // The line where the parser reports the fault; it is 0 for an empty description, which has no
    // lines at all.
    int line;
    const char* what;
};

const ErrorCase kErrorCases[] = {
    {"object F: TF\n  Caption = 'open\nend\n", 2, "a text without its closing quote"},
    {"object F: TF\n  Caption = 'It''\nend\n", 2, "a text without its closing quote"},
    {"object F: TF\n  Caption = 'a' b\nend\n", 2, "something after a text"},
    {"object F: TF\n  Left =\nend\n", 2, "a property without a value"},
    {"object F: TF\n\n  Left = 12x\nend\n", 3, "a bad number"},
    {"object F: TF\n  Left = -\nend\n", 2, "a bad number"},
    {"object F: TF\n  Left = 0x10\nend\n", 2, "a bad number"},
    // Beyond an int: refused, never cut to fit.
    {"object F: TF\n  Left = 2147483648\nend\n", 2, "a bad number"},
    {"object F: TF\n  Left = -2147483649\nend\n", 2, "a bad number"},
    {"object F: TF\n  Left = 99999999999999999999\nend\n", 2, "a bad number"},
    {"object F: TF\n  Kind = bk-OK\nend\n", 2, "a bad name: bk-OK"},
    {"object F: TF\n  BorderIcons = [biSystemMenu\nend\n", 2, "a set without its closing bracket"},
    {"object F\nend\n", 1, "object without a kind"},
    {"object F: TF\n  object B TBitBtn\n  end\nend\n", 2, "object without a kind"},
    {"object F: TF\n  Left 12\nend\n", 2, "neither object, end nor property"},
    {"Left = 12\nobject F: TF\nend\n", 1, "neither object, end nor property"},
    {"object F: TF\nend\nLeft = 12\n", 3, "neither object, end nor property"},
    {"end\n", 1, "end without object"},
    {"object F: TF\nend\nend\n", 3, "end without object"},
    {"object F: TF\nend\nobject G: TG\nend\n", 3, "a second form"},
    {"object F: TF\n  object B: TBitBtn\n  end\n", 3, "the form is not closed with end"},
    {"// only a comment\n\n", 2, "the form is not closed with end"},
    {"", 0, "the form is not closed with end"},
    // A text must be UTF-8: Shift-JIS bytes (設定), a stray continuation
    // byte, a sequence cut short, an overlong '/', a surrogate, a code point
    // beyond U+10FFFF.
    {"object F: TF\n  Caption = '\x90\xDD\x92\xE8'\nend\n", 2, "not UTF-8"},
    {"object F: TF\n  Tag = 1\n  Caption = 'a\x80'\nend\n", 3, "not UTF-8"},
    {"object F: TF\n  Caption = '\xE8\xA8'\nend\n", 2, "not UTF-8"},
    {"object F: TF\n  Caption = '\xC0\xAF'\nend\n", 2, "not UTF-8"},
    {"object F: TF\n  Caption = '\xED\xA0\x80'\nend\n", 2, "not UTF-8"},
    {"object F: TF\n  Caption = '\xF4\x90\x80\x80'\nend\n", 2, "not UTF-8"},
};

void PrintTo(const ErrorCase& c, std::ostream* out)
{
    *out << c.description;
}

class FormErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(FormErrorTest, NamesTheLineAndWhatIsWrong)
{
    const ErrorCase& c = GetParam();
    // The whole message is compared, so both the line number and the wording must match.
    EXPECT_EQ(ErrorOf(c.description), ErrorAt(c.line, c.what)) << c.description;
}

INSTANTIATE_TEST_SUITE_P(Errors, FormErrorTest, ::testing::ValuesIn(kErrorCases));

TEST(FormDescription, NestingCommentsAndLineEndsAsWritten)
{
    // A byte order mark, Windows line ends, comments and blank lines: lines
    // are still counted as the editor shows them.
    std::string description = "\xEF\xBB\xBF"
                              "object F: TF\r\n"
                              "  // the pages\r\n"
                              "\r\n"
                              "  object P: TPageControl\r\n"
                              "    object A: TTabSheet\r\n"
                              "      Tag = 1\r\n"
                              "    end\r\n"
                              "    object B: TTabSheet\r\n"
                              "    end\r\n"
                              "    Left = 5\r\n"
                              "  end\r\n"
                              "  Caption = 'x'\r\n"
                              "end\r\n";
    TObjectDescription form = ParseFormDescription(description);
    EXPECT_EQ(form.name, "F");
    EXPECT_EQ(form.line, 1);
    ASSERT_EQ(form.children.size(), 1u);
    const TObjectDescription& pages = form.children[0];
    EXPECT_EQ(pages.line, 4);
    ASSERT_EQ(ChildNames(pages), (Items{"A: TTabSheet", "B: TTabSheet"}));
    EXPECT_EQ(pages.children[0].line, 5);
    EXPECT_EQ(pages.children[1].line, 8);
    EXPECT_EQ(pages.children[0].properties.size(), 1u);
    // Left follows P's children yet belongs to P, not to B: properties may come after nested
    // objects.
    ASSERT_EQ(pages.properties.size(), 1u);
    EXPECT_EQ(pages.properties[0].first, "Left");
    ASSERT_EQ(form.properties.size(), 1u);
    EXPECT_EQ(form.properties[0].second.AsText(), "x");
}

// Each accessor accepts only its own kind. AsBool takes only the names True and False, so the text
// 'True', the number 1, the name Yes and a set all throw.
TEST(FormDescription, EachValueAnswersOnlyAsItsKind)
{
    TObjectDescription form = ParseFormDescription(
        "object F: TF\n  A = True\n  B = False\n  C = 1\n  D = 'True'\n  E = Yes\n  G = [True]\nend\n");
    // at() rather than [] throws if the parse gave fewer properties than expected, so the test
    // fails instead of reading out of range.
    auto value = [&form](size_t i) -> const TPropertyValue& { return form.properties.at(i).second; };
    EXPECT_TRUE(value(0).AsBool());
    EXPECT_FALSE(value(1).AsBool());
    EXPECT_THROW(value(2).AsBool(), Exception);
    EXPECT_THROW(value(3).AsBool(), Exception);
    EXPECT_THROW(value(4).AsBool(), Exception);
    EXPECT_THROW(value(5).AsBool(), Exception);
    EXPECT_EQ(value(2).AsInt(), 1);
    EXPECT_THROW(value(0).AsInt(), Exception);
    EXPECT_THROW(value(3).AsInt(), Exception);
    EXPECT_THROW(value(3).AsName(), Exception);
    EXPECT_THROW(value(0).AsText(), Exception);
    EXPECT_EQ(value(0).AsName(), "True");
}

}  // namespace
