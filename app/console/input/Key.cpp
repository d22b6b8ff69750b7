/*
 * Turns UTF-8 text into the keys a terminal would send, finds the tab a function or Alt-digit key
 * chooses, and gives each key the name the help and status line show.
 */
#include "console/input/Key.h"

#include "kit/base/Text.h"

#include <algorithm>

namespace console {

std::vector<Key> Key::typed(std::string_view text)
{
    std::vector<Key> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        // The lead byte gives the sequence length. A sequence cut short by the end of the text
        // takes only the bytes left and is decoded from those.
        std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        length = std::min(length, text.size() - at);
        char32_t cp = c;
        if (length > 1) {
            // Keeps the lead byte's payload bits: for 0xC3 with length 2 the mask is 0x1F, leaving
            // 0x03, and each following byte adds six bits.
            cp = c & (0x3F >> (length - 1));
            for (std::size_t i = 1; i < length; ++i)
                cp = (cp << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
        }
        at += length;
        if (cp == '\n' || cp == '\r')
            out.push_back(of(Code::Enter));
        else if (cp == '\t')
            out.push_back(of(Code::Tab));
        else if (cp == 0x1B)
            out.push_back(of(Code::Escape));
        else if (cp == 0x7F)
            out.push_back(of(Code::Backspace));
        else
            out.push_back(character(cp));
    }
    return out;
}

int Key::tab() const
{
    if (code == Code::Function)
        return number >= 1 && number <= 10 ? number : 0;
    // Alt-1 to Alt-9 choose tabs 1 to 9, and Alt-0 chooses tab 10, matching F10.
    if (code == Code::Char && alt && ch >= '0' && ch <= '9')
        return ch == '0' ? 10 : static_cast<int>(ch - '0');
    return 0;
}

std::string Key::name() const
{
    switch (code) {
    case Code::Enter:
        return "Enter";
    case Code::Tab:
        return "Tab";
    case Code::BackTab:
        return "Shift-Tab";
    case Code::Escape:
        return "Esc";
    case Code::Backspace:
        return "Backspace";
    case Code::Delete:
        return "Delete";
    case Code::Up:
        return "Up";
    case Code::Down:
        return "Down";
    case Code::Left:
        return "Left";
    case Code::Right:
        return "Right";
    case Code::PageUp:
        return "PgUp";
    case Code::PageDown:
        return "PgDn";
    case Code::Home:
        return "Home";
    case Code::End:
        return "End";
    case Code::Function:
        return "F" + std::to_string(number);
    case Code::PasteStart:
    case Code::PasteEnd:
        return "a paste";
    case Code::Char:
        break;
    }
    // A control character is named by its Ctrl letter: 0x18 gives '@' + 0x18, which is X.
    if (ch < 0x20)
        return std::string("Ctrl-") + static_cast<char>('@' + ch);
    if (ch == ' ')
        return "Space";
    std::string out = alt ? "Alt-" : "";
    kit::appendUtf8(out, ch);
    return out;
}

}
