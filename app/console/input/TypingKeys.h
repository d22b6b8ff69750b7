#pragma once

#include "console/input/ModeKeys.h"

namespace console {

// Typing: a text input has the keyboard. Every key that types is text (the
// key handler types it, with pastes and what is typed on behind Esc); these
// are the keys that edit and leave the text.
class TypingKeys : public ModeKeys {
public:
    using ModeKeys::ModeKeys;

    bool run(KeyCommand command, const KeyEvent& event) override;
    Labels labels(const KeyTable::Row& row) const override;

    // The bar's buttons, as the keys that press them: each behind `leave`,
    // what leaves the text first ("Esc " while typing).
    static std::vector<std::string> barLabels(const KeySession& session, const std::string& leave);
};

}
