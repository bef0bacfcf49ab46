#include "Command.h"

namespace lha {
namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A token remembers whether it was quoted so that "" stays an (empty) token
// and a quoted "-x" is a name, not a switch.
struct Token {
    std::string text;
    bool quoted = false;
};

Status Tokenize(std::string_view text, std::vector<Token>& tokens)
{
    size_t i = 0;
    while (true) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        if (i == text.size())
            return {};
        Token token;
        bool inQuotes = false;
        while (i < text.size() && (inQuotes || !IsBlank(text[i]))) {
            if (text[i] == '"') {
                inQuotes = !inQuotes;
                token.quoted = true;
            } else {
                token.text += text[i];
            }
            ++i;
        }
        if (inQuotes)
            return message::UnclosedQuote();
        tokens.push_back(std::move(token));
    }
}

Status ApplySwitches(std::string_view token, Command& out)
{
    if (token.size() < 2)
        return message::UnknownSwitch(token);
    for (size_t i = 1; i < token.size(); ++i) {
        switch (token[i]) {
        case 'r': out.recurse = true; break;
        case 'x': out.relativePaths = true; break;
        case 'a':
            // Only the "include everything" level exists; a bare -a or another
            // digit would be silently different from what the caller meant.
            if (i + 1 < token.size() && token[i + 1] == '1') {
                out.includeHidden = true;
                ++i;
                break;
            }
            return message::UnknownSwitch(token);
        case 'm':
            // A method is named by its digit; a bare -m or another digit
            // names no method this library writes.
            if (i + 1 < token.size() && token[i + 1] >= '5' && token[i + 1] <= '7') {
                out.method = token[i + 1] == '5'   ? PackMethod::Lh5
                             : token[i + 1] == '6' ? PackMethod::Lh6
                                                   : PackMethod::Lh7;
                ++i;
                break;
            }
            return message::UnknownSwitch(token);
        default: return message::UnknownSwitch(token);
        }
    }
    return {};
}

}  // namespace

Status ParseCommand(const CodePage& cp, std::string_view text, Command& out)
{
    out = Command{};
    std::vector<Token> tokens;
    if (Status s = Tokenize(text, tokens); !s.Ok())
        return s;
    if (tokens.empty())
        return message::BadCommand("");
    if (tokens[0].text != "a" && tokens[0].text != "A")
        return message::UnknownCommand(tokens[0].text);

    size_t i = 1;
    for (; i < tokens.size() && !tokens[i].quoted && tokens[i].text.starts_with('-'); ++i) {
        // The path of -e is a token of its own, so that it may hold blanks
        // (quoted) and start with anything, a dash included.
        if (tokens[i].text == "-e" || tokens[i].text == "-E") {
            if (++i == tokens.size())
                return message::ExcludeWithoutPath();
            if (tokens[i].text.empty())
                return message::EmptyName();
            out.excluded.push_back(tokens[i].text);
            continue;
        }
        if (Status s = ApplySwitches(tokens[i].text, out); !s.Ok())
            return s;
    }

    if (i == tokens.size() || tokens[i].text.empty())
        return message::NoArchiveName();
    out.archive = tokens[i++].text;
    // A name ending in a separator names a folder, whatever follows it: the
    // file functions would drop the separator and make a file of that name.
    if (EndsWithSeparator(cp, out.archive))
        return message::ArchiveNameIsFolder(out.archive);

    if (i < tokens.size() && EndsWithSeparator(cp, tokens[i].text))
        out.baseDir = tokens[i++].text;

    for (; i < tokens.size(); ++i) {
        if (tokens[i].text.empty())
            return message::EmptyName();
        out.members.push_back(tokens[i].text);
    }
    if (out.members.empty())
        return message::NoMember();
    return {};
}

}  // namespace lha
