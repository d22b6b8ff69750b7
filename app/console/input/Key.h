#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace console {

// One key from the terminal, as the terminal reader decoded it from its
// bytes (see TerminalAnswerReader): what the key model acts on.
struct Key {
    // PasteStart and PasteEnd: the marks a terminal in bracketed-paste mode
    // puts round what was pasted.
    enum class Code { Char, Enter, Tab, BackTab, Escape, Backspace, Delete, Up, Down, Left, Right, PageUp, PageDown, Home, End, Function, PasteStart, PasteEnd };
    Code code = Code::Char;
    // Char: the character; below 0x20 a control key (Ctrl-X is 0x18).
    char32_t ch = 0;
    // Function: F1 is 1.
    int number = 0;
    // Char: held with Alt (the terminal sent Esc and the character at once).
    bool alt = false;

    static Key character(char32_t c) { return { Code::Char, c, 0, false }; }
    static Key control(char letter) { return { Code::Char, static_cast<char32_t>(letter & 0x1F), 0, false }; }
    static Key withAlt(char32_t c) { return { Code::Char, c, 0, true }; }
    static Key of(Code code) { return { code, 0, 0, false }; }
    static Key function(int n) { return { Code::Function, 0, n, false }; }
    // The keys a terminal sends for this UTF-8 text: line breaks as Enter,
    // tabs as Tab, ESC as Escape, DEL as Backspace.
    static std::vector<Key> typed(std::string_view text);

    bool isPrintable() const { return code == Code::Char && !alt && ch >= 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0); }
    bool isChar(char32_t c) const { return code == Code::Char && !alt && ch == c; }
    bool isControl(char letter) const { return isChar(static_cast<char32_t>(letter & 0x1F)); }
    bool isDigit() const { return code == Code::Char && !alt && ch >= '0' && ch <= '9'; }
    // F1 to F10, or Alt with a digit: the tab it chooses (1 to 10), else 0.
    int tab() const;
    // How the help and the status line name it: "Ctrl-C", "F2", "Esc", "s".
    std::string name() const;

    bool operator==(const Key&) const = default;
};

}
