// Puts a target's sources into unity batches that cannot change what a file
// means. A batch is one translation unit: every file of it sees what the files
// before it declared, defined and included, so two files share a batch only
// when
//  - neither declares at file level a name that the other declares or names
//    anywhere, unqualified or after a namespace (`ns::name`, `::ns::name`)
//    that can be the declaration's: helpers of an anonymous namespace, statics, types,
//    aliases, templates, unscoped enumerators, using-declarations, and the
//    functions a file defines in a named namespace without its headers
//    declaring them;
//  - the headers that the earlier file reaches and the later one does not
//    bring no macro, and no name that the later one names where it could
//    find it (a name of the global namespace, of a namespace its code is in
//    or uses, or of the namespace it names the name in; a function also of a
//    namespace whose types it may pass, found by argument-dependent lookup)
//    unless its own headers declare that very name;
//    a header the scan cannot find counts as a whole: the later file must
//    reach it too;
//  - every file-level `using namespace` of the earlier file is the later one's
//    too.
// A file that defines or undefines a macro compiles alone (its macros would
// reach the files after it, and those before it the headers it includes
// first); a file with a #pragma ends its batch; a file whose braces the scan
// cannot follow compiles alone. The headers of the C++ standard library and of
// the test frameworks count as every file's. Erring on the side of a file
// alone costs build time, never a different program.
//
//   cq-unity-scan <target> <most per batch> <output> --project <dir>...
//       --standard <dir>... --system <dir>... -- <source>...
//
// The output is CMake: the batch of each source ("" for alone), with why a
// file stands alone or ends its batch. It is rewritten only when that changes,
// and a depfile beside it lists the project's files that were read, so the
// build recomputes the batches whenever a file's names, includes or macros
// change. CQ_UNITY_EXPLAIN=1 prints why each file did not join a batch.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Token {
    enum Kind { Ident, Punct, Literal } kind;
    std::string text;
};

struct Include {
    bool angled;
    std::string path;
};

struct Lexed {
    std::vector<Token> tokens;
    std::vector<Include> includes;
    std::string macro; // the first #define or #undef
    std::vector<std::string> macros; // every name defined or undefined
    std::string pragma; // the first #pragma other than once
};

const std::set<std::string> keywords {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch", "char",
    "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr", "constinit",
    "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default", "delete", "do", "double",
    "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "final", "float", "for", "friend", "goto",
    "if", "import", "inline", "int", "long", "module", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
    "nullptr", "operator", "or", "or_eq", "override", "private", "protected", "public", "register",
    "reinterpret_cast", "requires", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast",
    "struct", "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid", "typename",
    "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
};

// Headers of the C++ standard library and the test frameworks: the macros
// they define are their own (upper case, or names like errno and assert that
// nothing else uses), and their names live in their namespaces.
const std::set<std::string> cleanHeaders {
    "algorithm", "any", "array", "atomic", "barrier", "bit", "bitset", "cassert", "cctype", "cerrno", "cfenv",
    "cfloat", "charconv", "chrono", "cinttypes", "climits", "clocale", "cmath", "codecvt", "compare", "complex",
    "concepts", "condition_variable", "coroutine", "csetjmp", "csignal", "cstdarg", "cstddef", "cstdint", "cstdio",
    "cstdlib", "cstring", "ctime", "cuchar", "cwchar", "cwctype", "deque", "exception", "execution", "filesystem",
    "format", "forward_list", "fstream", "functional", "future", "initializer_list", "iomanip", "ios", "iosfwd",
    "iostream", "istream", "iterator", "latch", "limits", "list", "locale", "map", "memory", "memory_resource",
    "mutex", "new", "numbers", "numeric", "optional", "ostream", "queue", "random", "ranges", "ratio", "regex",
    "scoped_allocator", "semaphore", "set", "shared_mutex", "source_location", "span", "sstream", "stack",
    "stdexcept", "stop_token", "streambuf", "string", "string_view", "syncstream", "system_error", "thread", "tuple",
    "type_traits", "typeindex", "typeinfo", "unordered_map", "unordered_set", "utility", "valarray", "variant",
    "vector", "version",
};

bool isCleanHeader(const std::string& path)
{
    return cleanHeaders.contains(path) || path.starts_with("gtest/") || path.starts_with("gmock/");
}

bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Tokens without comments, string and character literals made opaque, and
// the directives that matter here.
Lexed lex(const std::string& s)
{
    Lexed out;
    std::size_t i = 0;
    const std::size_t n = s.size();
    out.tokens.reserve(n / 4);
    bool lineStart = true;
    int diagnosticDepth = 0;
    auto directive = [&]() {
        std::string line;
        while (i < n && s[i] != '\n') {
            if (s[i] == '\\' && i + 1 < n && s[i + 1] == '\n') {
                i += 2;
                continue;
            }
            if (s[i] == '/' && i + 1 < n && s[i + 1] == '*') {
                const auto end = s.find("*/", i + 2);
                i = end == std::string::npos ? n : end + 2;
                line += ' ';
                continue;
            }
            if (s[i] == '/' && i + 1 < n && s[i + 1] == '/') {
                while (i < n && s[i] != '\n')
                    ++i;
                break;
            }
            line += s[i++];
        }
        std::size_t p = 0;
        while (p < line.size() && std::isspace(static_cast<unsigned char>(line[p])))
            ++p;
        std::size_t q = p;
        while (q < line.size() && identChar(line[q]))
            ++q;
        const std::string name = line.substr(p, q - p);
        std::string rest = line.substr(q);
        rest.erase(0, rest.find_first_not_of(" \t"));
        if (name == "define" || name == "undef") {
            const std::string macro = rest.substr(0, rest.find_first_of(" \t("));
            if (out.macro.empty())
                out.macro = "#" + name + " " + macro;
            out.macros.push_back(macro);
        } else if (name == "pragma") {
            // Warnings silenced between a push and its pop reach no other file.
            const bool diagnostic = rest.starts_with("GCC diagnostic") || rest.starts_with("clang diagnostic");
            if (diagnostic && rest.find(" push") != std::string::npos)
                ++diagnosticDepth;
            else if (diagnostic && rest.find(" pop") != std::string::npos)
                --diagnosticDepth;
            else if (!(diagnostic && diagnosticDepth > 0) && !rest.starts_with("once") && out.pragma.empty())
                out.pragma = "#pragma " + rest;
        } else if (name == "include" || name == "include_next" || name == "import") {
            if (!rest.empty() && (rest[0] == '<' || rest[0] == '"')) {
                const char close = rest[0] == '<' ? '>' : '"';
                const auto end = rest.find(close, 1);
                if (end != std::string::npos)
                    out.includes.push_back({ rest[0] == '<', rest.substr(1, end - 1) });
            } else {
                // A computed include: what it brings in is unknown.
                out.includes.push_back({ true, "(computed) " + rest });
            }
        }
    };
    while (i < n) {
        const char c = s[i];
        if (c == '\n') {
            lineStart = true;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '\\' && i + 1 < n && s[i + 1] == '\n') {
            i += 2;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '/') {
            while (i < n && s[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const auto end = s.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
            continue;
        }
        if (c == '#' && lineStart) {
            ++i;
            directive();
            continue;
        }
        lineStart = false;
        if (identStart(c)) {
            std::size_t j = i;
            while (j < n && identChar(s[j]))
                ++j;
            std::string word = s.substr(i, j - i);
            const bool prefix = word == "R" || word == "u8" || word == "u" || word == "U" || word == "L" || word == "u8R"
                || word == "uR" || word == "UR" || word == "LR";
            if (prefix && j < n && (s[j] == '"' || (s[j] == '\'' && word.back() != 'R'))) {
                if (word.back() == 'R' && s[j] == '"') {
                    const auto open = s.find('(', j);
                    if (open == std::string::npos)
                        return out;
                    const std::string close = ")" + s.substr(j + 1, open - j - 1) + "\"";
                    const auto end = s.find(close, open);
                    i = end == std::string::npos ? n : end + close.size();
                    out.tokens.push_back({ Token::Literal, "\"\"" });
                    continue;
                }
                i = j; // the quote is read below
                continue;
            }
            out.tokens.push_back({ Token::Ident, std::move(word) });
            i = j;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            std::size_t j = i + 1;
            while (j < n) {
                if ((s[j] == '+' || s[j] == '-') && std::strchr("eEpP", s[j - 1]))
                    ++j;
                else if (identChar(s[j]) || s[j] == '.' || s[j] == '\'')
                    ++j;
                else
                    break;
            }
            out.tokens.push_back({ Token::Literal, "0" });
            i = j;
            continue;
        }
        if (c == '"' || c == '\'') {
            std::size_t j = i + 1;
            while (j < n && s[j] != c && s[j] != '\n') {
                if (s[j] == '\\')
                    ++j;
                ++j;
            }
            out.tokens.push_back({ Token::Literal, std::string(2, c) });
            i = j + 1;
            continue;
        }
        if (c == ':' && i + 1 < n && s[i + 1] == ':') {
            out.tokens.push_back({ Token::Punct, "::" });
            i += 2;
            continue;
        }
        if (c == '-' && i + 1 < n && s[i + 1] == '>') {
            out.tokens.push_back({ Token::Punct, "->" });
            i += 2;
            continue;
        }
        out.tokens.push_back({ Token::Punct, std::string(1, c) });
        ++i;
    }
    if (diagnosticDepth != 0 && out.pragma.empty())
        out.pragma = "#pragma GCC diagnostic push without its pop";
    return out;
}

bool isName(const Token& t) { return t.kind == Token::Ident && !keywords.contains(t.text); }

bool looksLikeMacro(const std::string& word)
{
    return std::none_of(word.begin(), word.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); });
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A name declared at file level: its namespace ("" for the global one; an
// anonymous or inline namespace is its enclosing one's), and its kind.
struct Decl {
    enum Kind { Type, Function, Variable, Macro, Any } kind;
    std::string space;
    std::string name;
    std::string usingTarget; // of `using a::b;`
    bool local = false; // in an anonymous namespace, or static
};

struct Names {
    std::vector<Decl> decls;
    std::set<std::string> used; // anywhere, unqualified
    // Names after a namespace (`cq::weigh`), with the namespace as written:
    // "::cq" when rooted, "::" for the global one.
    std::multimap<std::string, std::string> qualified;
    std::set<std::string> opened; // namespaces the file's code is in, and those around them
    std::set<std::string> directives; // `using namespace` at file level
    std::set<std::string> usedSpaces; // `using namespace` anywhere
    bool lost = false; // braces the scan cannot follow
};

// The names a declaration (the tokens of a file-level statement up to its
// body or its end) declares.
void declaredBy(const std::vector<Token>& head, const std::string& space, bool anonymous, Names& names)
{
    std::size_t i = 0;
    const std::size_t n = head.size();
    auto at = [&](std::size_t k, const char* text) { return k < n && head[k].text == text; };
    const bool local = anonymous || std::any_of(head.begin(), head.end(), [](const Token& t) { return t.text == "static"; });
    auto declare = [&](Decl::Kind kind, const std::string& name, std::string target = {}) {
        names.decls.push_back({ kind, space, name, std::move(target), local });
    };
    // template <...>, as often as it comes
    while (at(i, "template") || at(i, "export")) {
        ++i;
        if (at(i, "<")) {
            int depth = 0;
            for (; i < n; ++i) {
                if (head[i].text == "<")
                    ++depth;
                else if (head[i].text == ">" && --depth == 0) {
                    ++i;
                    break;
                }
            }
        }
    }
    if (i >= n)
        return;
    if (at(i, "using")) {
        if (at(i + 1, "namespace") || at(i + 1, "enum")) {
            std::string target;
            for (std::size_t k = i + 2; k < n; ++k)
                target += head[k].text;
            if (target.starts_with("::"))
                target.erase(0, 2);
            if (!target.ends_with("literals"))
                names.directives.insert(head[i + 1].text == "enum" ? "enum " + target : target);
            return;
        }
        if (i + 2 < n && isName(head[i + 1]) && head[i + 2].text == "=") {
            declare(Decl::Type, head[i + 1].text);
            return;
        }
        // using a::b, c::d; the same declaration in two files names one thing
        std::string target;
        for (std::size_t k = i + 1; k < n; ++k) {
            if (head[k].text == ",") {
                target.clear();
                continue;
            }
            if (head[k].text != "typename")
                target += head[k].text;
            if (isName(head[k]) && (k + 1 == n || head[k + 1].text == ","))
                declare(Decl::Type, head[k].text, target);
        }
        return;
    }
    if (at(i, "namespace")) { // an alias
        if (i + 1 < n && isName(head[i + 1]))
            declare(Decl::Type, head[i + 1].text);
        return;
    }
    // A macro's call (TEST_F(...), MATCHER_P(Name, ...)) declares what it
    // expands to; of those, a matcher's or an action's name is a function.
    while (i < n && head[i].kind == Token::Ident && looksLikeMacro(head[i].text) && at(i + 1, "(")) {
        if ((head[i].text.starts_with("MATCHER") || head[i].text.starts_with("ACTION")) && i + 2 < n && isName(head[i + 2]))
            declare(Decl::Function, head[i + 2].text);
        int depth = 0;
        for (++i; i < n; ++i) {
            if (head[i].text == "(")
                ++depth;
            else if (head[i].text == ")" && --depth == 0) {
                ++i;
                break;
            }
        }
    }
    const bool typedefs = std::any_of(head.begin() + i, head.end(), [](const Token& t) { return t.text == "typedef"; });
    int parens = 0, angles = 0;
    bool initializer = false;
    for (std::size_t k = i; k < n; ++k) {
        const std::string& t = head[k].text;
        if (t == "(" || t == "[" || t == "{") {
            ++parens;
            continue;
        }
        if (t == ")" || t == "]" || t == "}") {
            --parens;
            continue;
        }
        if (initializer) {
            if (t == "," && parens == 0)
                initializer = false;
            continue;
        }
        if (t == "<" && k > 0 && (head[k - 1].kind == Token::Ident || head[k - 1].text == ">")) {
            ++angles;
            continue;
        }
        if (t == ">" && angles > 0) {
            --angles;
            continue;
        }
        if (parens == 0 && angles == 0 && t == "=") {
            initializer = true;
            continue;
        }
        if (parens == 0 && t == ":" && k > 0 && head[k - 1].text == ")")
            break; // a constructor's initializers
        if ((t == "class" || t == "struct" || t == "union" || t == "enum") && parens == 0 && angles == 0) {
            std::size_t m = k + 1;
            while (m < n && (head[m].text == "class" || head[m].text == "struct" || head[m].text == "alignas" || head[m].text == "["
                       || head[m].text == "]" || head[m].text == "(" || head[m].text == ")" || head[m].kind == Token::Literal))
                ++m;
            if (m < n && isName(head[m]))
                declare(Decl::Type, head[m].text);
            if (m + 1 >= n || head[m + 1].text == ":" || head[m + 1].text == "final")
                break; // its bases name no new names
            k = m;
            continue;
        }
        // Operators and PrintTo are overloads for a file's own types.
        if (!isName(head[k]) || head[k].text == "operator" || head[k].text == "PrintTo")
            continue;
        const std::string before = k > 0 ? head[k - 1].text : "";
        if (before == "::" || before == "." || before == "->" || before == "~")
            continue;
        const std::string after = k + 1 < n ? head[k + 1].text : ";";
        const bool declarator = after == "(" || after == "=" || after == ";" || after == "," || after == "[" || after == "{";
        // void (*handler)(int), typedef int (&Row)[4]
        const bool pointer = (before == "*" || before == "&") && k >= 2 && head[k - 2].text == "(" && after == ")";
        const Decl::Kind kind = typedefs ? Decl::Type : after == "(" ? Decl::Function : Decl::Variable;
        if (parens == 0 && angles == 0 && declarator)
            declare(kind, t);
        else if (pointer || (typedefs && parens == 0 && angles == 0 && after == ";"))
            declare(kind, t);
    }
}

// Whether a head has come to a constructor's initializers.
bool initializers(const std::vector<Token>& head)
{
    int parens = 0;
    for (std::size_t m = 0; m < head.size(); ++m) {
        if (head[m].text == "(")
            ++parens;
        else if (head[m].text == ")")
            --parens;
        else if (parens == 0 && head[m].text == ":" && m > 0 && head[m - 1].text == ")")
            return true;
    }
    return false;
}

// Whether a head is only names: macros like `G_END_DECLS` that need no `;`.
bool macroCalls(const std::vector<Token>& head)
{
    return std::all_of(head.begin(), head.end(), [](const Token& t) { return t.kind == Token::Ident; });
}

// File-level names: a statement at file level runs to its `;`, or to the body
// of a function; a class's or an initializer's braces are part of it.
Names namesOf(const std::vector<Token>& tokens)
{
    Names names;
    const std::size_t n = tokens.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (tokens[k].text == "using" && k + 1 < n && tokens[k + 1].text == "namespace") {
            std::string target;
            for (std::size_t m = k + 2; m < n && tokens[m].text != ";"; ++m)
                target += tokens[m].text;
            if (target.starts_with("::"))
                target.erase(0, 2);
            names.usedSpaces.insert(target);
        }
        if (!isName(tokens[k]))
            continue;
        const std::string before = k > 0 ? tokens[k - 1].text : "";
        if (before == "." || before == "->")
            continue; // a member
        if (before != "::") {
            names.used.insert(tokens[k].text);
            continue;
        }
        // The namespace before it, back to its first name or a rooting `::`;
        // after a template's `>` or a `)` it is a type's member.
        std::string qualifier;
        std::size_t m = k - 1;
        bool member = false;
        while (true) {
            if (m > 0 && isName(tokens[m - 1])) {
                qualifier = tokens[m - 1].text + (qualifier.empty() ? "" : "::" + qualifier);
                if (m >= 2 && tokens[m - 2].text == "::") {
                    m -= 2;
                    continue;
                }
                break;
            }
            if (m > 0 && (tokens[m - 1].text == ">" || tokens[m - 1].text == ")"))
                member = true;
            else
                qualifier = "::" + qualifier;
            break;
        }
        if (!member)
            names.qualified.emplace(tokens[k].text, qualifier);
    }
    std::vector<std::string> spaces { "" }; // the namespace of each open namespace block
    std::vector<bool> anonymous { false }; // whether it is in an anonymous one
    std::vector<Token> head;
    std::size_t k = 0;
    // Skips a balanced body from its `{`; for an unscoped enum, its enumerators are declared.
    auto skipBody = [&](bool enumerators) {
        int depth = 0;
        bool itemStart = true;
        for (; k < n; ++k) {
            const std::string& t = tokens[k].text;
            if (t == "{" || t == "(" || t == "[") {
                ++depth;
            } else if (t == "}" || t == ")" || t == "]") {
                if (--depth == 0)
                    return true;
            } else if (enumerators && depth == 1) {
                if (t == ",")
                    itemStart = true;
                else if (itemStart && isName(tokens[k])) {
                    names.decls.push_back({ Decl::Variable, spaces.back(), t, {}, anonymous.back() });
                    itemStart = false;
                } else
                    itemStart = false;
            }
        }
        return false;
    };
    while (k < n) {
        const Token& t = tokens[k];
        if (t.text == ";") {
            declaredBy(head, spaces.back(), anonymous.back(), names);
            head.clear();
            ++k;
            continue;
        }
        if (t.text == "}") {
            if (macroCalls(head))
                head.clear(); // `U_NAMESPACE_END }`
            if (spaces.size() == 1 || !head.empty()) {
                names.lost = true;
                return names;
            }
            spaces.pop_back();
            anonymous.pop_back();
            ++k;
            continue;
        }
        if (t.text != "{") {
            head.push_back(t);
            ++k;
            continue;
        }
        // A member's braces among a constructor's initializers: `) : a_{1}, b_(2) {`
        if (!head.empty() && (head.back().kind == Token::Ident || head.back().text == ">") && initializers(head)) {
            if (!skipBody(false)) {
                names.lost = true;
                return names;
            }
            head.push_back({ Token::Punct, "}" });
            ++k;
            continue;
        }
        std::size_t first = 0;
        const bool inlined = !head.empty() && head[0].text == "inline";
        while (first < head.size() && head[first].text == "inline")
            ++first;
        if (first < head.size() && head[first].text == "namespace") {
            std::string space = spaces.back();
            if (!inlined) {
                for (std::size_t m = first + 1; m < head.size(); ++m) {
                    if (head[m].kind == Token::Ident)
                        space += (space.empty() ? "" : "::") + head[m].text;
                }
            }
            spaces.push_back(space);
            anonymous.push_back(anonymous.back() || head.size() == first + 1);
            names.opened.insert(space);
            head.clear();
            ++k;
            continue;
        }
        if (head.size() == 2 && head[0].text == "extern" && head[1].kind == Token::Literal) {
            spaces.push_back(spaces.back());
            anonymous.push_back(anonymous.back());
            head.clear();
            ++k;
            continue;
        }
        // A body: the names its head declares, then the body skipped.
        bool type = false, unscopedEnum = false, assigned = false, call = false;
        int parens = 0;
        for (std::size_t m = 0; m < head.size(); ++m) {
            const std::string& h = head[m].text;
            if (h == "(")
                ++parens, call = call || parens == 1;
            else if (h == ")")
                --parens;
            else if (parens == 0 && h == "=")
                assigned = true;
            else if (parens == 0 && (h == "class" || h == "struct" || h == "union"))
                type = type || !(m > 0 && head[m - 1].text == "enum");
            else if (parens == 0 && h == "enum") {
                type = true;
                unscopedEnum = !(m + 1 < head.size() && (head[m + 1].text == "class" || head[m + 1].text == "struct"));
            }
        }
        declaredBy(head, spaces.back(), anonymous.back(), names);
        if (!skipBody(unscopedEnum && !assigned)) {
            names.lost = true;
            return names;
        }
        ++k;
        // A class, an enum or an initializer goes on to its declarators and
        // `;`; a function's body ends its statement.
        const bool braceInitialized = !call && !head.empty() && head.back().kind == Token::Ident;
        head.clear();
        if (type || assigned || braceInitialized)
            head.push_back({ Token::Ident, "int" }); // `} a, b;` reads as a declaration of a and b
    }
    if (spaces.size() != 1 || !(macroCalls(head) || (head.size() == 1 && head[0].text == "int")))
        names.lost = true;
    // Code in a::b finds the names of a::b, of a and of the global namespace.
    for (auto space : std::set<std::string>(names.opened)) {
        for (auto colon = space.rfind("::"); colon != std::string::npos; colon = space.rfind("::")) {
            space.erase(colon);
            names.opened.insert(space);
        }
    }
    names.opened.insert("");
    return names;
}

// A reserved name (__x, _X) is the implementation's, never a file's own.
bool reserved(const std::string& name)
{
    return name.size() > 1 && name[0] == '_' && (name[1] == '_' || std::isupper(static_cast<unsigned char>(name[1])));
}

// What a header declares at file level, with its macros; a header whose
// braces the scan cannot follow declares every name it has, in any namespace.
struct Header {
    std::map<std::string, std::vector<Decl>> names;
    std::set<std::string> spaces; // namespaces it declares names in
    std::set<std::string> directives; // its file-level `using namespace`
    std::set<std::string> identifiers; // every identifier it has
    std::vector<std::string> includes; // keys of the headers it includes
    bool found = true;
};

struct Facts {
    std::string path;
    std::string alone; // why the file compiles alone
    std::string last; // why the file ends its batch
    std::set<std::string> declared;
    std::map<std::string, std::set<std::string>> declaredIn; // the namespaces of each declared name
    std::map<std::string, std::string> usingTargets; // names declared by `using a::b;`
    std::set<std::string> used;
    std::multimap<std::string, std::string> qualified; // name, and the namespace it is named in
    std::set<std::string> directives;
    std::set<std::string> visible; // namespaces whose names its code may find unqualified
    std::set<std::string> known; // namespaces its headers declare names in
    std::set<std::string> reached; // headers, its own and theirs
};

class Scanner {
public:
    Scanner(std::vector<fs::path> projectRoots, std::vector<fs::path> standardRoots, std::vector<fs::path> systemRoots)
        : projectRoots_(std::move(projectRoots))
        , standardRoots_(std::move(standardRoots))
        , systemRoots_(std::move(systemRoots))
    {
    }

    Facts scan(const fs::path& path)
    {
        Facts facts;
        facts.path = path.string();
        const Lexed lexed = lex(read(path, true));
        if (!lexed.macro.empty()) {
            facts.alone = "it has " + lexed.macro;
            return facts;
        }
        Names names = namesOf(lexed.tokens);
        if (names.lost) {
            facts.alone = "the scan cannot follow its braces";
            return facts;
        }
        if (!lexed.pragma.empty())
            facts.last = "it has " + lexed.pragma;
        std::set<std::string> ownHeaderNames;
        for (const auto& include : lexed.includes) {
            const std::string key = headerKey(include, path.parent_path(), true);
            if (key.empty())
                continue;
            reach(key, facts.reached);
            const Header& header = *headers_.at(key);
            ownHeaderNames.insert(header.identifiers.begin(), header.identifiers.end());
        }
        for (const auto& decl : names.decls) {
            // A function of a named namespace that the file's headers declare
            // is one that every file including them knows already.
            if (!decl.space.empty() && !decl.local && ownHeaderNames.contains(decl.name))
                continue;
            facts.declared.insert(decl.name);
            facts.declaredIn[decl.name].insert(decl.space);
            if (!decl.usingTarget.empty())
                facts.usingTargets[decl.name] = decl.usingTarget;
        }
        facts.used = std::move(names.used);
        facts.qualified = std::move(names.qualified);
        facts.directives = names.directives;
        facts.visible = names.opened;
        facts.visible.insert(names.usedSpaces.begin(), names.usedSpaces.end());
        for (const auto& key : facts.reached) {
            const Header& header = *headers_.at(key);
            facts.visible.insert(header.directives.begin(), header.directives.end());
            facts.known.insert(header.spaces.begin(), header.spaces.end());
        }
        facts.known.insert(facts.visible.begin(), facts.visible.end());
        return facts;
    }

    const Header& header(const std::string& key) const { return *headers_.at(key); }
    const std::set<std::string>& read() const { return read_; }

private:
    enum class Place { Nowhere, Project, Standard, System };

    std::string read(const fs::path& path, bool project)
    {
        if (project)
            read_.insert(path.string());
        return readFile(path);
    }

    Place placeOf(const fs::path& dir) const
    {
        const std::string text = dir.string();
        auto under = [&](const std::vector<fs::path>& roots) {
            return std::any_of(roots.begin(), roots.end(), [&](const fs::path& root) { return text.rfind(root.string(), 0) == 0; });
        };
        return under(projectRoots_) ? Place::Project : under(standardRoots_) ? Place::Standard : Place::System;
    }

    // The header an include names, found as the compiler finds it.
    std::pair<fs::path, Place> resolve(const Include& include, const fs::path& dir)
    {
        const std::string key = (include.angled ? "<" : dir.string() + "\"") + include.path;
        if (auto found = resolved_.find(key); found != resolved_.end())
            return found->second;
        std::pair<fs::path, Place> result { {}, Place::Nowhere };
        std::error_code error;
        if (!include.angled && fs::is_regular_file(dir / include.path, error))
            result = { (dir / include.path).lexically_normal(), placeOf(dir) };
        for (const auto* roots : { &projectRoots_, &standardRoots_, &systemRoots_ }) {
            for (const auto& root : *roots) {
                if (result.second == Place::Nowhere && fs::is_regular_file(root / include.path, error))
                    result = { (root / include.path).lexically_normal(), placeOf(root) };
            }
        }
        resolved_[key] = result;
        return result;
    }

    // The key of the header an include brings in, scanned; empty for one
    // that counts as every file's (the standard library's), or that is
    // nowhere when a system header includes it (it is for another system).
    std::string headerKey(const Include& include, const fs::path& dir, bool fromProject)
    {
        if (include.angled && isCleanHeader(include.path))
            return {};
        const auto [path, place] = resolve(include, dir);
        if (place == Place::Standard || (place == Place::Nowhere && !fromProject))
            return {};
        const std::string key = path.empty() ? (include.angled ? "<" + include.path + ">" : "\"" + include.path + "\"") : path.string();
        if (headers_.contains(key))
            return key;
        headers_[key] = std::make_unique<Header>(); // a header that includes itself stops here
        Header header;
        if (path.empty()) {
            header.found = false;
            *headers_[key] = std::move(header);
            return key;
        }
        const Lexed lexed = lex(read(path, place == Place::Project));
        for (const auto& token : lexed.tokens)
            if (token.kind == Token::Ident)
                header.identifiers.insert(token.text);
        const Names names = namesOf(lexed.tokens);
        auto add = [&](const Decl& decl) {
            if (reserved(decl.name) || keywords.contains(decl.name))
                return;
            header.names[decl.name].push_back(decl);
            if (decl.kind != Decl::Macro && decl.kind != Decl::Any)
                header.spaces.insert(decl.space);
        };
        if (names.lost) {
            for (const auto& name : header.identifiers)
                add({ Decl::Any, "", name, {}, false });
        } else {
            for (const auto& decl : names.decls)
                add(decl);
            header.directives = names.directives;
        }
        for (const auto& name : lexed.macros)
            add({ Decl::Macro, "", name, {}, false });
        for (const auto& include : lexed.includes) {
            const std::string inner = headerKey(include, path.parent_path(), place == Place::Project);
            if (!inner.empty())
                header.includes.push_back(inner);
        }
        *headers_[key] = std::move(header);
        return key;
    }

    void reach(const std::string& key, std::set<std::string>& reached) const
    {
        if (!reached.insert(key).second)
            return;
        for (const auto& inner : headers_.at(key)->includes)
            reach(inner, reached);
    }

    std::vector<fs::path> projectRoots_;
    std::vector<fs::path> standardRoots_;
    std::vector<fs::path> systemRoots_;
    std::map<std::string, std::pair<fs::path, Place>> resolved_;
    std::map<std::string, std::unique_ptr<Header>> headers_;
    std::set<std::string> read_;
};

// Whether `qualifier`, as `file` writes it before a name, can be the namespace
// `space`: itself, or within a namespace the file's code is in or uses.
bool canName(const Facts& file, const std::string& qualifier, const std::string& space)
{
    if (qualifier.starts_with("::"))
        return qualifier.substr(2) == space;
    if (qualifier == space)
        return true;
    return std::any_of(file.visible.begin(), file.visible.end(),
        [&](const std::string& outer) { return !outer.empty() && outer + "::" + qualifier == space; });
}

// Whether `file` names `name` after a namespace that can be `space`.
bool namesIn(const Facts& file, const std::string& name, const std::string& space)
{
    const auto [first, last] = file.qualified.equal_range(name);
    return std::any_of(first, last, [&](const auto& use) { return canName(file, use.second, space); });
}

// The names of `a` that `b` declares or names, less those that both take
// from the same using-declaration.
std::string shared(const Facts& a, const Facts& b)
{
    std::string out;
    for (const auto& name : a.declared) {
        const auto& spaces = a.declaredIn.at(name);
        const bool named = std::any_of(spaces.begin(), spaces.end(), [&](const std::string& space) { return namesIn(b, name, space); });
        if (!b.declared.contains(name) && !b.used.contains(name) && !named)
            continue;
        const auto mine = a.usingTargets.find(name);
        const auto theirs = b.usingTargets.find(name);
        if (mine != a.usingTargets.end() && theirs != b.usingTargets.end() && mine->second == theirs->second)
            continue;
        out += " " + name;
    }
    return out;
}

// Whether a header that `file` reaches declares this very name.
bool declaresToo(const Scanner& scanner, const Facts& file, const Decl& decl)
{
    return std::any_of(file.reached.begin(), file.reached.end(), [&](const std::string& key) {
        const auto& names = scanner.header(key).names;
        const auto found = names.find(decl.name);
        return found != names.end() && std::any_of(found->second.begin(), found->second.end(), [&](const Decl& other) {
            return other.space == decl.space && other.kind == decl.kind;
        });
    });
}

// Why `later` may not follow `earlier` in one batch; empty when it may.
std::string clash(const Scanner& scanner, const Facts& earlier, const Facts& later)
{
    std::string why = shared(earlier, later) + shared(later, earlier);
    for (const auto& directive : earlier.directives)
        if (!later.directives.contains(directive))
            why += " using namespace " + directive;
    // The headers that the later file includes first see the earlier
    // file's names too.
    for (const auto& key : later.reached) {
        if (earlier.reached.contains(key))
            continue;
        const auto& identifiers = scanner.header(key).identifiers;
        for (const auto& name : earlier.declared)
            if (identifiers.contains(name))
                why += " " + name + " (in " + key + ")";
    }
    // What the earlier file's headers bring that the later file's do not.
    for (const auto& key : earlier.reached) {
        if (later.reached.contains(key))
            continue;
        const Header& header = scanner.header(key);
        if (!header.found) {
            why += " " + key;
            continue;
        }
        for (const auto& name : later.used) {
            const auto found = header.names.find(name);
            if (found == header.names.end())
                continue;
            for (const auto& decl : found->second) {
                const bool visible = later.visible.contains(decl.space);
                bool matters = false;
                switch (decl.kind) {
                case Decl::Macro:
                case Decl::Any:
                    matters = true;
                    break;
                case Decl::Function:
                    matters = visible || later.known.contains(decl.space);
                    break;
                case Decl::Type:
                case Decl::Variable:
                    matters = visible && !declaresToo(scanner, later, decl);
                    break;
                }
                if (matters) {
                    why += " " + (decl.space.empty() ? "" : decl.space + "::") + name + " (" + key + ")";
                    break;
                }
            }
        }
        // Named after its namespace, a name is found there whatever the
        // later file's own namespaces: an overload more, or a type that the
        // later file's headers never declared.
        for (const auto& [name, qualifier] : later.qualified) {
            const auto found = header.names.find(name);
            if (found == header.names.end())
                continue;
            for (const auto& decl : found->second) {
                const bool matters = decl.kind == Decl::Macro || decl.kind == Decl::Any
                    || (canName(later, qualifier, decl.space)
                        && (decl.kind == Decl::Function || !declaresToo(scanner, later, decl)));
                if (matters) {
                    why += " " + qualifier + "::" + name + " (" + key + ")";
                    break;
                }
            }
        }
    }
    return why;
}

std::string cmakeQuoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\' || c == '$' || c == ';')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

}

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::vector<fs::path> projectRoots, standardRoots, systemRoots, sources;
    std::vector<fs::path>* list = nullptr;
    for (std::size_t a = 3; a < args.size(); ++a) {
        if (args[a] == "--project")
            list = &projectRoots;
        else if (args[a] == "--standard")
            list = &standardRoots;
        else if (args[a] == "--system")
            list = &systemRoots;
        else if (args[a] == "--")
            list = &sources;
        else if (list)
            list->push_back(args[a]);
    }
    if (args.size() < 3 || list != &sources) {
        std::cerr << "usage: cq-unity-scan <target> <most per batch> <output> --project <dir>... --standard <dir>... "
                     "--system <dir>... -- <source>...\n";
        return 2;
    }
    const std::string target = args[0];
    const std::size_t most = std::max(1, std::atoi(args[1].c_str()));
    const fs::path output = args[2];
    const bool explain = std::getenv("CQ_UNITY_EXPLAIN") != nullptr;
    Scanner scanner(projectRoots, standardRoots, systemRoots);

    struct Batch {
        std::vector<std::size_t> members;
        bool ended = false;
    };
    std::vector<Facts> files;
    std::vector<Batch> batches;
    std::vector<std::string> groups;
    for (const auto& source : sources) {
        files.push_back(scanner.scan(source));
        const Facts& file = files.back();
        if (!file.alone.empty()) {
            groups.emplace_back();
            continue;
        }
        // The first batch it fits, so batches stay full and few.
        std::size_t chosen = batches.size();
        for (std::size_t b = 0; b < batches.size() && chosen == batches.size(); ++b) {
            const Batch& batch = batches[b];
            if (batch.ended || batch.members.size() >= most)
                continue;
            bool fits = true;
            for (std::size_t m : batch.members) {
                const std::string why = clash(scanner, files[m], file);
                if (why.empty())
                    continue;
                fits = false;
                if (!explain)
                    break;
                std::cerr << target << ": " << fs::path(file.path).filename().string() << " after "
                          << fs::path(files[m].path).filename().string() << ":" << why << "\n";
            }
            if (fits)
                chosen = b;
        }
        if (chosen == batches.size())
            batches.emplace_back();
        batches[chosen].members.push_back(files.size() - 1);
        batches[chosen].ended = !file.last.empty();
        groups.push_back(target + "_" + std::to_string(chosen));
    }

    std::ostringstream text;
    text << "# The unity batches of " << target << " (cmake/UnityScan.cpp); \"\" compiles alone.\n";
    text << "set(CQ_UNITY_GROUPS\n";
    for (std::size_t f = 0; f < files.size(); ++f) {
        text << "  " << cmakeQuoted(groups[f]) << " # " << files[f].path;
        if (!files[f].alone.empty())
            text << ": alone, " << files[f].alone;
        else if (!files[f].last.empty())
            text << ": last of its batch, " << files[f].last;
        text << "\n";
    }
    text << ")\n";
    if (readFile(output) != text.str()) {
        std::ofstream out(output, std::ios::binary | std::ios::trunc);
        out << text.str();
        if (!out) {
            std::cerr << "cq-unity-scan: cannot write " << output << "\n";
            return 1;
        }
    }
    // What the batches rest on: the sources and the project's headers they reach.
    std::ofstream depfile(output.string() + ".d", std::ios::trunc);
    depfile << output.string() << ":";
    for (const auto& path : scanner.read()) {
        std::string escaped;
        for (char c : path) {
            if (c == ' ' || c == '#' || c == '$')
                escaped += '\\';
            escaped += c;
        }
        depfile << " \\\n  " << escaped;
    }
    depfile << "\n";
    return 0;
}
