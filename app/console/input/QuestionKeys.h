#pragma once

#include "console/input/ModeKeys.h"

namespace console {

// A question: an alert or menu on top, or one the console asks in the
// status line (quitting, dropping a caption, going back to a tab's first
// screen). It is answered only by a key on its own; a key that is no
// answer leaves a question in the status line unanswered and does its own
// job, while text typed under an alert waits for the answer (the key
// handler holds it).
class QuestionKeys : public ModeKeys {
public:
    using ModeKeys::ModeKeys;

    bool run(KeyCommand command, const KeyEvent& event) override;
    Labels labels(const KeyTable::Row& row) const override;
};

}
