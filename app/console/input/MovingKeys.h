#pragma once

#include "console/input/ModeKeys.h"

namespace console {

// Moving about, in lists and pages alike: the cursor and the view, numbers,
// tabs, the bar's buttons, sending, closing and leaving, the command line.
class MovingKeys : public ModeKeys {
public:
    using ModeKeys::ModeKeys;

    bool run(KeyCommand command, const KeyEvent& event) override;
    Labels labels(const KeyTable::Row& row) const override;

    // Esc, or q, on the screen on top: it closes, asking first where that
    // would throw typed text away without the screen asking itself.
    static void close(KeySession& session, bool orLeave);
    // Closing a form throws away what was typed into it, or asks: never
    // from an Esc typed amid the words.
    static const char* const closingAmidTyping;
    // What the key line says of Esc closing the screen on top, or "".
    static std::string closeLabel(const KeySession& session);
};

}
