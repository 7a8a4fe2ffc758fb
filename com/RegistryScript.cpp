/*
 * Parses registry script text in two passes. Tokenize first splits the whole text into braces,
 * equals signs, words and single-quoted texts, each tagged with its line, and ends the list with
 * an End token. The recursive descent of ParseRoot, ParseKey and ParseEntry then builds the roots,
 * keys, values and subkeys from those tokens. Names and data pass through Substitute, which
 * replaces %NAME% variables from the caller's list. Only the first failure's message and line are
 * recorded, and a failed parse answers no roots at all.
 */
#include "com/RegistryScript.h"

#include "base/AsciiText.h"

namespace vantik {
namespace {

enum class TokenKind { End, OpenBrace, CloseBrace, Equals, Word, Quoted };

struct Token {
    TokenKind kind = TokenKind::End;
    std::wstring text;
    // The line where the token starts, counted from 1, used in error messages.
    int line = 1;
};

// Only these four ASCII whitespace characters separate tokens.
bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

std::optional<RegistryRoot> RootNamed(std::wstring_view name) {
    struct RootName {
        const wchar_t* shortName;
        const wchar_t* longName;
        RegistryRoot root;
    };
    static const RootName kRoots[] = {
        {L"HKCR", L"HKEY_CLASSES_ROOT", RegistryRoot::ClassesRoot},
        {L"HKCU", L"HKEY_CURRENT_USER", RegistryRoot::CurrentUser},
        {L"HKLM", L"HKEY_LOCAL_MACHINE", RegistryRoot::LocalMachine},
        {L"HKU", L"HKEY_USERS", RegistryRoot::Users},
    };
    // Root names match case-insensitively in either form: hkcu and HKEY_CURRENT_USER both give
    // CurrentUser.
    for (const RootName& candidate : kRoots) {
        if (EqualsIgnoringAsciiCase(name, candidate.shortName) || EqualsIgnoringAsciiCase(name, candidate.longName)) {
            return candidate.root;
        }
    }
    return std::nullopt;
}

std::optional<KeyDisposition> FlagNamed(std::wstring_view word) {
    if (EqualsIgnoringAsciiCase(word, L"NoRemove")) return KeyDisposition::Keep;
    if (EqualsIgnoringAsciiCase(word, L"ForceRemove")) return KeyDisposition::Replace;
    return std::nullopt;
}

class ScriptParser {
public:
    ScriptParser(std::wstring_view text, const ScriptSubstitutions& substitutions)
        : text_(text), substitutions_(substitutions) {}

    ParsedRegistryScript Parse() {
        if (Tokenize()) {
            // Each pass consumes one root block; the loop ends at the End token or at the first
            // root that fails.
            while (Peek().kind != TokenKind::End && ParseRoot()) {
            }
        }
        // Partial results are dropped, so a caller never registers half a script.
        if (!result_.Parsed()) result_.roots.clear();
        return std::move(result_);
    }

private:
    bool Fail(int line, std::wstring message) {
        // A later Fail still answers false but keeps the first message and line.
        if (result_.Parsed()) {
            result_.error = std::move(message);
            result_.errorLine = line;
        }
        return false;
    }
    bool Unexpected(const Token& found, const std::wstring& expected) {
        return Fail(found.line, L"expected " + expected + L", found " + Describe(found));
    }
    static std::wstring Describe(const Token& token) {
        switch (token.kind) {
            case TokenKind::End: return L"the end of the script";
            case TokenKind::OpenBrace: return L"'{'";
            case TokenKind::CloseBrace: return L"'}'";
            case TokenKind::Equals: return L"'='";
            case TokenKind::Word: return L"'" + token.text + L"'";
            case TokenKind::Quoted: return L"the quoted text '" + token.text + L"'";
        }
        return L"?";
    }

    bool Tokenize() {
        int line = 1;
        size_t at = 0;
        while (true) {
            while (at < text_.size() && IsSpace(text_[at])) {
                if (text_[at] == L'\n') ++line;
                ++at;
            }
            if (at == text_.size()) break;
            Token token;
            token.line = line;
            // '=' ends a word even without spaces around it, so name=s splits into three tokens.
            if (text_[at] == L'=') {
                token.kind = TokenKind::Equals;
                ++at;
            } else if (text_[at] == L'\'') {
                token.kind = TokenKind::Quoted;
                if (!ReadQuoted(at, line, token.text)) return Fail(token.line, L"a quoted text is not closed");
            } else {
                const size_t start = at;
                while (at < text_.size() && !IsSpace(text_[at]) && text_[at] != L'=' && text_[at] != L'\'') ++at;
                token.text = std::wstring(text_.substr(start, at - start));
                token.kind = token.text == L"{"   ? TokenKind::OpenBrace
                             : token.text == L"}" ? TokenKind::CloseBrace
                                                  : TokenKind::Word;
            }
            tokens_.push_back(std::move(token));
        }
        // The End token carries the last line counted, so an error at the end of the script points
        // at where the text stopped.
        Token end;
        end.line = line;
        tokens_.push_back(end);
        return true;
    }

    // From the opening quote at `at`; a doubled quote stands for one.
    bool ReadQuoted(size_t& at, int& line, std::wstring& text) {
        ++at;
        while (at < text_.size()) {
            const wchar_t c = text_[at++];
            if (c == L'\'') {
                // A doubled quote inside the text stands for one quote: 'it''s' reads as it's.
                if (at < text_.size() && text_[at] == L'\'') {
                    text += L'\'';
                    ++at;
                    continue;
                }
                return true;
            }
            // Newlines stay in the text, but they are still counted so that later tokens get the
            // right line.
            if (c == L'\n') ++line;
            text += c;
        }
        // Running out of text before a closing quote fails; Tokenize reports this at the line
        // where the quote opened.
        return false;
    }

    const Token& Peek() const { return tokens_[next_]; }
    const Token& Take() {
        const Token& token = tokens_[next_];
        // Take never moves past End, so reading on at the end keeps returning End, and the parser
        // fails with "the end of the script".
        if (token.kind != TokenKind::End) ++next_;
        return token;
    }
    bool TakeIf(TokenKind kind) {
        if (Peek().kind != kind) return false;
        Take();
        return true;
    }
    bool PeekWord(const wchar_t* word) const {
        return Peek().kind == TokenKind::Word && EqualsIgnoringAsciiCase(Peek().text, word);
    }

    bool ParseRoot() {
        const Token& name = Take();
        const std::optional<RegistryRoot> root =
            name.kind == TokenKind::Word ? RootNamed(name.text) : std::nullopt;
        if (!root) return Unexpected(name, L"a root key (HKCR, HKCU, HKLM or HKU)");
        ScriptRootKey rootKey{*root, {}};
        if (!TakeIf(TokenKind::OpenBrace)) return Unexpected(Peek(), L"'{' after the root key");
        // A missing '}' leaves End for ParseKey, which rejects it as not being a key name.
        while (!TakeIf(TokenKind::CloseBrace)) {
            if (!ParseKey(rootKey.keys)) return false;
        }
        result_.roots.push_back(std::move(rootKey));
        return true;
    }

    bool ParseKey(std::vector<ScriptKey>& keys) {
        ScriptKey key;
        if (Peek().kind == TokenKind::Word) {
            // A leading NoRemove or ForceRemove is read as a flag, and the next token is the key
            // name. A key literally named NoRemove must therefore be quoted, since quoted tokens
            // are never taken as flags.
            if (const std::optional<KeyDisposition> flag = FlagNamed(Peek().text)) {
                key.disposition = *flag;
                Take();
            }
        }
        const Token& name = Take();
        if (!ParseName(name, L"a key name", key.name)) return false;
        if (key.name.empty()) return Fail(name.line, L"a key name is empty");
        if (key.name.find(L'\\') != std::wstring::npos) {
            return Fail(name.line, L"the key name '" + key.name + L"' holds a backslash; nest the keys instead");
        }
        // A following '=' with data sets the key's default value. Without it the key has none, and
        // registration leaves any existing default untouched.
        if (TakeIf(TokenKind::Equals)) {
            key.defaultValue.emplace();
            if (!ParseData(*key.defaultValue)) return false;
        }
        // The brace block is optional, so a key with no values or subkeys can stand alone.
        if (TakeIf(TokenKind::OpenBrace)) {
            while (!TakeIf(TokenKind::CloseBrace)) {
                if (!ParseEntry(key)) return false;
            }
        }
        keys.push_back(std::move(key));
        return true;
    }

    bool ParseEntry(ScriptKey& key) {
        // Any entry that does not start with the word val is parsed as a subkey, so values and
        // nested keys can mix freely in one block.
        if (!PeekWord(L"val")) return ParseKey(key.subkeys);
        Take();
        ScriptValue value;
        if (!ParseName(Take(), L"a value name", value.name)) return false;
        if (!TakeIf(TokenKind::Equals)) return Unexpected(Peek(), L"'=' after the value name");
        if (!ParseData(value.data)) return false;
        key.values.push_back(std::move(value));
        return true;
    }

    bool ParseName(const Token& token, const wchar_t* what, std::wstring& name) {
        if (token.kind != TokenKind::Word && token.kind != TokenKind::Quoted) return Unexpected(token, what);
        return Substitute(token, name);
    }

    // "s 'text'": the only value type the component writes.
    bool ParseData(std::wstring& data) {
        const Token& type = Take();
        if (type.kind != TokenKind::Word) return Unexpected(type, L"a value type");
        if (!EqualsIgnoringAsciiCase(type.text, L"s")) {
            return Fail(type.line, L"the value type '" + type.text + L"' is not supported (only s)");
        }
        const Token& quoted = Take();
        if (quoted.kind != TokenKind::Quoted) return Unexpected(quoted, L"quoted data");
        return Substitute(quoted, data);
    }

    bool Substitute(const Token& token, std::wstring& out) {
        const std::wstring& text = token.text;
        out.clear();
        size_t at = 0;
        while (at < text.size()) {
            // Text between variables is copied as is. Each %NAME% is replaced, and %% gives a
            // single '%': '50%%' becomes 50%.
            const size_t percent = text.find(L'%', at);
            out.append(text, at, percent == std::wstring::npos ? std::wstring::npos : percent - at);
            if (percent == std::wstring::npos) break;
            const size_t closing = text.find(L'%', percent + 1);
            // An unmatched '%' fails the parse rather than being copied through.
            if (closing == std::wstring::npos) {
                return Fail(token.line, L"a variable in '" + text + L"' is not closed with '%'");
            }
            const std::wstring_view name(text.data() + percent + 1, closing - percent - 1);
            if (name.empty()) {
                out += L'%';
            } else if (const std::wstring* replacement = Lookup(name)) {
                out += *replacement;
            } else {
                return Fail(token.line, L"the variable %" + std::wstring(name) + L"% is not known");
            }
            at = closing + 1;
        }
        return true;
    }

    const std::wstring* Lookup(std::wstring_view name) const {
        // Names match case-insensitively, and the first matching entry wins.
        for (const auto& [variable, replacement] : substitutions_) {
            if (EqualsIgnoringAsciiCase(variable, name)) return &replacement;
        }
        return nullptr;
    }

    // Not owned: these refer to ParseRegistryScript's arguments, and the parser lives only for
    // that call.
    std::wstring_view text_;
    const ScriptSubstitutions& substitutions_;
    std::vector<Token> tokens_;
    size_t next_ = 0;
    ParsedRegistryScript result_;
};

}  // namespace

ParsedRegistryScript ParseRegistryScript(std::wstring_view text, const ScriptSubstitutions& substitutions) {
    return ScriptParser(text, substitutions).Parse();
}

}  // namespace vantik
